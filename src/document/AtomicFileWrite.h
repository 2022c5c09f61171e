#pragma once

#include <juce_core/juce_core.h>
#include <functional>

/** Replaces a file in one step: the content goes into a temporary file beside
    the target, is flushed to disk and then renamed over the target. A write that
    fails or stops half-way leaves the previous file as it was.

    writeContent fills the stream and returns false to abandon the write.
    temporaryFileOptions are juce::TemporaryFile's flags (e.g. useHiddenFile).
    When error is given, a failure leaves the system's reason in it. */
bool replaceFileAtomically (const juce::File& target,
                            const std::function<bool (juce::OutputStream&)>& writeContent,
                            int temporaryFileOptions = 0,
                            juce::String* error = nullptr);

/** Writes the element as a whole XML document (standard header, JUCE's default
    text format) over the target, atomically. */
bool replaceFileWithXml (const juce::File& target, const juce::XmlElement& xml);

