/*
 * Keeps decoded guide pictures per file version, decoding a small or refused file at once on the
 * caller's thread and queuing a large one for a low-priority thread. find adds a decoding entry
 * and queues the version; run takes versions off the queue under the lock, decodes outside it,
 * keeps the result only when the file is unchanged, and triggers an async update that tells the
 * listeners on the message thread. entries, queue, decoding and uses are shared by both threads
 * and touched only under lock. Each stored result trims the entries by recency and size.
 */
#include "GuideImages.h"
#include "ImageFiles.h"

#include <algorithm>

namespace
{
juce::int64 bytesOf (const juce::Image& image)
{
    // Widened before multiplying so large sides can't overflow int: a 2048 x 2048 picture with
    // alpha counts 16,777,216 bytes, one without 12,582,912.
    return (juce::int64) image.getWidth() * image.getHeight() * (image.hasAlphaChannel() ? 4 : 3);
}

// Unreadable versions cost nothing to keep but their names.
constexpr size_t mostUnreadableKept = 64;
}

JUCE_IMPLEMENT_SINGLETON (GuideImages)

GuideImages& GuideImages::shared()
{
    return *getInstance();
}

GuideImages::GuideImages() : juce::Thread ("Guide images")
{
}

GuideImages::~GuideImages()
{
    // A decode under way stops at its next row.
    stopThread (10000);
    // The thread is stopped first, so no triggerAsyncUpdate from run can follow this cancel.
    cancelPendingUpdate();
    clearSingletonInstance();
}

GuideImages::Found GuideImages::find (const juce::File& file)
{
    const auto version = BoundedFile::versionOf (file);

    // Not stored: with no version there is nothing to key an entry on.
    if (! version.has_value())
        return { State::unreadable, {} };

    {
        std::lock_guard<std::mutex> guard (lock);

        if (auto* entry = entryFor (*version))
        {
            // Raising lastUse is what lets keepWithinBounds keep this entry ahead of older ones.
            entry->lastUse = ++uses;
            return { entry->state, entry->image };
        }
    }

    // One larger than any picture's file, or claiming more than is ever decoded, is refused
    // at once: unread, or by its header.
    const auto claimed = ImageFiles::claimedPixels (file);
    const bool refused = version->size > BoundedFile::imageBytes || claimed > ImageFiles::maxPixels;

    // A refused file also takes the immediate path, so its result is stored at once and never
    // queued.
    if (refused || (version->size <= mostBytesAtOnce && claimed <= mostPixelsAtOnce))
    {
        const auto image = ImageFiles::decodeFile (file);
        store (*version, image);
        return { image.isValid() ? State::ready : State::unreadable, image };
    }

    {
        std::lock_guard<std::mutex> guard (lock);
        // The entry is added with the queue entry, so a second find before the decode ends returns
        // decoding without queuing the version again.
        entries.push_back ({ *version, State::decoding, {}, ++uses });
        queue.push_back (*version);
    }

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);

    notify();
    return { State::decoding, {} };
}

void GuideImages::run()
{
    while (! threadShouldExit())
    {
        BoundedFile::Version next;

        {
            std::lock_guard<std::mutex> guard (lock);

            if (queue.empty())
            {
                // Both are set under the lock, so the predicate in waitForDecodes sees the queue
                // and the flag change together.
                decoding = false;
                decodesDone.notify_all();
            }
            else
            {
                next = queue.front();
                queue.pop_front();
                decoding = true;
            }
        }

        if (! decoding)
        {
            // Sleeps until find calls notify or the thread is asked to stop.
            wait (-1);
            continue;
        }

        const juce::File file (next.path);
        const auto image = ImageFiles::decodeFile (file);

        // Leaves without storing; the entry stays in the decoding state.
        if (threadShouldExit())
            return;

        // Written while it was decoded: what came out belongs to no version. Whoever asks
        // again finds the new version and has it decoded.
        if (BoundedFile::versionOf (file) == next)
        {
            store (next, image);
        }
        else
        {
            std::lock_guard<std::mutex> guard (lock);
            entries.erase (std::remove_if (entries.begin(), entries.end(),
                                           [&next] (const Entry& e) { return e.version == next; }),
                           entries.end());
        }

        // Coalesced by AsyncUpdater: several decodes may end in one listener call.
        triggerAsyncUpdate();
    }
}

void GuideImages::addListener (Listener* listener)
{
    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void GuideImages::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void GuideImages::handleAsyncUpdate()
{
    // A listener told may go, and take others with it.
    for (auto* listener : std::vector<Listener*> (listeners))
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->guideImagesDecoded();
}

void GuideImages::waitForDecodes()
{
    {
        std::unique_lock<std::mutex> guard (lock);
        // Run sets decoding false and notifies only once the queue is empty; the pending update is
        // then delivered before returning.
        decodesDone.wait (guard, [this] { return queue.empty() && ! decoding; });
    }

    handleUpdateNowIfNeeded();
}

void GuideImages::forgetAll()
{
    std::lock_guard<std::mutex> guard (lock);
    // Decoding entries stay, so a find meanwhile does not queue the same version a second time.
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [] (const Entry& e) { return e.state != State::decoding; }),
                   entries.end());
}

GuideImages::Entry* GuideImages::entryFor (const BoundedFile::Version& version)
{
    for (auto& entry : entries)
        if (entry.version == version)
            return &entry;

    return nullptr;
}

void GuideImages::store (const BoundedFile::Version& version, const juce::Image& image)
{
    std::lock_guard<std::mutex> guard (lock);
    auto* entry = entryFor (version);

    if (entry == nullptr)
        entry = &entries.emplace_back (Entry { version, State::decoding, {}, ++uses });

    entry->state = image.isValid() ? State::ready : State::unreadable;
    entry->image = image;
    keepWithinBounds();
}

// The pictures asked for last are kept, within the bounds.
void GuideImages::keepWithinBounds()
{
    // Newest first, so the loop below keeps the most recent entries.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.lastUse > b.lastUse; });

    std::vector<Entry> kept;
    juce::int64 keptBytes = 0;
    size_t keptUnreadable = 0;

    for (auto& entry : entries)
    {
        // At most 64 unreadable entries are kept; decoding entries are always kept.
        if (entry.state == State::unreadable && ++keptUnreadable > mostUnreadableKept)
            continue;

        if (entry.state == State::ready)
        {
            // The first ready entry is kept whatever its size, even above mostKeptBytes.
            const bool newest = keptBytes == 0;
            keptBytes += bytesOf (entry.image);

            if (! newest && keptBytes > mostKeptBytes)
                continue;
        }

        kept.push_back (std::move (entry));
    }

    entries = std::move (kept);
}
