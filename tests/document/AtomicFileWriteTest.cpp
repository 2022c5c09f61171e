/*
 * Tests replaceFileAtomically and the savers that go through it: the document save, a preferences
 * entry and the mapping file. A write that is cut short must fail and leave the old content with
 * no stray file beside it. Links are followed to their final target, which is replaced, while the
 * links stay links. Permission bits, owner and group where the system allows, and extended
 * attributes carry over. Read-only files, folders and links that cannot be resolved are refused,
 * and nothing is deleted. Tests that change limits or users run in a child process so the test
 * runner itself is left untouched.
 */
#include "TestHelpers.h"
#include "document/AtomicFileWrite.h"
#include "document/FileLess.h"
#include "document/PreferencesFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <optional>
#include <string>
#include <tuple>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

using namespace testing_support;

namespace
{
// Runs write in a child process whose files may not grow past limit bytes. The signal
// for that is ignored, so a write past the limit is only cut short, as on a full disk.
// Empty when write reported success; otherwise how the child ended.
std::string underFileSizeLimit (rlim_t limit, const std::function<bool()>& write)
{
    // inChildProcess reports "" when the function returns true and "answered false" when it
    // returns false, which is what the callers compare against.
    return inChildProcess ([&]
    {
        // Setting both the soft and the hard limit keeps the child from raising its limit back up.
        const rlimit size { limit, limit };
        ::setrlimit (RLIMIT_FSIZE, &size);
        ::signal (SIGXFSZ, SIG_IGN);
        return write();
    });
}

juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
// A failed stat leaves the zeroed struct, so the result is 0.
int modeOf (const juce::File& file)
{
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return (int) (info.st_mode & 07777);
}

bool isLink (const juce::File& file)
{
    struct stat info {};
    // lstat looks at the link itself rather than its target, so this is true only while the name
    // is still a link.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

struct Owner
{
    uid_t uid;
    gid_t gid;
};

Owner ownerOf (const juce::File& file)
{
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return { info.st_uid, info.st_gid };
}

// realpath resolves every link and every "..", so two names that lead to one file give the same
// string. It returns an empty string when the path can't be resolved.
std::string realPathOf (const juce::File& file)
{
    char path[PATH_MAX];
    return ::realpath (file.getFullPathName().toRawUTF8(), path) != nullptr ? path : "";
}

// An extended attribute's value; none when the file has no such attribute.
std::optional<std::string> attributeOf (const juce::File& file, const char* name)
{
    char value[1024];
    const auto size = ::getxattr (file.getFullPathName().toRawUTF8(), name, value, sizeof (value));
    // getxattr returns -1 when the attribute is missing or larger than the 1024-byte buffer, and
    // either case gives nullopt.
    return size >= 0 ? std::make_optional (std::string (value, (size_t) size)) : std::nullopt;
}

// An access ACL as the system stores it in system.posix_acl_access: a version, then for each
// entry its tag, permission bits and user or group id, little-endian.
std::string aclAttribute (std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>> entries)
{
    std::string bytes;
    // Each value is written low byte first, in exactly size bytes. For example, add (1234, 4)
    // appends the bytes 0xd2, 0x04, 0, 0.
    auto add = [&bytes] (uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes += (char) ((value >> (8 * i)) & 0xff);
    };

    add (2, 4);

    // Each entry takes 2 + 2 + 4 = 8 bytes after the 4-byte header, so five entries make 44 bytes.
    for (auto [tag, permissions, id] : entries)
    {
        add (tag, 2);
        add (permissions, 2);
        add (id, 4);
    }

    return bytes;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    // Links are listed but not followed, so a stray link or temporary file shows up under its own
    // name.
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());

    // Sorting makes the comparisons independent of the order in which the directory returns its
    // entries.
    names.sort (false);
    return names;
}
}

