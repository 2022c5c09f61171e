/*
 * Checks that ProgramVersion finds the version stamp in a program file: the built program and the
 * running one give ApplicationInfo::version, and readFrom gives a version only for one consistent
 * stamp.
 */
#include "updates/ProgramVersion.h"
#include "app/ApplicationInfo.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

TEST (ProgramVersion, TheBuiltProgramCarriesItsVersion)
{
    EXPECT_EQ (ProgramVersion::running(), ApplicationInfo::version);
    EXPECT_EQ (ProgramVersion::readFrom (juce::File (QUILLMERE_APP_PATH)), ApplicationInfo::version);
}

TEST (ProgramVersion, ReadFromTheStampInAProgramFile)
{
    const auto file = testing_support::testHome().getChildFile ("program");
    // 1 << 20 is 1,048,576 characters. With 10 dropped, the stamp starts 10 bytes before that
    // offset and ends past it.
    const juce::String megabyte = juce::String::repeatedString ("x", 1 << 20);

    struct Case { const char* name; juce::String content; juce::String version; };
    const Case cases[] = {
        { "one stamp", "#!/bin/sh\n# quillmere-version:1.4.0\n", "1.4.0" },
        { "the same stamp twice, as in a program for two processors", "quillmere-version:2.0.1 quillmere-version:2.0.1", "2.0.1" },
        { "a stamp across the reader's blocks", megabyte.dropLastCharacters (10) + "quillmere-version:1.10.3\n", "1.10.3" },
        { "the text searched for, with no version", "quillmere-version:\nquillmere-version:abc", "" },
        { "stamps of two versions", "quillmere-version:1.4.0 quillmere-version:1.5.0", "" },
        { "no stamp", "#!/bin/sh\n", "" },
    };

    for (auto& c : cases)
    {
        testing_support::writeFixture (file, c.content);
        EXPECT_EQ (ProgramVersion::readFrom (file), c.version) << c.name;
    }

    // A missing file and a folder also give "".
    EXPECT_EQ (ProgramVersion::readFrom (file.getSiblingFile ("missing")), "");
    EXPECT_EQ (ProgramVersion::readFrom (testing_support::testHome()), "");
}
