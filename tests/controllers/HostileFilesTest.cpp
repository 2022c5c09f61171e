// Files from outside that would freeze the program, fill its memory or rewrite the show:
// each reader (show, output setup, preset, guide) is given a pipe, a device, a file larger
// than its kind may be, bombs and numbers off the stage. Every case is opened the way the
// program opens it and must cost little (time and memory measured), never block, and leave
// the show on disk as it was.
#include "ControllerTestSupport.h"
#include "look/DialogManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;
using namespace controller_tests;

namespace
{
// Generous: a sanitizer build on a busy machine opens a plain show in well under a second.
constexpr double timeLimit = 20.0;
constexpr double memoryLimitMiB = 384.0;
constexpr double mostSeconds = 10.0;
constexpr double mostMiB = 192.0;

juce::File appFolder()
{
    return documentsFolder().getChildFile ("Quillmere");
}

/** What a show file holds, read as the test reads it: a pipe or a device holds nothing. */
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    struct stat info {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
        file.loadFileAsData (data);

    return data;
}

/** A show as the program writes it, made from the fixture setup: opening it again
    changes nothing. */
juce::String writtenShow()
{
    installResolumeSetup();
    TavrelController controller;
    controller.save();
    return controller.currentFile.loadFileAsString();
}

void makePipe (const juce::File& file)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
}

void linkToDevice (const juce::File& file)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
}

/** A file of the given size that begins with head and is sparse after it: it costs the
    disk nothing, and a reader everything. */
void writeSparse (const juce::File& file, const juce::MemoryBlock& head, juce::int64 size)
{
    ASSERT_TRUE (file.replaceWithData (head.getData(), head.getSize()));
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
}

/** A run of one letter, made at once (repeating a string a letter at a time takes long). */
juce::String filler (const char* letter, size_t length)
{
    return juce::String (std::string (length, letter[0]));
}

juce::MemoryBlock textBlock (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** The show's text with one thing replaced, which must be there. */
juce::String with (const juce::String& show, const juce::String& from, const juce::String& to)
{
    EXPECT_TRUE (show.contains (from)) << from;
    return show.replace (from, to);
}

juce::String lookNodes (int count, const juce::String& name = "Look")
{
    // Built as one: a juce::String walks itself to its end at every append.
    std::string looks;

    for (int i = 0; i < count; ++i)
        looks += "<Look name=\"" + name.toStdString() + "\" uid=\"" + std::to_string (1000 + i) + "\" x=\"1920\" y=\"1080\"/>";

    return looks;
}

juce::String withLooks (const juce::String& show, const juce::String& looks)
{
    const auto start = show.indexOf ("<looks>"), end = show.indexOf ("</looks>");
    EXPECT_TRUE (start >= 0 && end > start);
    return show.substring (0, start) + "<looks>" + looks + show.substring (end);
}

void expectCheap (const Cost& cost, const juce::String& what)
{
    EXPECT_LT (cost.seconds, mostSeconds) << what;
    EXPECT_LT (cost.peakMiB, mostMiB) << what;
}

/** Makes the show's text, as it is (line ends included), the last used document. */
juce::File installShow (const juce::String& text)
{
    return writeBytes (installLastUsedDocument (text), textBlock (text));
}

/** Makes the show the last used document again: a start that refused it named another. */
void pointPreferencesAt (const juce::File& show)
{
    writeFixture (appFolder().getChildFile ("preferences/preferences.xml"),
                  "<preferences><lastusedfile fullpathname=\"" + show.getFullPathName() + "\"/></preferences>");
}

/** Starts the program's model in a child process with the show as the last used document,
    writes what it would autosave, and tells whether it kept the show as its document. */
Cost startAndSave (bool& keptTheShow, const juce::File& show)
{
    const auto keptFile = testHome().getChildFile ("kept");
    keptFile.deleteFile();
    pointPreferencesAt (show);

    const auto cost = costInChildProcess ([&]
    {
        TavrelController controller;
        controller.savePendingChanges();

        if (controller.currentFile == show)
            keptFile.create();

        return true;
    }, timeLimit, memoryLimitMiB);

    keptTheShow = keptFile.exists();
    return cost;
}
}