TEST (AtomicFileWrite, AWriteCutShortFailsAndLeavesTheOldFile)
{
    // 4096 bytes of room, as on a disk with one free page; every new file is twice that.
    constexpr rlim_t room = 4096;

    struct Case
    {
        const char* name;
        juce::File file;
        std::function<bool()> write;
    };

    // Each of the three writes is bigger than the 4096 bytes of room: 900 × 10 = 9000 characters,
    // 9000 nines, and 1300 × 7 = 9100 bytes.
    const auto document = testHome().getChildFile ("Show/Show.xml");
    const auto mapping = FileLess::getMappingFile();
    const auto preferences = FileLess::getPreferencesFile();

    const Case cases[] = {
        { "the document", document, [document]
          {
              // The document saver signals success through its saved flag rather than a return
              // value, so the lambda returns that flag.
              FileLess file;
              juce::ValueTree looks ("looks");
              looks.appendChild (juce::ValueTree ("Look").setProperty ("name", repeated ("long name ", 900), nullptr), nullptr);
              file.setSubtree (looks);
              file.currentFile = document;
              file.save();
              return file.saved;
          } },
        { "preferences.xml", preferences, [preferences]
          { return PreferencesFile::setEntry (preferences, "skip", "version", repeated ("9", 9000)); } },
        { "verts.dat", mapping, [mapping]
          {
              const auto bytes = repeated ("vertex ", 1300);
              return FileLess::writeMappingFile (mapping, bytes.toRawUTF8(), bytes.getNumBytesAsUTF8());
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The small old content fits in the room, so the test can check that it survives the
        // failed write unchanged.
        const auto previous = "<?xml version=\"1.0\"?>\n<Quillmere version=\"1.3.0\"><preferences/></Quillmere>\n";
        writeFixture (c.file, previous);
        const auto namesBefore = namesIn (c.file.getParentDirectory());

        // The child must report false. If the child crashed, or if a truncated write counted as
        // success, the string would differ.
        EXPECT_EQ (underFileSizeLimit (room, c.write), "answered false") << "the write counted as done";
        EXPECT_EQ (c.file.loadFileAsString(), previous);
        EXPECT_EQ (namesIn (c.file.getParentDirectory()), namesBefore) << "a temporary file was left";
    }

    // With room enough, the same writes go through.
    EXPECT_EQ (underFileSizeLimit (RLIM_INFINITY, cases[0].write), "");
    // With no limit the same document save goes through, which shows the failures above came from
    // the limit and not from the write itself.
    EXPECT_TRUE (document.loadFileAsString().contains (repeated ("long name ", 900)));
}

TEST (AtomicFileWrite, WhatIsReplacedStaysTheKindOfFileItWas)
{
    const auto folder = testHome().getChildFile ("shows");
    const auto real = folder.getChildFile ("real/Show.xml");

    // The optional error string lets cases read why a write was refused; the other callers pass
    // none.
    auto write = [] (const juce::File& target, juce::String* error = nullptr)
    {
        return replaceFileAtomically (target, [] (juce::OutputStream& out)
        {
            return out.writeText ("new", false, false, nullptr);
        }, 0, error);
    };

    {
        SCOPED_TRACE ("a link, a link to a link and relative links: the link stays, its final target is replaced");
        // Three ways of reaching real/Show.xml: an absolute link, a link to that link, and a
        // relative link resolved from the folder the link sits in.
        writeFixture (real, "old");
        ASSERT_TRUE (real.createSymbolicLink (folder.getChildFile ("direct.xml"), true));
        ASSERT_TRUE (folder.getChildFile ("direct.xml").createSymbolicLink (folder.getChildFile ("chained.xml"), true));
        ASSERT_EQ (::symlink ("real/Show.xml", folder.getChildFile ("relative.xml").getFullPathName().toRawUTF8()), 0);

        // "linked/current.xml" is "nas/shows/current.xml", a link to "../archive/2024.xml": read as text,
        // ".." would leave "linked" for the "archive" beside it.
        const auto show = writeFixture (folder.getChildFile ("nas/archive/2024.xml"), "old");
        ASSERT_EQ (::symlink ("nas/shows", folder.getChildFile ("linked").getFullPathName().toRawUTF8()), 0);
        ASSERT_TRUE (folder.getChildFile ("nas/shows").createDirectory().wasOk());
        ASSERT_EQ (::symlink ("../archive/2024.xml", folder.getChildFile ("nas/shows/current.xml").getFullPathName().toRawUTF8()), 0);
        ASSERT_TRUE (folder.getChildFile ("archive").createDirectory().wasOk());

        // The same ".." in an absolute target: "absolute.xml" names ".../shows/linked/../archive/2024.xml".
        const auto throughLinked = folder.getFullPathName() + "/linked/../archive/2024.xml";
        // The absolute target runs through "linked/..", which only the filesystem can resolve
        // correctly, leading to nas/archive rather than to the "archive" folder beside the link.
        ASSERT_EQ (::symlink (throughLinked.toRawUTF8(), folder.getChildFile ("absolute.xml").getFullPathName().toRawUTF8()), 0);

        struct Row { const char* link; juce::File replaced; };

        for (auto& row : { Row { "direct.xml", real }, Row { "chained.xml", real }, Row { "relative.xml", real },
                           Row { "linked/current.xml", show }, Row { "absolute.xml", show } })
        {
            // Each row starts from "old", so "new" proves that row's own write reached the target.
            row.replaced.replaceWithText ("old");
            const auto link = folder.getChildFile (row.link);
            EXPECT_TRUE (write (link)) << row.link;
            EXPECT_TRUE (isLink (link)) << row.link;
            EXPECT_EQ (row.replaced.loadFileAsString(), "new") << row.link;
            // finalTargetOf must agree with the filesystem on where each chain of links ends.
            EXPECT_EQ (realPathOf (finalTargetOf (link)), realPathOf (row.replaced)) << row.link;
        }

        // Only the targets remain in their folders, and the "archive" beside "linked" stays empty,
        // which shows ".." was not resolved as plain text.
        EXPECT_EQ (namesIn (real.getParentDirectory()), juce::StringArray ("Show.xml"));
        EXPECT_EQ (namesIn (show.getParentDirectory()), juce::StringArray ("2024.xml"));
        EXPECT_TRUE (namesIn (folder.getChildFile ("archive")).isEmpty());
    }

    {
        SCOPED_TRACE ("a link whose target is missing: the target is made, the link stays");
        const auto missing = folder.getChildFile ("real/Missing.xml");
        // The link names a file that does not exist yet, so the write has to create it at the
        // link's target instead of replacing the link.
        ASSERT_EQ (::symlink (missing.getFullPathName().toRawUTF8(), folder.getChildFile ("dangling.xml").getFullPathName().toRawUTF8()), 0);
        EXPECT_TRUE (write (folder.getChildFile ("dangling.xml")));
        EXPECT_TRUE (isLink (folder.getChildFile ("dangling.xml")));
        EXPECT_EQ (missing.loadFileAsString(), "new");
    }

    {
        SCOPED_TRACE ("the permission bits of the replaced file are kept");
        // Each mode is set on a fresh fixture, so the result after each write comes only from that
        // write.
        for (int mode : { 0600, 0640, 0664 })
        {
            const auto file = writeFixture (folder.getChildFile ("private.xml"), "old");
            ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode), 0);
            EXPECT_TRUE (write (file));
            EXPECT_EQ (modeOf (file), mode);
            EXPECT_EQ (file.loadFileAsString(), "new");
        }
    }

    {
        SCOPED_TRACE ("a read-only file is not replaced, and the write says why");
        const auto file = writeFixture (folder.getChildFile ("locked.xml"), "old");
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
        juce::String error;
        // The refusal comes with a reason for the user, and both the content and the 0444 mode
        // stay as they were.
        EXPECT_FALSE (write (file, &error));
        EXPECT_EQ (error, "the file is read-only");
        EXPECT_EQ (file.loadFileAsString(), "old");
        EXPECT_EQ (modeOf (file), 0444);
    }

    {
        // A directory cannot be replaced by a rename, so the write fails, and the directory is
        // left in place rather than removed.
        SCOPED_TRACE ("a target the rename can't replace (a folder) stays: nothing is deleted to make way");
        const auto target = folder.getChildFile ("folder.xml");
        ASSERT_TRUE (target.createDirectory().wasOk());
        EXPECT_FALSE (write (target));
        EXPECT_TRUE (target.isDirectory());
    }

    // The full listing at the end shows no temporary file left anywhere in the folder after all
    // the writes, failed or not.
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "absolute.xml", "archive", "chained.xml", "dangling.xml", "direct.xml", "folder.xml",
                                                      "linked", "locked.xml", "nas", "private.xml", "real", "relative.xml" }));
}

