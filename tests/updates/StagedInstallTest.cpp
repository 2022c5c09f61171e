#include "updates/StagedInstall.h"
#include "UpdateTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace
{
struct Installation
{
    Installation()
    {
        testing_support::writeFixture (folder.getChildFile ("Quillmere"), "old program");
        testing_support::writeFixture (folder.getChildFile ("notes.txt"), "old notes");
    }

    juce::MemoryBlock archive() const
    {
        return update_tests::makeZip ({ { "Quillmere", "new program", 0100755 },
                                        { "notes.txt", "new notes", 0100644 } });
    }

    juce::String program() const { return folder.getChildFile ("Quillmere").loadFileAsString(); }

    /** The work folders of the installer that are still there. */
    juce::Array<juce::File> leftOvers (const juce::String& kind) const
    {
        return folder.findChildFiles (juce::File::findDirectories, false, ".quillmere-update-" + kind + "*");
    }

    juce::File folder = testing_support::testHome().getChildFile ("Programs/Quillmere");
};

juce::String sorted (juce::StringArray paths)
{
    paths.sort (false);
    return paths.joinIntoString ("\n");
}
}

TEST (StagedInstall, TheOldInstallationGoesOnlyOnceTheNewOneIsConfirmed)
{
    for (bool confirmed : { false, true })
    {
        Installation installation;
        {
            StagedInstall staged ({ installation.folder });
            ASSERT_TRUE (staged.extract (installation.archive()).wasOk());
            ASSERT_TRUE (staged.moveIn().wasOk());
            EXPECT_EQ (installation.program(), "new program");

            if (confirmed)
                staged.confirm();
        }

        EXPECT_EQ (installation.program(), "new program");
        EXPECT_TRUE (installation.leftOvers ("new").isEmpty());
        EXPECT_EQ (installation.leftOvers ("old").size(), confirmed ? 0 : 1) << confirmed;
        installation.folder.deleteRecursively();
    }
}

TEST (StagedInstall, RollingBackPutsTheOldInstallationBack)
{
    Installation installation;
    {
        StagedInstall staged ({ installation.folder });
        ASSERT_TRUE (staged.extract (installation.archive()).wasOk());
        ASSERT_TRUE (staged.moveIn().wasOk());
        EXPECT_TRUE (staged.rollBack().wasOk());
    }

    EXPECT_EQ (installation.program(), "old program");
    EXPECT_EQ (installation.folder.getChildFile ("notes.txt").loadFileAsString(), "old notes");
    EXPECT_TRUE (installation.leftOvers ("").isEmpty());
}

TEST (StagedInstall, AFailedRollBackKeepsTheOldInstallationAndSaysWhere)
{
    Installation installation;
    juce::String message;
    {
        StagedInstall staged ({ installation.folder });
        ASSERT_TRUE (staged.extract (installation.archive()).wasOk());
        ASSERT_TRUE (staged.moveIn().wasOk());

        // The new entries can't leave: their way back into staging is gone.
        ASSERT_EQ (installation.leftOvers ("new").size(), 1);
        ASSERT_TRUE (installation.leftOvers ("new")[0].deleteRecursively());

        auto back = staged.rollBack();
        EXPECT_TRUE (back.failed());
        message = back.getErrorMessage();
    }

    auto kept = installation.leftOvers ("old");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_TRUE (message.contains (kept[0].getFullPathName())) << message;
    EXPECT_EQ (kept[0].getChildFile ("Quillmere").loadFileAsString(), "old program");
    EXPECT_EQ (kept[0].getChildFile ("notes.txt").loadFileAsString(), "old notes");
}

TEST (StagedInstall, EntryNamesThatAreNotPlainTextAreRefused)
{
    // Invalid UTF-8 once sent the check of where the entry lands round for ever; a name
    // cut inside a character was read past its end by the string functions; a name
    // beginning with ".." is skipped by the folder listing, so it could never be cleaned up;
    // a long name beginning with "~" is no path at all for the file functions, and asking
    // whether it lies inside a folder never ended.
    std::vector<zip_fixtures::RefusedArchive> archives;

    for (auto name : { "fuzz/archive-bad-name.zip", "fuzz/archive-cut-name.zip", "fuzz/archive-dots-name.zip",
                       "fuzz/archive-tilde-name.zip", "fuzz/archive-tilde-backslash-name.zip" })
    {
        juce::MemoryBlock archive;
        ASSERT_TRUE (testing_support::dataFile (name).loadFileAsData (archive));
        archives.push_back ({ name, archive });
    }

    // Control characters, sizes past the limits or unlike what is unpacked; and the work
    // folders' own names in another case, which on a case-insensitive volume are the same folders.
    for (auto& refused : zip_fixtures::refusedArchives())
        archives.push_back (refused);

    for (auto workFolder : { ".QUILLMERE-UPDATE-OLD/Quillmere", ".Quillmere-Update-new" })
        archives.push_back ({ workFolder, zip_fixtures::makeZip ({ { "notes.txt", "notes" }, { workFolder, "x" } }) });

    for (auto& [name, archive] : archives)
    {
        Installation installation;
        StagedInstall staged ({ installation.folder });
        EXPECT_EQ (staged.extract (archive).getErrorMessage(), StagedInstall::notValidMessage) << name;
    }
}

