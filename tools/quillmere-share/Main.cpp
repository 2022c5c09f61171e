// quillmere-share: publishes a moving test pattern through the texture share, or
// saves the newest frame of a running server as a PNG, so that the preview can be
// seen working without the media server.
#include "platform/TestPattern.h"
#include "platform/TextureShareClient.h"
#include "platform/TextureShareServer.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{
// Written by the signal handler and polled by publish's loop. It is atomic so the loop sees the
// handler's write.
std::atomic<bool> stopRequested { false };

void requestStop (int) { stopRequested = true; }

// Returns 2 so that main and save can hand it straight back as the exit code for bad arguments.
int usage()
{
    std::cerr << "usage:\n"
                 "  quillmere-share publish [--app NAME] [--server NAME] [--size WxH] [--seconds S]\n"
                 "      publishes a moving test pattern (default: Arena / Composition, 1920x1080) until\n"
                 "      stopped or S seconds have passed\n"
                 "  quillmere-share save APP SERVER FILE.png [--wait-ms N]\n"
                 "      saves the newest frame of a running server, waiting up to N ms (default 5000)\n"
                 "  quillmere-share list\n"
                 "      lists the running servers\n";
    return 2;
}

// Finds the first occurrence of the flag and returns the argument after it. If the flag is absent
// or is the last argument, the fallback is returned instead.
juce::String optionValue (const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const auto index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

int publish (const juce::StringArray& args)
{
    const auto app = optionValue (args, "--app", "Arena");
    const auto serverName = optionValue (args, "--server", "Composition");
    const auto size = optionValue (args, "--size", "1920x1080");
    // The split on x ignores case. "1280X720" gives 1280 and 720. "640" gives a width of 640 and
    // an empty height, which reads as 0 and is rejected below.
    const int width = size.upToFirstOccurrenceOf ("x", false, true).getIntValue();
    const int height = size.fromFirstOccurrenceOf ("x", false, true).getIntValue();
    // The default of 0 means the pattern runs until a signal arrives.
    const double seconds = optionValue (args, "--seconds", "0").getDoubleValue();
    // Larger frames would be published, but no reader takes them.
    if (width < 1 || height < 1 || width > 16384 || height > 16384
        || (juce::uint64) width * (juce::uint64) height > TextureShareFrameData::maxPixels)
    {
        std::cerr << "quillmere-share: the size must be WxH with sides from 1 to 16384 and at most "
                  << TextureShareFrameData::maxPixels << " pixels\n";
        return 2;
    }

    auto server = TextureShareServer::create (serverName, app);
    if (server == nullptr)
    {
        std::cerr << "quillmere-share: could not register the server (is the share folder private to you?)\n";
        return 1;
    }

    // The handlers are installed only once the server exists. Ctrl+C then ends the loop, so
    // publish returns normally and the server is destroyed on the way out.
    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);
    std::cout << "Publishing " << app << " - " << serverName << " at " << width << "x" << height << std::endl;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (! stopRequested)
    {
        // Elapsed seconds serve both as the time limit and as the pattern's phase.
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        if (seconds > 0.0 && elapsed >= seconds)
            break;

        server->publishImage (TestPattern::make (width, height, elapsed));
        // Sleeping 33 ms gives at most about 30 frames a second, less the time spent building each
        // frame.
        juce::Thread::sleep (33);
    }
    return 0;
}

int save (const juce::StringArray& args)
{
    // APP, SERVER and FILE are positional: args[1] to args[3] after the word save.
    if (args.size() < 4)
        return usage();

    const auto app = args[1], serverName = args[2];
    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (args[3]));
    const int waitMs = optionValue (args, "--wait-ms", "5000").getIntValue();

    // A negative wait is clamped to 0, and the do-while still makes one pass over the servers.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, waitMs);
    do
    {
        // The directory is read again on every pass, so a server that starts during the wait is
        // still found.
        for (auto& description : TextureShareDirectory::shared().servers())
        {
            if (description.appName != app || description.serverName != serverName)
                continue;

            if (auto client = TextureShareClient::create (description))
            {
                // A server that has no frame yet is skipped, and the loop keeps polling until the
                // deadline.
                if (auto frame = client->latestFrame())
                {
                    // FileOutputStream writes after any existing content, so the old file is
                    // deleted first to avoid appending the PNG to it.
                    target.deleteFile();
                    juce::FileOutputStream out (target);
                    juce::PNGImageFormat png;
                    if (! out.openedOk() || ! png.writeImageToStream (frame->toImage(), out))
                    {
                        std::cerr << "quillmere-share: could not write " << target.getFullPathName() << "\n";
                        return 1;
                    }
                    return 0;
                }
            }
        }
        juce::Thread::sleep (50);
    } while (juce::Time::getMillisecondCounter() < end);

    std::cerr << "quillmere-share: no frame from " << app << " - " << serverName << "\n";
    return 1;
}

int list()
{
    for (auto& description : TextureShareDirectory::shared().servers())
        std::cout << description.appName << " - " << description.serverName << "\n";
    return 0;
}
}

int main (int argc, char** argv)
{
    // The program name is left out, so args[0] is the command word.
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
        return usage();
    if (args[0] == "publish")
        return publish (args);
    if (args[0] == "save")
        return save (args);
    if (args[0] == "list")
        return list();
    return usage();
}