TEST (AtomicFileWrite, TheReplacedFileKeepsItsOwnerAndGroupWhereTheSystemAllows)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can hand a file to other users";

    // A user who saves; none means this process, as root.
    struct Saver
    {
        Owner user;
        std::vector<gid_t> groups;
    };

    struct Case
    {
        const char* name;
        Owner before;
        int mode;
        std::optional<Saver> saver;
        Owner after;
    };

    // Rows: root saving keeps both the owner and the group; a member of the file's group becomes
    // the owner but keeps the group; a saver in no group ends up with their own user and group,
    // and still saves.
    const Case cases[] = {
        { "root gives the new file both", { 1234, 5678 }, 0640, std::nullopt, { 1234, 5678 } },
        { "a member of the show's group keeps the group", { 2222, 5678 }, 0664, Saver { { 1234, 4321 }, { 5678 } }, { 1234, 5678 } },
        { "a saver who may change neither still saves", { 2222, 7777 }, 0666, Saver { { 1234, 4321 }, {} }, { 1234, 4321 } },
    };

    const auto folder = testHome().getChildFile ("shared");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // The folder is opened to everyone so that savers who are not root can create the new file
    // beside the old one and rename it into place.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeFixture (folder.getChildFile ("Show.xml"), "old");
        ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), c.before.uid, c.before.gid), 0);
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), (mode_t) c.mode), 0);

        auto write = [file]
        {
            return replaceFileAtomically (file, [] (juce::OutputStream& out) { return out.writeText ("new", false, false, nullptr); });
        };

        auto saver = c.saver;
        // The root row runs in this process. The others switch user in a child, dropping groups
        // and the group before the user, because once setuid gives up root the other two calls
        // would be refused.
        const auto result = ! saver.has_value() ? (write() ? "" : "answered false") : inChildProcess ([&]
        {
            return ::setgroups (saver->groups.size(), saver->groups.data()) == 0 && ::setgid (saver->user.gid) == 0
                   && ::setuid (saver->user.uid) == 0 && write();
        });

        EXPECT_EQ (result, "");
        EXPECT_EQ (file.loadFileAsString(), "new");
        EXPECT_EQ (ownerOf (file).uid, c.after.uid);
        EXPECT_EQ (ownerOf (file).gid, c.after.gid);
        // In every row the mode is kept, even where the owner or group changes.
        EXPECT_EQ (modeOf (file), c.mode);
    }
}

