/*
 * Checks how the preferences XML under the documents folder is rewritten. An entry is updated
 * where it stands and the other children survive. A file that does not parse is replaced by a new
 * "preferences" root. A DOCTYPE cannot bring another file's text into a value. Each test first
 * writes the file with writeFixture.
 */
#include "TestHelpers.h"
#include "document/FileLess.h"
#include "document/PreferencesFile.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
juce::File preferencesFile()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Quillmere/preferences/preferences.xml");
}
}

TEST (Preferences, EntriesAreUpdatedInPlaceKeepingOthers)
{
    struct Case { const char* name; const char* text; const char* root; };
    // Neither case matches the expected root or tag spelling exactly. Both must keep the root name
    // given in root and update the existing last-used-file entry in place rather than adding a
    // second one.
    const Case cases[] = {
        { "foreign root", "<settings><plugins version=\"1.2.0\"/><lastusedfile fullpathname=\"/old.xml\"/></settings>", "settings" },
        { "entry in other case", "<preferences><plugins version=\"1.2.0\"/><LastUsedFile fullpathname=\"/old.xml\"/></preferences>", "preferences" },
    };

    for (auto& c : cases)
    {
        writeFixture (preferencesFile(), c.text);
        FileLess file; // start-up records the document file

        auto xml = juce::parseXML (preferencesFile());
        ASSERT_NE (xml, nullptr) << c.name;
        EXPECT_EQ (xml->getTagName(), c.root) << c.name;
        ASSERT_EQ (xml->getNumChildElements(), 3) << c.name; // plugins, lastusedfile, app
        EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("version"), "1.2.0") << c.name;
        // The tag is compared without case, because the second case's entry keeps its own spelling
        // "LastUsedFile".
        EXPECT_TRUE (xml->getChildElement (1)->getTagName().equalsIgnoreCase ("lastusedfile")) << c.name;
        EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("fullpathname"), file.currentFile.getFullPathName()) << c.name;
        EXPECT_EQ (xml->getChildElement (2)->getTagName(), "app") << c.name;
    }
}

TEST (Preferences, UnreadableFileStartsANewRoot)
{
    auto file = writeFixture (preferencesFile(), "<<< not xml");

    // setEntry still reports success on a file that does not parse, and starts a new root instead.
    EXPECT_TRUE (PreferencesFile::setEntry (file, "skip", "version", "2.0.0"));

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "preferences");
    // Tags are looked up without case, so "SKIP" finds the "skip" entry, and an entry never
    // written reads as an empty string.
    EXPECT_EQ (PreferencesFile::getEntry (file, "SKIP", "version"), "2.0.0");
    EXPECT_EQ (PreferencesFile::getEntry (file, "plugins", "version"), "");
    // The rewritten file uses CRLF line endings.
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));
}

TEST (Preferences, DoctypeCannotPullInOtherFiles)
{
    auto secret = writeFixture (testHome().getChildFile ("secret.txt"), "top secret");
    auto file = writeFixture (preferencesFile(),
        "<?xml version=\"1.0\"?>\n<!DOCTYPE preferences [<!ENTITY s SYSTEM \"" + secret.getFullPathName() + "\">]>\n"
        "<preferences><skip version=\"&s;\"/></preferences>");

    // The value may hold the entity reference or nothing, but never the other file's text.
    EXPECT_FALSE (PreferencesFile::getEntry (file, "skip", "version").contains ("top secret"));
}
