#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

/** Runs file writes on a thread of its own, one after another in the order they
    were added, so that a large write never holds up the message thread.
    Destroying it waits for every write that was added. */
class BackgroundWriter
{
public:
    BackgroundWriter() = default;
    ~BackgroundWriter();

    /** Queues a write; the thread starts with the first one. */
    void add (std::function<void()> job);

    /** Returns once every write added so far has finished. */
    void waitUntilDone();

private:
    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool running = false;   // a job has been taken and is not finished yet
    bool quitting = false;
    std::thread thread;

    BackgroundWriter (const BackgroundWriter&) = delete;
    BackgroundWriter& operator= (const BackgroundWriter&) = delete;
};