TEST (AtomicFileWrite, AnOwnerTheSystemWontSetLeavesTheSaveToTheWrite)
{
    // How a local disk, a network share or a FUSE filesystem answers a refused or unsupported fchown.
    static int refusal = 0;
    static int calls = 0;

    struct Refusing
    {
        // std::exchange installs the refusing hook and keeps the old one. The replacement captures
        // nothing, so it reaches the chosen errno and the call counter through the statics above.
        decltype (changeFileOwner) previous = std::exchange (changeFileOwner, [] (int, uid_t, gid_t)
        {
            ++calls;
            errno = refusal;
            return -1;
        });

        // The hook is restored when the test leaves, so later tests get the real owner change
        // again.
        ~Refusing() { changeFileOwner = previous; }
    } refusing;

    const auto file = testHome().getChildFile ("shows/Show.xml");

    // For each errno, whether refused or unsupported, the save must still succeed with the mode
    // kept and no temporary file left.
    for (int error : { EPERM, EINVAL, EACCES, ENOSYS, EOPNOTSUPP, EIO })
    {
        SCOPED_TRACE (std::strerror (error));
        refusal = error;
        calls = 0;
        writeFixture (file, "old");
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0640), 0);

        juce::String reason;
        EXPECT_TRUE (replaceFileAtomically (file, [] (juce::OutputStream& out)
        {
            return out.writeText ("new", false, false, nullptr);
        }, 0, &reason)) << reason;

        // A count of zero would mean the write never tried this hook, so the refusal would not
        // have been tested.
        EXPECT_GT (calls, 0) << "the owner was set some other way";
        EXPECT_EQ (file.loadFileAsString(), "new");
        EXPECT_EQ (modeOf (file), 0640);
        EXPECT_EQ (namesIn (file.getParentDirectory()), juce::StringArray ("Show.xml"));
    }
}

