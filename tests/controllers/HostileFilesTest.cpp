// Files from outside that would freeze the program, fill its memory or rewrite the show:
// each reader (show, output setup, preset, guide) is given a pipe, a device, a file larger
// than its kind may be, bombs and numbers off the stage. Every case is opened the way the
// program opens it and must cost little (time and memory measured), never block, and leave
// the show on disk as it was.
#include "ControllerTestSupport.h"
#include "document/ShowRange.h"
#include "look/DialogManager.h"
#include "ImageFixtures.h"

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

/** A show as the program writes it, made from the fixture setup (or the setup text
    given): opening it again changes nothing. */
juce::String writtenShow (const juce::String& setupText = {})
{
    installResolumeSetup();

    if (setupText.isNotEmpty())
        writeFixture (resolumeSetupFile(), setupText);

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
        { "10,000 looks", text (withLooks (plain, lookNodes (10000))) },
        { "17 looks", text (withLooks (plain, lookNodes (17))) },
        { "a composition of -2147483648 x 2147483647",
          text (with (plain, "x=\"1920\" y=\"1080\"/>", "x=\"-2147483648\" y=\"2147483647\"/>")) },
        { "a content size beyond the stage", text (withLooks (plain, "<Look name=\"Wide\" uid=\"1\" x=\"92681\" y=\"1080\"/>")) },
        { "a focal whose outline reaches 3e38",
          text (withLooks (plain, "<Look name=\"Far\" uid=\"1\" x=\"1920\" y=\"1080\"><focals><slice name=\"Focal 1\" uid=\"21\">"
                                  "<shape path=\"m 0 0 l 1920 0 1920 1080 0 1080 z\"><transform t=\"1e35,0,46000,0,1,46000\" r=\"0\"/></shape>"
                                  "<focal distribution=\"0\" flip=\"0\" extend=\"0\" cover=\"0\"><excluded/></focal></slice></focals></Look>")) },
        { "an outline that is not finite",
          text (with (plain, "<transform t=\"1,0,0,0,1,0\"", "<transform t=\"1,0,1e39,0,1,0\"")) },
        { "a flip of 7", text (with (plain, "flip=\"0\"", "flip=\"7\"")) },
        { "a guide's opacity of 2",
          text (with (plain, "</Quillmere>", "<bgImage name=\"Background Guide\" uid=\"31\" file=\"/nowhere.png\" opacity=\"2\"/></Quillmere>")) },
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

// Load says what it always says of a file that is no show, and changes nothing.
TEST (HostileFiles, LoadRefusesAShowThatCantBeHeldWithTheLoadError)
{
    installResolumeSetup();
    TavrelController controller;
    const auto current = controller.currentFile;
    const auto chosen = appFolder().getChildFile ("chosen.xml");

    const auto plain = writtenShow();

    for (auto text : { withLooks (plain, lookNodes (17)), with (plain, "x=\"1920\" y=\"1080\"/>", "x=\"0\" y=\"-5\"/>") })
    {
        writeFixture (chosen, text);
        EXPECT_FALSE (controller.loadChosenFile (chosen, {}));

        auto* dialog = dynamic_cast<DialogComponent*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->titleLabel.getText(), "Oh no! Load error...");
        EXPECT_EQ (DialogManager::getInstance()->currentMessage,
                   "I couldn't read that file. Are you sure it's a valid Quillmere document?");
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);
        DialogManager::getInstance()->currentMessage.clear();
        EXPECT_EQ (controller.currentFile, current);
    }
}

// A name the user pasted at any length is cut short, not refused.
TEST (HostileFiles, AShowsLongNamesAreCutShort)
{
    const auto show = installLastUsedDocument (withLooks (writtenShow(), lookNodes (1, filler ("N", 8 << 20))));

    const auto cost = costHere ([&]
    {
        TavrelController controller;
        return controller.currentFile == show && controller.looks.size() == 1
               && controller.looks[0]->name == juce::String::repeatedString ("N", ShowRange::longestName);
    });

    EXPECT_EQ (cost.ended, "");
    expectCheap (cost, "an 8 MB name");
}

// A show holding the most the program gives still opens: the checks refuse only what no
// edit and no setup could make.
TEST (HostileFiles, AShowAtTheEdgesOfTheRangeOpens)
{
    auto edges = withLooks (writtenShow(), lookNodes (ShowRange::mostLooks - 1)
                                               + "<Look name=\"Edge\" uid=\"9\" x=\"92680\" y=\"1\"><focals><slice name=\"Focal 1\" uid=\"21\">"
                                                 "<shape path=\"m 0 0 l 92680 0 92680 1 0 1 z\"><transform t=\"2,0,-92680,0,1,185360\" r=\"3\"/></shape>"
                                                 "<focal distribution=\"1\" flip=\"3\" extend=\"2\" cover=\"1\"><excluded/></focal></slice></focals></Look>");
    const auto show = installLastUsedDocument (edges);

    TavrelController controller;
    EXPECT_EQ (controller.currentFile, show);
    EXPECT_EQ (controller.looks.size(), ShowRange::mostLooks);
}