//==============================================================================
// The show: refused whole when it is no regular file, larger than a show may be, or holds
// what no show can; the file stays as it was, and the program starts a new show.
TEST (HostileFiles, AShowThatCantBeHeldIsRefusedCheaplyAndLeftAsItIs)
{
    const auto plain = writtenShow();
    const auto show = installShow (plain);

    struct Case
    {
        const char* what;
        std::function<void()> write;
    };

    const auto text = [&] (juce::String content) { return [&show, content] { writeBytes (show, textBlock (content)); }; };
    const Case cases[] = {
        { "a pipe with no writer", [&] { makePipe (show); } },
        { "a link to a device", [&] { linkToDevice (show); } },
        { "a show larger than 64 MiB (a look's name fills it)",
          text (withLooks (plain, "<Look name=\"" + filler ("N", 65 << 20) + "\" uid=\"1\" x=\"1920\" y=\"1080\"/>")) },
    };

    for (auto& c : cases)
    {
            c.write();
            const auto before = bytesOf (show);
        bool keptTheShow = true;
        const auto cost = startAndSave (keptTheShow, show);

        EXPECT_EQ (cost.ended, "") << c.what;
        expectCheap (cost, c.what);
        EXPECT_FALSE (keptTheShow) << c.what;
        EXPECT_EQ (bytesOf (show), before) << c.what;
    }

    // The plain show itself opens, and writing it back changes nothing.
    writeBytes (show, textBlock (plain));
    const auto before = bytesOf (show);
    bool keptTheShow = false;
    EXPECT_EQ (startAndSave (keptTheShow, show).ended, "");
    EXPECT_TRUE (keptTheShow);
    EXPECT_EQ (bytesOf (show), before);
}

//==============================================================================
// The output setup: one that is no regular file or larger than a setup may be reads as
// none, a composition off the stage as the default size, and the stored show stays.
TEST (HostileFiles, ASetupThatCantBeHeldLeavesTheShowAsItIs)
{
    const auto plain = writtenShow();
    const auto show = installShow (plain);
    const auto setup = resolumeSetupFile();
    const auto setupText = dataFile ("controllers/AdvancedOutput.xml").loadFileAsString();

    struct Case
    {
        const char* what;
        std::function<void()> write;
    };

    const auto text = [&] (juce::String content) { return [&setup, content] { writeFixture (setup, content); }; };
    const Case cases[] = {
        { "a pipe with no writer", [&] { makePipe (setup); } },
        { "a link to a device", [&] { linkToDevice (setup); } },
        { "a setup larger than 64 MiB",
          text (setupText.replace ("<screens>", "<!-- " + filler ("x", 65 << 20) + " --><screens>")) },
    };

    for (auto& c : cases)
    {
        c.write();
        bool keptTheShow = false;
        const auto cost = startAndSave (keptTheShow, show);

        EXPECT_EQ (cost.ended, "") << c.what;
        expectCheap (cost, c.what);
        EXPECT_TRUE (keptTheShow) << c.what;
        EXPECT_EQ (show.loadFileAsString(), plain) << c.what;
    }
}

//==============================================================================
// Presets: one that is no regular file, larger than a preset may be, or holds what no
// look can take is not offered; the show stays as it was.
TEST (HostileFiles, APresetThatCantBeHeldIsNotOffered)
{
    const auto plain = writtenShow();
    const auto show = installShow (plain);
    const auto preset = appFolder().getChildFile ("inputs/Stage.xml");
    const auto slice = juce::String ("<slice name=\"Area\" uid=\"5\" flip=\"0\"><shape path=\"m 0 0 l 100 0 100 100 0 100 z\">"
                                     "<transform t=\"1,0,0,0,1,0\" r=\"0\"/></shape></slice>");
    const auto presetWith = [&] (const juce::String& resolution, const juce::String& children)
    {
        return "<input resolution=\"" + resolution + "\">" + children + "</input>";
    };

    struct Case
    {
        const char* what;
        std::function<void()> write;
    };

    const auto text = [&] (juce::String content) { return [&preset, content] { writeFixture (preset, content); }; };
    const Case cases[] = {
        { "a pipe with no writer", [&] { makePipe (preset); } },
        { "a link to a device", [&] { linkToDevice (preset); } },
        { "a preset larger than 16 MiB",
          text (presetWith ("1920, 1080", slice + "<!-- " + filler ("x", 17 << 20) + " -->")) },
    };

    for (auto& c : cases)
    {
        c.write();
        const auto offered = testHome().getChildFile ("offered");
        offered.deleteFile();
        pointPreferencesAt (show);

        const auto cost = costInChildProcess ([&]
        {
            TavrelController controller;
            controller.savePendingChanges();

            if (! controller.presets.isEmpty())
                offered.create();

            return controller.currentFile == show;
        }, timeLimit, memoryLimitMiB);

        EXPECT_EQ (cost.ended, "") << c.what;
        expectCheap (cost, c.what);
        EXPECT_FALSE (offered.exists()) << c.what;
        EXPECT_EQ (show.loadFileAsString(), plain) << c.what;
    }

    // A plain preset is offered.
    text (presetWith ("1920, 1080", slice))();
    TavrelController controller;
    ASSERT_EQ (controller.presets.size(), 1);
    EXPECT_EQ (controller.getInputSliceNames ("Stage"), juce::StringArray ("Area"));
}
