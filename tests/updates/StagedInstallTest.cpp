#include "updates/StagedInstall.h"
#include "UpdateTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstring>
#include <linux/capability.h>
#include <map>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
struct Installation
{
    Installation()
    {
        folder.deleteRecursively();
        testing_support::writeFixture (folder.getChildFile ("Quillmere"), "old program");
        testing_support::writeFixture (folder.getChildFile ("notes.txt"), "old notes");
    }

    juce::MemoryBlock archive() const
    {
        return update_tests::makeZip ({ { "Quillmere", "new program", 0100755 },
                                        { "notes.txt", "new notes", 0100644 } });
    }

    juce::String program() const { return folder.getChildFile ("Quillmere").loadFileAsString(); }

    /** What the installer left in the install folder. */
    juce::Array<juce::File> leftOvers() const
    {
        return folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".quillmere-update*");
    }

    juce::File work() const { return folder.getChildFile (StagedInstall::workFolderName); }

    juce::File folder = testing_support::testHome().getChildFile ("Programs/Quillmere");
};

juce::String sorted (juce::StringArray paths)
{
    paths.sort (false);
    return paths.joinIntoString ("\n");
}

/** What the file system did in some folders, in the order it did it: entries made, removed,
    or renamed into or out of a folder. */
class FolderEvents
{
public:
    explicit FolderEvents (std::initializer_list<juce::File> folders) : fd (::inotify_init1 (IN_CLOEXEC | IN_NONBLOCK))
    {
        for (auto& folder : folders)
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

        // Unconfirmed, the next start decides what stays.
        EXPECT_EQ (installation.program(), "new program");
        EXPECT_EQ (installation.leftOvers().size(), confirmed ? 0 : 1) << confirmed;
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
    EXPECT_TRUE (installation.leftOvers().isEmpty());
}

TEST (StagedInstall, AFailedRollBackKeepsTheOldInstallationSaysWhereAndTheNextStartPutsItBack)
{
    Installation installation;
    juce::String message;
    {
        StagedInstall staged ({ installation.folder });
        ASSERT_TRUE (staged.extract (installation.archive()).wasOk());
        ASSERT_TRUE (staged.moveIn().wasOk());

        // The program goes back, the notes can't.
        staged.swapNames = [] (const juce::File& a, const juce::File& b)
        {
            return a.getFileName() == "notes.txt" ? NameSwap::Outcome::failed : NameSwap::swap (a, b);
        };
        auto back = staged.rollBack();
        EXPECT_TRUE (back.failed());
        message = back.getErrorMessage();
    }

    EXPECT_TRUE (message.contains (installation.work().getFullPathName())) << message;
    EXPECT_EQ (installation.program(), "old program");
    EXPECT_EQ (installation.work().getChildFile ("staged/notes.txt").loadFileAsString(), "old notes");

    ASSERT_TRUE (StagedInstall ({ installation.folder }).recoverInterrupted().wasOk());
    EXPECT_EQ (installation.program(), "old program");
    EXPECT_EQ (installation.folder.getChildFile ("notes.txt").loadFileAsString(), "old notes");
    EXPECT_TRUE (installation.leftOvers().isEmpty());
}

// Another program started from the same folder meanwhile (another user's, or another
// instance) neither puts back nor removes what a running installation moved; another
// update there is refused until the first has ended.
TEST (StagedInstall, AnotherStartOrUpdateDuringAnInstallationLeavesItAlone)
{
    struct Case { const char* name; bool duringRenames; bool update; };
    const Case cases[] = {
        { "a start while the archive is unpacked", false, false },
        { "a start between the renames", true, false },
        { "an update while the archive is unpacked", false, true },
        { "an update between the renames", true, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Installation installation;
        juce::String otherSaid = "did not run";
        {
            StagedInstall staged ({ installation.folder });
            const auto other = [&]
            {
                if (otherSaid != "did not run")
                    return;

                StagedInstall another ({ installation.folder });
                otherSaid = (c.update ? another.extract (installation.archive()) : another.recoverInterrupted()).getErrorMessage();
            };

            staged.beforeStep = [&] (const juce::String& step)
            {
                if (c.duringRenames && step == "put Quillmere in place")
                    other();
            };

            auto installed = staged.extract (installation.archive(), [&]
            {
                if (! c.duringRenames)
                    other();

                return false;
            });

            if (installed.wasOk())
                installed = staged.moveIn();

            EXPECT_TRUE (installed.wasOk()) << installed.getErrorMessage();
            staged.confirm();
        }

        EXPECT_EQ (otherSaid, c.update ? "Couldn't install the update: another Quillmere is changing "
                                             + installation.folder.getFullPathName() + "."
                                       : juce::String());
        EXPECT_EQ (installation.program(), "new program");
        EXPECT_EQ (installation.folder.getChildFile ("notes.txt").loadFileAsString(), "new notes");
        EXPECT_TRUE (installation.leftOvers().isEmpty());
    }
}

// A read-only install folder (a read-only volume, a folder only an administrator may change)
// is named, with the system's reason.
TEST (StagedInstall, AnInstallFolderThatTakesNoNewEntriesIsSaidToBeUnchangeable)
{
    Installation installation;
    const auto folder = installation.folder.getFullPathName();
    const auto said = testing_support::testHome().getChildFile ("said.txt");

    // In a child process that has given up root's right to override the folder's mode, if it had it.
    ASSERT_EQ (::chmod (folder.toRawUTF8(), 0555), 0);
    const auto ended = testing_support::inChildProcess ([&]
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> rights {};

        if (::syscall (SYS_capget, &header, rights.data()) == 0)
        {
            rights[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            ::syscall (SYS_capset, &header, rights.data());
        }

        StagedInstall staged ({ installation.folder });
        return said.replaceWithText (staged.extract (installation.archive()).getErrorMessage());
    });
    ::chmod (folder.toRawUTF8(), 0755);

    EXPECT_EQ (ended, "");
    EXPECT_EQ (said.loadFileAsString(), "Couldn't install the update: " + folder + " could not be changed (" + juce::String (std::strerror (EACCES)) + ").");
    EXPECT_EQ (installation.program(), "old program");
    EXPECT_TRUE (installation.leftOvers().isEmpty());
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

    // What happens in the install folder and the work folder from the plan on, with each
    // sync in its place.
    std::unique_ptr<FolderEvents> events;
    juce::StringArray happened;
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
        const auto staging = installation.work().getChildFile ("staged");
        juce::StringArray unpacked { staging.getFullPathName() };

        for (auto& item : staging.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            unpacked.add (item.getFullPathName());

        EXPECT_EQ (sorted (synced), sorted (unpacked));

        // Then the plan, the renames, and the folders the old and the new entries were moved in and out of.
        events = std::make_unique<FolderEvents> (std::initializer_list<juce::File> { installation.folder, installation.work() });
        ASSERT_TRUE (staged.moveIn().wasOk());
        staged.confirm();
    }

    events->readInto (happened);
    const auto log = "\n" + happened.joinIntoString ("\n");
    const auto at = [&] (const char* line) { return happened.indexOf (line); };

    juce::StringArray renames;

    for (auto& line : happened)
        if (line.startsWith ("moved ") && ! line.contains ("plan"))
            renames.add (line);

    ASSERT_EQ (sorted (renames), sorted ({ "moved in Quillmere", "moved in data", "moved in lib", "moved out Quillmere" })) << log;

    // The plan is whole on disk before the first name changes.
    const auto firstRename = happened.indexOf (renames[0]);
    EXPECT_LT (at ("synced plan.draft"), at ("moved in plan")) << log;
    EXPECT_LT (at ("moved in plan"), at ("synced .quillmere-update")) << log;
    EXPECT_LT (at ("synced .quillmere-update"), firstRename) << log;

    // The renames are on disk before the plan, and then the old entries, go.
    const auto lastRename = happened.indexOf (renames[renames.size() - 1]);

    for (auto sync : { at ("synced the install folder"), at ("synced staged") })
    {
        EXPECT_GT (sync, lastRename) << log;
        EXPECT_LT (sync, at ("removed plan")) << log;
    }

    EXPECT_LT (at ("removed plan"), at ("removed .quillmere-update")) << log;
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
        { "the install folder after the renames",
          [count = 0] (const juce::File& item, const juce::File& folder) mutable { return item == folder && ++count == 1; },
          "new program" },
        { "the plan", [] (const juce::File& item, const juce::File&) { return item.getFileName() == "plan.draft"; },
          "old program" },
        { "the folder the old entries went to, after the renames",
          [count = 0] (const juce::File& item, const juce::File&) mutable { return item.getFileName() == "staged" && ++count == 2; },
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
        EXPECT_TRUE (installation.leftOvers().isEmpty());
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
    EXPECT_TRUE (installation.leftOvers().isEmpty());

    // With room enough, the same archive goes in.
    StagedInstall staged ({ installation.folder });
    ASSERT_TRUE (staged.extract (archive).wasOk());
    EXPECT_EQ (staged.stagedExecutable().getSize(), (juce::int64) big.getNumBytesAsUTF8());
}

namespace
{
using Files = std::map<juce::String, juce::String>;

// The two versions the kill-point table installs over each other; "mine.txt" is the user's own.
const Files oldVersion { { "Quillmere", "old program" }, { "notes.txt", "old notes" }, { "data/readme.txt", "old readme" },
                         { "mine.txt", "mine" } };
const Files newVersion { { "Quillmere", "new program" }, { "notes.txt", "new notes" }, { "data/readme.txt", "new readme" },
                         { "lib/deep/notes", "new lib" }, { "mine.txt", "mine" } };

// Every file below the folder with its content, the installer's own included.
Files filesIn (const juce::File& folder)
{
    Files files;

    for (auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        files[file.getRelativePathFrom (folder)] = file.loadFileAsString();

    return files;
}

std::string describe (const Files& files)
{
    std::string text;

    for (auto& [path, content] : files)
        text += "\n  " + path.toStdString() + ": " + content.toStdString();

    return text;
}

struct KillPoints
{
    bool canSwap;
    bool rolledBack; // the installation ends by putting the old version back, as when the new one can't start
    bool canLink = true; // FAT and exFAT volumes can neither swap names nor make hard links

    // Runs the installation, killed as it is about to take the given step (from 1); each
    // step it was about to take is written to the log first.
    bool install (const juce::File& folder, int killAt, const juce::File& log) const
    {
        StagedInstall staged ({ folder });
        prepare (staged);
        int steps = 0;
        staged.beforeStep = [&] (const juce::String& what)
        {
            log.appendText (what + "\n");

            if (++steps == killAt)
                ::kill (::getpid(), SIGKILL);
        };

        const auto archive = update_tests::makeZip ({ { "Quillmere", "new program", 0100755 }, { "notes.txt", "new notes" },
                                                      { "data/readme.txt", "new readme" }, { "lib/deep/notes", "new lib" } });

        if (staged.extract (archive).failed() || staged.moveIn().failed())
            return false;

        if (rolledBack)
            return staged.rollBack().wasOk();

        staged.confirm();
        return true;
    }

    void prepare (StagedInstall& staged) const
    {
        if (! canSwap)
            staged.swapNames = [] (const juce::File&, const juce::File&) { return NameSwap::Outcome::unsupported; };

        if (! canLink)
            staged.addHardLink = [] (const juce::File&, const juce::File&) { return false; };
    }
};
}

// An installation can be cut short at any instant (a crash, a kill, a power cut). Killed
// before each of its renames and removals, and once it is done, the install folder still
// holds a whole program, and the next start of whichever program it holds makes all of the
// folder that version, leaving nothing of the installer behind.
TEST (StagedInstall, KilledAtEachStepTheNextStartFindsAWholeProgram)
{
    const auto log = testing_support::testHome().getChildFile ("steps.log");

    for (auto points : { KillPoints { true, false }, KillPoints { true, true }, KillPoints { false, false }, KillPoints { false, true },
                         KillPoints { false, false, false }, KillPoints { false, true, false } })
    {
        SCOPED_TRACE (juce::String (points.canSwap ? "names swapped" : "names not swappable") + (points.rolledBack ? ", rolled back" : "")
                      + (points.canLink ? "" : ", no hard links"));

        for (int killAt = 1; killAt < 100; ++killAt)
        {
            Installation installation;
            testing_support::writeFixture (installation.folder.getChildFile ("data/readme.txt"), "old readme");
            testing_support::writeFixture (installation.folder.getChildFile ("mine.txt"), "mine");
            installation.folder.getChildFile ("Quillmere").setExecutePermission (true);
            log.deleteFile();
            const auto canStart = [&] { return ::access (installation.folder.getChildFile ("Quillmere").getFullPathName().toRawUTF8(), X_OK) == 0; };

            const auto ended = testing_support::inChildProcess ([&] { return points.install (installation.folder, killAt, log); });
            juce::StringArray steps;
            steps.addLines (log.loadFileAsString().trimEnd());

            if (ended != "ended by signal 9")
            {
                SCOPED_TRACE ("after the last step, " + steps[steps.size() - 1]);
                EXPECT_EQ (ended, "");
                EXPECT_EQ (filesIn (installation.folder), points.rolledBack ? oldVersion : newVersion)
                    << describe (filesIn (installation.folder));
                EXPECT_TRUE (canStart());
                break;
            }

            SCOPED_TRACE ("killed before " + steps[steps.size() - 1]);

            // At that instant, the program is whole; where names are swapped, no name of the old version is empty.
            const auto program = installation.program();
            ASSERT_TRUE (program == "old program" || program == "new program") << describe (filesIn (installation.folder));

            if (points.canSwap)
                for (auto& [path, content] : oldVersion)
                    EXPECT_TRUE (installation.folder.getChildFile (path).existsAsFile()) << path;

            // The next start.
            StagedInstall start ({ installation.folder });
            points.prepare (start);
            ASSERT_TRUE (start.recoverInterrupted().wasOk());
            EXPECT_EQ (filesIn (installation.folder), program == "new program" ? newVersion : oldVersion)
                << describe (filesIn (installation.folder));
            EXPECT_TRUE (canStart());
        }
    }
}

// A volume that numbers its files anew at each mount (exFAT through FUSE) shows the next
// start other numbers than the plan's, after a power cut or a pulled drive: with nothing
// to tell the old entries from the new, it moves and removes nothing, and says where the
// old ones are.
TEST (StagedInstall, ANextStartThatFindsNoneOfThePlannedNumbersKeepsEverything)
{
    for (bool canSwap : { true, false })
    {
        SCOPED_TRACE (canSwap ? "names swapped" : "names not swappable");
        Installation installation;
        const auto prepare = [canSwap] (StagedInstall& staged)
        {
            if (! canSwap)
                staged.swapNames = [] (const juce::File&, const juce::File&) { return NameSwap::Outcome::unsupported; };
        };

        // Cut short with the notes moved in and the program not.
        ASSERT_EQ (testing_support::inChildProcess ([&]
        {
            StagedInstall staged ({ installation.folder });
            prepare (staged);
            staged.beforeStep = [] (const juce::String& step)
            {
                if (step == "put Quillmere in place")
                    ::kill (::getpid(), SIGKILL);
            };

            return staged.extract (installation.archive()).wasOk() && staged.moveIn().wasOk();
        }), "ended by signal 9");

        const auto plan = installation.work().getChildFile ("plan");
        juce::StringArray renumbered;

        for (auto& line : juce::StringArray::fromLines (plan.loadFileAsString().trimEnd()))
            renumbered.add ("1" + line);

        plan.replaceWithText (renumbered.joinIntoString ("\n") + "\n");
        const auto before = filesIn (installation.folder);

        StagedInstall start ({ installation.folder });
        prepare (start);
        const auto recovered = start.recoverInterrupted();
        EXPECT_TRUE (recovered.getErrorMessage().contains (installation.work().getFullPathName())) << recovered.getErrorMessage();
        EXPECT_EQ (filesIn (installation.folder), before) << describe (filesIn (installation.folder));
    }
}