TEST (StagedInstall, WhatIsUnpackedAndMovedInIsOnDiskBeforeTheOldInstallationMayGo)
{
    Installation installation;
    StagedInstall staged ({ installation.folder });
    juce::StringArray synced;
    staged.syncToDisk = [&] (const juce::File& item) { synced.add (item.getFullPathName()); return true; };

    const auto archive = update_tests::makeZip ({ { "Quillmere", "new program", 0100755 }, { "data/", "", 040755 },
                                                  { "data/readme.txt", "notes" }, { "lib/deep/notes", "notes" } });
    ASSERT_TRUE (staged.extract (archive).wasOk());

    // Every file and folder unpacked, and the staging folder that holds them.
    ASSERT_EQ (installation.leftOvers ("new").size(), 1);
    const auto staging = installation.leftOvers ("new")[0];
    juce::StringArray unpacked { staging.getFullPathName() };

    for (auto& item : staging.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        unpacked.add (item.getFullPathName());

    EXPECT_EQ (sorted (synced), sorted (unpacked));

    // Then the renames: the folders the old and the new entries were moved in and out of.
    synced.clear();
    ASSERT_TRUE (staged.moveIn().wasOk());
    ASSERT_EQ (installation.leftOvers ("old").size(), 1);
    EXPECT_EQ (sorted (synced), sorted ({ installation.folder.getFullPathName(), installation.leftOvers ("old")[0].getFullPathName() }));
}

TEST (StagedInstall, ASyncThatFailsEndsTheInstallationWithTheOldOneInPlace)
{
    struct Case { const char* name; std::function<bool (const juce::File& item, const juce::File& installFolder)> fails; };
    const Case cases[] = {
        { "an unpacked file", [] (const juce::File& item, const juce::File&) { return item.getFileName() == "notes.txt"; } },
        { "the install folder after the renames", [] (const juce::File& item, const juce::File& folder) { return item == folder; } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Installation installation;
        {
            StagedInstall staged ({ installation.folder });
            staged.syncToDisk = [&] (const juce::File& item) { return ! c.fails (item, installation.folder); };
            const auto extracted = staged.extract (installation.archive());
            EXPECT_TRUE (extracted.failed() || staged.moveIn().failed());
        }

        EXPECT_EQ (installation.program(), "old program");
        EXPECT_EQ (installation.folder.getChildFile ("notes.txt").loadFileAsString(), "old notes");
        EXPECT_TRUE (installation.leftOvers ("").isEmpty());
        installation.folder.deleteRecursively();
    }
}

TEST (StagedInstall, AWriteCutShortWhileExtractingFailsTheUpdate)
{
    Installation installation;
    const auto big = juce::String::repeatedString ("new program ", 8000);
    const auto archive = update_tests::makeZip ({ { "Quillmere", big, 0100755 } });

    // Files may not grow past 4096 bytes, as on a disk with one free page; the signal for
    // that is ignored, so the write is only cut short.
    const auto ended = testing_support::inChildProcess ([&]
    {
        const rlimit size { 4096, 4096 };
        ::setrlimit (RLIMIT_FSIZE, &size);
        ::signal (SIGXFSZ, SIG_IGN);

        StagedInstall staged ({ installation.folder });
        const auto extracted = staged.extract (archive);
        return extracted.failed() && extracted.getErrorMessage().contains ("Failed to write to target file")
               && extracted.getErrorMessage().contains (std::strerror (EFBIG));
    });

    EXPECT_EQ (ended, "") << "the cut-short write counted as done, or said nothing of why";
    EXPECT_EQ (installation.program(), "old program");
    EXPECT_TRUE (installation.leftOvers ("").isEmpty());

    // With room enough, the same archive goes in.
    StagedInstall staged ({ installation.folder });
    ASSERT_TRUE (staged.extract (archive).wasOk());
    EXPECT_EQ (staged.stagedExecutable().getSize(), (juce::int64) big.getNumBytesAsUTF8());
}
