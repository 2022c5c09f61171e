#pragma once

#include "updates/InstallLocation.h"
#include "updates/NameSwap.h"

#include <functional>
#include <vector>

/** Installs an update archive so that the install folder holds a whole program at every
    instant, the old version or the new one, even when the installation is cut short
    by a crash, a kill or a power cut.

    The archive is first extracted into a work folder inside the install folder. Before
    the first name changes, a plan on disk lists the entries that the archive brings, each
    with the inode of its new version (renames keep it; all of it is in one folder). Each entry then takes its
    place by swapping names with the installed one in a single step, the entry that holds
    the executable last: while the executable is the old one, every entry can be put
    back, and once it is the new one, all of the new version is in place. (Where the file
    system can't swap names, a file is replaced by one rename once a hard link, or a copy
    where the volume has none, keeps the old one; a folder is moved aside, then the new one
    moved in.)

    The next start of either version calls recoverInterrupted(): an installation whose
    entries are all the new ones is finished, any other is rolled back, and the work
    folder goes. One process at a time works on the folder: another program started
    from it meanwhile leaves a running installation to the process that runs it. */
class StagedInstall
{
public:
    explicit StagedInstall (InstallLocation location);
    ~StagedInstall();

    /** Finishes or rolls back an installation into this location that was cut short, and
        removes what it left. Ok when there was none, or while another process works on the
        folder; fails, keeping the plan for the next start, when an old entry could not be put back. */
    juce::Result recoverInterrupted();

    /** Checks every entry and extracts the archive into the work folder, giving entries
        marked owner-executable their execute permissions; then syncs every file and folder
        extracted to disk. Stops between entries, successfully, once shouldStop says so. */
    juce::Result extract (const juce::MemoryBlock& archive, std::function<bool()> shouldStop = {});

    /** The executable that the staged version would start from. */
    juce::File stagedExecutable() const;

    /** Writes the plan, puts the staged entries in place of the installed ones and syncs the
        folders they were renamed in; on failure puts the old ones back. */
    juce::Result moveIn();

    /** Puts the entries that moveIn replaced back. Fails, naming the folder that keeps
        the old installation, when any of them could not be put back. */
    juce::Result rollBack();

    /** True until the first name changes, and again once all is put back. */
    bool isOldVersionInPlace() const { return ! namesChanging; }

    /** The new installation is in place for good: the old one goes with this object. */
    void confirm() { confirmed = true; }

    /** Writes what the system still holds of a file or a folder to the disk; false when
        that fails. The system's own sync unless a test puts another in. */
    std::function<bool (const juce::File&)> syncToDisk = syncNow;

    /** Swaps two names in one step. The system's own unless a test puts another in. */
    std::function<NameSwap::Outcome (const juce::File&, const juce::File&)> swapNames = NameSwap::swap;

    /** Gives a file a second name. The system's own unless a test puts another in. */
    std::function<bool (const juce::File& existing, const juce::File& newName)> addHardLink = hardLinkNow;

    /** Called before each rename and removal of the installation with what it is about to
        do, so that a test can stop the process at any of them. */
    std::function<void (const juce::String& step)> beforeStep;

    static bool syncNow (const juce::File& fileOrFolder);
    static bool hardLinkNow (const juce::File& existing, const juce::File& newName);

    static inline const juce::String notValidMessage = "The downloaded file was not a valid Quillmere file.";

    /** The work folder's name in the install folder. */
    static inline const juce::String workFolderName = ".quillmere-update";

private:
    struct PlannedEntry
    {
        juce::String name;
        juce::uint64 inode = 0; // of the new version
    };

    /** The entry's inode; 0 when nothing has the name. */
    static juce::uint64 inodeOf (const juce::File& entry);

    juce::Result checkEntries (const juce::ZipFile& zip) const;
    juce::Result setExecutePermissions (const juce::ZipFile& zip) const;
    juce::Result syncStaged() const;
    std::vector<PlannedEntry> planEntries() const;
    bool writePlan();
    bool readPlan();
    bool keepOldFile (const juce::File& file, const juce::File& kept) const;
    bool putInPlace (const PlannedEntry& entry);
    bool putBack (const PlannedEntry& entry);
    bool putAllBack();
    bool isAllNew() const;
    bool planFitsFolder() const;
    void removeWork();
    void step (const juce::String& what) const;
    bool holdFolder();
    juce::Result withRollBack (const juce::Result& failure);
    juce::Result couldNotChange (const juce::String& reason = {}) const;

    juce::File installed (const PlannedEntry& entry) const { return location.folder.getChildFile (entry.name); }
    juce::File incoming (const PlannedEntry& entry) const { return staging.getChildFile (entry.name); }
    juce::File setAside (const PlannedEntry& entry) const { return aside.getChildFile (entry.name); }

    InstallLocation location;
    juce::File work, staging, aside, planFile;
    std::vector<PlannedEntry> plan;
    bool namesChanging = false; // from the plan on, until all is back or confirmed
    int folderLock = -1;
    bool holding = false; // no other process works on the folder until this object goes
    bool confirmed = false;

    JUCE_DECLARE_NON_COPYABLE (StagedInstall)
};
