#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <sys/types.h>

/** Replaces a file in one step: the content goes into a temporary file beside the
    file, every write checked, and once that holds exactly the bytes written and is
    synced to disk it is renamed over the file, and the folder synced. A write that
    fails or stops half-way leaves the previous file as it was.

    What is replaced keeps its kind: a symbolic link stays a link and its final target
    is replaced; the new file takes the old one's permission bits, and its owner, group
    and extended attributes (an ACL is one) where the system allows it; a read-only file
    or a folder is not replaced, and neither is a file whose final target can't be told.
    There is no fallback that deletes the old file first.

    writeContent fills the stream and returns false to abandon the write.
    temporaryFileOptions are juce::TemporaryFile's flags (e.g. useHiddenFile).
    When error is given, a failure leaves its reason in it, for the user to read. */
bool replaceFileAtomically (const juce::File& target,
                            const std::function<bool (juce::OutputStream&)>& writeContent,
                            int temporaryFileOptions = 0,
                            juce::String* error = nullptr);

/** Writes the element as a whole XML document (standard header, JUCE's default
    text format) over the target, atomically. */
bool replaceFileWithXml (const juce::File& target, const juce::XmlElement& xml);

/** Deletes the file that a write to target replaces (finalTargetOf): a link stays and
    what it names goes. What a write would refuse, a read-only file or a folder, stays.
    True when no such file is left. */
bool deleteFinalTarget (const juce::File& target);

/** Whether replaceFileAtomically could replace target: it is no folder and not
    read-only, and a new file can be made beside it. Fails with the reason. */
juce::Result checkReplaceable (const juce::File& target);

/** Finds the file that a write to target replaces: target with its symbolic links
    followed to their final target, which need not exist, found in its folder as
    the system finds it (links and ".." followed). Fails with the reason when that
    can't be told: a folder the system can't reach (a linked folder's disk gone),
    links that loop, or a link the system can't read. */
juce::Result findFinalTarget (const juce::File& target, juce::File& finalTarget);

/** findFinalTarget's file, or no file when it can't be told. */
juce::File finalTargetOf (const juce::File& target);

/** How the new file is given the old one's owner and group: fchown, or in a test one that
    the system refuses. */
extern int (*changeFileOwner) (int fd, uid_t owner, gid_t group);
