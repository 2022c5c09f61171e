#pragma once

#include "BoundedFile.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

/** The guide pictures decoded so far, each kept for the version of its file it came
    from: undo, redo and opening a show again find a guide's picture here rather than
    decoding it again, and a file written since is decoded anew.

    A small picture is decoded at once; a large one on a thread of its own, so that the
    window goes on answering meanwhile, and the listeners hear when it is done. One for
    the process; its methods are the message thread's. */
class GuideImages : private juce::Thread,
                    private juce::AsyncUpdater,
                    private juce::DeletedAtShutdown
{
public:
    enum class State { ready, unreadable, decoding };

    struct Found
    {
        State state;
        juce::Image image;   // null unless ready
    };

    /** The largest picture decoded at once, on the message thread, and the largest file:
        a picture of 2048 x 2048 takes a few tens of milliseconds. */
    static constexpr juce::int64 mostPixelsAtOnce = (juce::int64) 1 << 22;
    static constexpr juce::int64 mostBytesAtOnce = (juce::int64) 16 << 20;

    /** What is kept of pictures no longer asked for: as much as the largest picture
        decoded takes. The picture asked for last is always kept. */
    static constexpr juce::int64 mostKeptBytes = (juce::int64) 1 << 30;

    static GuideImages& shared();
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (GuideImages)

    /** The picture of the file as it is now. A version not seen before is decoded: at once
        when it is small or unreadable, otherwise on the thread (decoding meanwhile). A file
        that is missing or no regular file is unreadable. */
    Found find (const juce::File& file);

    /** Told, on the message thread, when decodes on the thread have finished. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void guideImagesDecoded() = 0;
    };

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Waits until nothing is decoding, then tells the listeners at once. */
    void waitForDecodes();

    /** Forgets every picture kept (the next find decodes again). */
    void forgetAll();

    ~GuideImages() override;

private:
    GuideImages();

    struct Entry
    {
        BoundedFile::Version version;
        State state;
        juce::Image image;
        juce::uint64 lastUse;
    };

    void run() override;
    void handleAsyncUpdate() override;

    Entry* entryFor (const BoundedFile::Version& version);
    void store (const BoundedFile::Version& version, const juce::Image& image);
    void keepWithinBounds();

    std::mutex lock;
    std::condition_variable decodesDone;
    std::vector<Entry> entries;
    std::deque<BoundedFile::Version> queue;
    bool decoding = false;
    juce::uint64 uses = 0;
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (GuideImages)
};