//==============================================================================
// The output setup: one that is no regular file, larger than a setup may be or gives its
// composition a size off the stage reads as none, and the stored show stays.
TEST (HostileFiles, ASetupThatCantBeHeldLeavesTheShowAsItIs)
{
    // Wider than the size a setup that gives none has: a stage that took that size would move.
    const auto setupText = dataFile ("controllers/AdvancedOutput.xml").loadFileAsString().replace ("width=\"1920\"", "width=\"3840\"");
    const auto plain = writtenShow (setupText);
    const auto show = installShow (plain);
    const auto setup = resolumeSetupFile();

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
        { "a composition of -2147483648 x 2147483647",
          text (setupText.replace ("width=\"3840\" height=\"1080\"", "width=\"-2147483648\" height=\"2147483647\"")) },
        { "a composition 0 wide", text (setupText.replace ("width=\"3840\"", "width=\"0\"")) },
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

// What a setup gives beyond the stage is clamped as it is read: the show written from it
// opens again.
TEST (HostileFiles, ASetupsFarOutlinesAreClampedSoTheShowWrittenOpensAgain)
{
    installResolumeSetup();
    const auto setup = resolumeSetupFile();
    writeFixture (setup, setup.loadFileAsString().replace ("<v x=\"960\" y=\"0\"/>", "<v x=\"3e38\" y=\"-1e30\"/>")
                                                 .replace ("value=\"Wall B\"", "value=\"" + juce::String::repeatedString ("B", 5000) + "\""));

    juce::File written;
    {
        TavrelController controller;
        controller.save();
        written = controller.currentFile;
        ASSERT_EQ (controller.screens.size(), 1);
        EXPECT_LE (controller.screens[0]->slices[1]->inputPath.getBounds().getRight(), ShowRange::setupTo);
        // The screen holds its slices last first.
        EXPECT_EQ (controller.screens[0]->slices[0]->name.length(), ShowRange::longestName);
    }

    EXPECT_TRUE (FileLess::readDocument (written, "1.1.0").ok());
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
        { "a resolution beyond the stage", text (presetWith ("92681, 1080", slice)) },
        { "an input area reaching 3e38", text (presetWith ("1920, 1080", slice.replace ("l 100 0", "l 3e38 0"))) },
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

// Undo and redo read a preset again only once its file changed.
TEST (HostileFiles, PresetsAreReadAgainOnlyWhenTheirFileChanges)
{
    installResolumeSetup();
    const auto preset = writeFixture (appFolder().getChildFile ("inputs/Stage.xml"),
                                      "<input resolution=\"1920, 1080\"><slice name=\"Area\" uid=\"5\"/></input>");
    TavrelController controller;
    ASSERT_EQ (controller.presets.size(), 1);
    const auto read = controller.presets[0]->tree;

    controller.addNewLook();
    ASSERT_TRUE (undoAndRebuild (controller));
    ASSERT_TRUE (undoAndRebuild (controller, true));
    ASSERT_EQ (controller.presets.size(), 1);
    EXPECT_EQ (controller.presets[0]->tree, read);   // the same tree: not read again

    writeFixture (preset, "<input resolution=\"1920, 1080\"><slice name=\"Other\" uid=\"5\"/></input>");
    controller.resetFromDocument();
    ASSERT_EQ (controller.presets.size(), 1);
    EXPECT_EQ (controller.getInputSliceNames ("Stage"), juce::StringArray ("Other"));
}

//==============================================================================
// The guide: a file that is no regular file, larger than any picture decoded, or a PNG
// full of chunks never shown is unreadable or read without them, cheaply; a show naming it
// opens without it (or with it) and stays as it was.
TEST (HostileFiles, AGuideThatCantBeHeldCostsLittle)
{
    const auto guide = testHome().getChildFile ("guide.png");
    writeBytes (guide, encodePng (noisyImage (16, 16, false)));
    installResolumeSetup();
    juce::String plain;
    {
        TavrelController controller;
        controller.setBackgroundGuideImage (guide);
        ASSERT_NE (controller.guide, nullptr);
        controller.save();
        plain = controller.currentFile.loadFileAsString();
    }
    const auto show = installShow (plain);

    const auto png = encodePng (noisyImage (16, 16, false));
    const auto withChunks = [&png] (const juce::MemoryBlock& chunks) { return withPngChunksAfterHeader (png, chunks); };
    // The signature and the header chunk.
    constexpr size_t headerBytes = 8 + 25;

    struct Case
    {
        const char* what;
        std::function<void()> write;
        bool shows;
    };

    const Case cases[] = {
        { "a pipe with no writer", [&] { makePipe (guide); }, false },
        { "a link to a device", [&] { linkToDevice (guide); }, false },
        { "a file larger than 1 GiB (a text chunk fills it)",
          [&] { writeSparse (guide, cutShort (withChunks (chunkClaiming ("tEXt", 1u << 30, 0)), headerBytes + 8), ((juce::int64) 1 << 30) + 64); }, false },
        { "300 text chunks of 8 MB each, compressed", [&] { writeBytes (guide, withChunks (compressedTextChunks (300, 7990000))); }, true },
        { "a text chunk claiming 2 GiB", [&] { writeBytes (guide, cutShort (withChunks (chunkClaiming ("tEXt", 0x7fffffff, 900)), headerBytes + 8 + 900)); }, false },
        { "a colour profile of 8 MB, compressed", [&] { writeBytes (guide, withChunks (compressedProfileChunk (7990000))); }, true },
    };

    for (auto& c : cases)
    {
        c.write();
        const auto shown = testHome().getChildFile ("shown");
        shown.deleteFile();
        pointPreferencesAt (show);

        const auto cost = costInChildProcess ([&]
        {
            TavrelController controller;
            controller.savePendingChanges();

            if (controller.guide != nullptr && controller.guide->image.isValid())
                shown.create();

            return controller.currentFile == show && controller.document.getChildWithName ("bgImage").isValid();
        }, timeLimit, memoryLimitMiB);

        EXPECT_EQ (cost.ended, "") << c.what;
        expectCheap (cost, c.what);
        EXPECT_EQ (shown.exists(), c.shows) << c.what;
        EXPECT_EQ (show.loadFileAsString(), plain) << c.what;
    }
}
