/*
 * Runs queued jobs in order on one worker thread, which the first add starts. lock guards jobs,
 * running and quitting. changed wakes the worker when a job is queued or quitting is set, and
 * wakes waiters when a job ends. The destructor lets the queue drain before it joins.
 */
#include "BackgroundWriter.h"

BackgroundWriter::~BackgroundWriter()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        quitting = true;
    }

    changed.notify_all();

    if (thread.joinable())
        thread.join();
}

void BackgroundWriter::add (std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        jobs.push_back (std::move (job));

        if (! thread.joinable())
            thread = std::thread ([this] { run(); });
    }

    changed.notify_all();
}

void BackgroundWriter::waitUntilDone()
{
    std::unique_lock<std::mutex> guard (lock);
    // Waits until the queue is empty and no job is running, so jobs added in the meantime extend
    // the wait.
    changed.wait (guard, [this] { return jobs.empty() && ! running; });
}

void BackgroundWriter::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        // Queued writes are finished even when quitting: each holds an edit.
        changed.wait (guard, [this] { return quitting || ! jobs.empty(); });

        if (jobs.empty())
            return;

        auto job = std::move (jobs.front());
        jobs.pop_front();
        running = true;
        // Unlocked while the job runs, so add and waitUntilDone are not blocked.
        guard.unlock();

        job();

        guard.lock();
        running = false;
        changed.notify_all();
    }
}
