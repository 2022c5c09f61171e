#include "updates/StagedInstall.h"
#include "UpdateTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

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

/** What the file system did in one folder, in the order it did it: entries made, removed,
    or renamed into or out of the folder. */
class FolderEvents
{
public:
    explicit FolderEvents (const juce::File& folder) : fd (::inotify_init1 (IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd >= 0)
            ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    }

    ~FolderEvents()
    {
        if (fd >= 0)
            ::close (fd);
    }

    /** Adds what happened since the last call, one line each ("moved in Quillmere"). */
    void readInto (juce::StringArray& log)
    {
        alignas (inotify_event) char buffer[4096];

        for (ssize_t size; fd >= 0 && (size = ::read (fd, buffer, sizeof (buffer))) > 0;)
        {
            for (auto* at = buffer; at < buffer + size;)
            {
                const auto& event = *reinterpret_cast<const inotify_event*> (at);
                at += sizeof (inotify_event) + event.len;

                if (event.len == 0)
                    continue;

                const auto* what = (event.mask & IN_MOVED_FROM) != 0 ? "moved out "
                                 : (event.mask & IN_MOVED_TO) != 0   ? "moved in "
                                 : (event.mask & IN_CREATE) != 0     ? "made "
                                                                     : "removed ";
                log.add (what + juce::String (event.name));
            }
        }
    }

private:
    int fd;
};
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
    juce::StringArray synced;

    // What happens in the install folder from the renames on, with each sync in its place.
    std::unique_ptr<FolderEvents> events;
    juce::StringArray happened;
    juce::String oldFolder;
    {
        StagedInstall staged ({ installation.folder });
        staged.syncToDisk = [&] (const juce::File& item)
        {
            synced.add (item.getFullPathName());

            if (events != nullptr)
            {
                events->readInto (happened);
                happened.add ("synced " + (item == installation.folder ? juce::String ("the install folder") : item.getFileName()));
            }

            return true;
        };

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

        // Then the renames, and the folders the old and the new entries were moved in and out of.
        events = std::make_unique<FolderEvents> (installation.folder);
        ASSERT_TRUE (staged.moveIn().wasOk());
        ASSERT_EQ (installation.leftOvers ("old").size(), 1);
        oldFolder = installation.leftOvers ("old")[0].getFileName();
        staged.confirm();
    }

    events->readInto (happened);
    const auto log = "\n" + happened.joinIntoString ("\n");

    juce::StringArray renames;

    for (auto& line : happened)
        if (line.startsWith ("moved "))
            renames.add (line);

    ASSERT_EQ (sorted (renames), sorted ({ "moved in Quillmere", "moved in data", "moved in lib", "moved out Quillmere" })) << log;

    const auto lastRename = happened.indexOf (renames[renames.size() - 1]);
    const auto installFolderSynced = happened.indexOf ("synced the install folder");
    const auto oldFolderSynced = happened.indexOf ("synced " + oldFolder);
    const auto oldFolderRemoved = happened.indexOf ("removed " + oldFolder);

    for (auto sync : { installFolderSynced, oldFolderSynced })
    {
        EXPECT_GT (sync, lastRename) << log;
        EXPECT_LT (sync, oldFolderRemoved) << log;
    }
}

TEST (StagedInstall, ASyncThatFailsEndsTheInstallationWithTheOldOneInPlace)
{
    // What the install folder's program is when the sync fails: the later ones fail once
    // the renames are done, and so must put the old entries back.
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File& item, const juce::File& installFolder)> fails;
        juce::String programThen;
    };

    const Case cases[] = {
        { "an unpacked file", [] (const juce::File& item, const juce::File&) { return item.getFileName() == "notes.txt"; },
          "old program" },
        { "the install folder after the renames", [] (const juce::File& item, const juce::File& folder) { return item == folder; },
          "new program" },
        { "the old installation's folder after the renames",
          [] (const juce::File& item, const juce::File&) { return item.getFileName().startsWith (".quillmere-update-old"); },
          "new program" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Installation installation;
        juce::String programThen;
        {
            StagedInstall staged ({ installation.folder });
            staged.syncToDisk = [&] (const juce::File& item)
            {
                if (! c.fails (item, installation.folder))
                    return true;

                programThen = installation.program();
                return false;
            };

            const auto extracted = staged.extract (installation.archive());
            EXPECT_TRUE (extracted.failed() || staged.moveIn().failed());
        }

        EXPECT_EQ (programThen, c.programThen);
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