TEST (AtomicFileWrite, TheReplacedFileKeepsTheOldOnesExtendedAttributes)
{
    // A 0664 show that one more user may write and its own group may only read: the group
    // bits are the ACL's mask, and without the ACL that user loses the show and the group may write it.
    enum : uint16_t { owner = 0x01, user = 0x02, owningGroup = 0x04, mask = 0x10, others = 0x20 };
    constexpr uint32_t noId = 0xffffffff;
    // The entries are owner read-write, user 1234 read-write, the owning group read-only, a
    // read-write mask and others read-only, matching the 0664 mode.
    const auto acl = aclAttribute ({ { owner, 6, noId }, { user, 6, 1234 }, { owningGroup, 4, noId },
                                     { mask, 6, noId }, { others, 4, noId } });

    struct Attribute { const char* name; std::string value; };
    const Attribute attributes[] = {
        { "system.posix_acl_access", acl },
        { "user.quillmere.cue", "act two" },
    };

    const auto file = writeFixture (testHome().getChildFile ("shows/Show.xml"), "old");
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0664), 0);

    // A filesystem that rejects either attribute skips the test instead of failing it.
    for (auto& attribute : attributes)
        if (::setxattr (file.getFullPathName().toRawUTF8(), attribute.name, attribute.value.data(), attribute.value.size(), 0) != 0)
            GTEST_SKIP() << "the temporary folder's filesystem refuses " << attribute.name << ": " << std::strerror (errno);

    // The values kept for comparison are the ones read back from the file, not the ones written.
    std::vector<std::optional<std::string>> before;

    for (auto& attribute : attributes)
        before.push_back (attributeOf (file, attribute.name));

    // The mode is checked after the attributes are set, so the comparison after the write starts
    // from a known 0664.
    ASSERT_EQ (modeOf (file), 0664);

    EXPECT_TRUE (replaceFileAtomically (file, [] (juce::OutputStream& out) { return out.writeText ("new", false, false, nullptr); }));
    EXPECT_EQ (file.loadFileAsString(), "new");
    EXPECT_EQ (modeOf (file), 0664);

    for (size_t i = 0; i < std::size (attributes); ++i)
    {
        // Requiring a value before comparing keeps a file that lost an attribute from passing,
        // since nullopt would otherwise equal nullopt.
        ASSERT_TRUE (before[i].has_value());
        EXPECT_EQ (attributeOf (file, attributes[i].name), before[i]) << attributes[i].name;
    }
}

TEST (AtomicFileWrite, AFileWhoseFinalTargetCannotBeFoundIsNeitherWrittenNorDeleted)
{
    const auto folder = testHome().getChildFile ("shows");
    auto link = [&folder] (const char* target, const char* name)
    {
        return ::symlink (target, folder.getChildFile (name).getFullPathName().toRawUTF8()) == 0;
    };

    // "offline" is a linked folder whose disk is gone: only that disk could tell where
    // "offline/.." leads; read as text it would be the "archive" beside the link.
    ASSERT_TRUE (folder.getChildFile ("archive").createDirectory().wasOk());
    // "disk/shows" does not exist, so any path through "offline/.." has no answer on the disk.
    ASSERT_TRUE (link ("disk/shows", "offline"));
    ASSERT_TRUE (link ("offline/../archive/2024.xml", "gone.xml"));
    // A link to itself, a two-link loop, a directory link to itself and a path through that
    // directory each make the system report too many levels of links.
    ASSERT_TRUE (link ("loop.xml", "loop.xml"));
    ASSERT_TRUE (link ("pong.xml", "ping.xml"));
    ASSERT_TRUE (link ("ping.xml", "pong.xml"));
    ASSERT_TRUE (link ("circle", "circle"));
    ASSERT_TRUE (link ("circle/Show.xml", "in circle.xml"));
    // Snapshotting the names catches any file created or deleted by the failed writes.
    const auto namesBefore = namesIn (folder);

    struct Row { const char* link; const char* reason; };
    const Row rows[] = {
        { "gone.xml", "No such file or directory" },
        { "loop.xml", "Too many levels of symbolic links" },
        { "ping.xml", "Too many levels of symbolic links" },
        { "in circle.xml", "Too many levels of symbolic links" },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.link);
        const auto file = folder.getChildFile (row.link);
        juce::String error;

        EXPECT_FALSE (replaceFileAtomically (file, [] (juce::OutputStream& out)
        {
            return out.writeText ("new", false, false, nullptr);
        }, 0, &error));

        // The error carries the system's own text for why the target could not be found.
        EXPECT_TRUE (error.contains (row.reason)) << error;
        EXPECT_TRUE (isLink (file)) << "the link was replaced";
        // checkReplaceable and deleteFinalTarget must also fail on these links, and the delete
        // must not report success when nothing was removed.
        EXPECT_FALSE (checkReplaceable (file).wasOk());
        EXPECT_FALSE (deleteFinalTarget (file)) << "nothing was deleted, yet it counted as gone";
        EXPECT_TRUE (isLink (file));
    }

    EXPECT_EQ (namesIn (folder), namesBefore) << namesIn (folder).joinIntoString (", ");
    EXPECT_TRUE (namesIn (folder.getChildFile ("archive")).isEmpty());
}
