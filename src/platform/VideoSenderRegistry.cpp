/*
 * Keeps, under one mutex, the names of the senders that exist and raw pointers to the attached
 * receivers, and routes each sent frame to the receivers whose sourceName matches. Senders
 * register, unregister and deliver, receivers attach and detach, and countReceivers sleeps on a
 * condition variable that attach wakes. A countdown in creationFailures makes registerSender
 * refuse the next n registrations.
 */
#include "platform/VideoSenderRegistry.h"
#include "platform/VideoReceiver.h"

#include <algorithm>
#include <chrono>

VideoSenderRegistry& VideoSenderRegistry::shared()
{
    static VideoSenderRegistry registry;
    return registry;
}

void VideoSenderRegistry::failNextCreations (int n)
{
    std::lock_guard<std::mutex> guard (mutex);
    creationFailures = std::max (0, n);
}

bool VideoSenderRegistry::hasHooks() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return creationFailures > 0;
}

juce::StringArray VideoSenderRegistry::getSourceNames() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return senders;
}

bool VideoSenderRegistry::registerSender (const juce::String& name)
{
    std::lock_guard<std::mutex> guard (mutex);
    // Each refused registration uses up one failure, and the name is not added, so getSourceNames
    // never lists it.
    if (creationFailures > 0)
    {
        --creationFailures;
        return false;
    }

    senders.add (name);
    return true;
}

void VideoSenderRegistry::unregisterSender (const juce::String& name)
{
    std::lock_guard<std::mutex> guard (mutex);
    senders.removeString (name);
}

void VideoSenderRegistry::attach (VideoReceiver& receiver)
{
    {
        std::lock_guard<std::mutex> guard (mutex);
        receivers.push_back (&receiver);
    }
    // Notified after the lock is released, so a waiting countReceivers can take the mutex at once;
    // all waiters wake, because each is waiting for its own name.
    receiverAttached.notify_all();
}

void VideoSenderRegistry::detach (VideoReceiver& receiver)
{
    std::lock_guard<std::mutex> guard (mutex);
    receivers.erase (std::remove (receivers.begin(), receivers.end(), &receiver), receivers.end());
}

int VideoSenderRegistry::countReceivers (const juce::String& name, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (mutex);
    const auto count = [&]
    {
        return (int) std::count_if (receivers.begin(), receivers.end(),
                                    [&] (auto* r) { return r->sourceName == name; });
    };

    // With a predicate, the wait returns at once when a matching receiver is already attached, and
    // a timeout of zero or less checks just once; the count comes from the same locked state the
    // predicate saw.
    receiverAttached.wait_for (guard, std::chrono::milliseconds (std::max (0, timeoutMs)),
                               [&] { return count() > 0; });
    return count();
}

void VideoSenderRegistry::deliver (const juce::String& name, const VideoFrame& frame)
{
    // Held while delivering, so that a receiver cannot go away in the middle.
    std::lock_guard<std::mutex> guard (mutex);
    // receive runs with the registry's mutex held, and std::mutex is not recursive, so a receiver
    // must not call back into the registry from receive.
    for (auto* receiver : receivers)
        if (receiver->sourceName == name)
            receiver->receive (frame);
}
