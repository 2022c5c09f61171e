#pragma once

#include <juce_core/juce_core.h>

/** Writes into an open file descriptor, which it owns, and checks every write. The
    system may store only part of what it is given (a nearly full disk, a quota, a file
    size limit): the rest is written again, and a write that stores nothing fails the
    stream with the system's reason. Small writes are gathered into large ones. */
class DescriptorOutputStream : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (int fileDescriptor);

    /** Closes the descriptor if finish() has not. */
    ~DescriptorOutputStream() override;

    bool write (const void* data, size_t numBytes) override;
    void flush() override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    /** Writes what is gathered, checks that the file holds exactly the bytes written,
        syncs it to disk when asked, and closes it. Fails with the first reason met. */
    juce::Result finish (bool syncToDisk);

    /** Why the stream failed; empty while it has not. */
    const juce::String& getFailure() const { return failure; }

private:
    bool writeAll (const char* data, size_t numBytes);
    bool fail (const juce::String& reason);

    int fd;
    juce::HeapBlock<char> buffer;
    size_t gathered = 0;
    juce::int64 position = 0;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE (DescriptorOutputStream)
};
