#pragma once

#include "updates/InstallLocation.h"

#include <functional>

/** Installs an update archive so that a failure never leaves a half-updated program:
    the archive is first extracted into a staging folder inside the install folder;
    only then are the entries it replaces moved aside and the new ones moved in, and
    on any failure the old ones are put back. The staging folder is removed when the
    object goes; the old installation only once the new one is confirmed in place, or
    once all of it is back where it was. */
class StagedInstall
{
public:
    explicit StagedInstall (InstallLocation location);
    ~StagedInstall();

    /** Checks every entry and extracts the archive into the staging folder, giving
        entries marked owner-executable their execute permissions; then syncs every
        file and folder extracted to disk. */
    juce::Result extract (const juce::MemoryBlock& archive);

    /** The executable that the staged version would start from. */
    juce::File stagedExecutable() const;

    /** Replaces the installed entries with the staged ones and syncs the folders they were
        renamed in; on failure puts the old ones back. */
    juce::Result moveIn();

    /** Puts the entries that moveIn replaced back. Fails, naming the folder that keeps
        the old installation, when any of them could not be put back. */
    juce::Result rollBack();

    /** The new installation is in place for good: the old one goes with this object. */
    void confirm() { confirmed = true; }

    /** Writes what the system still holds of a file or a folder to the disk; false when
        that fails. The system's own sync unless a test puts another in. */
    std::function<bool (const juce::File&)> syncToDisk = syncNow;

    static bool syncNow (const juce::File& fileOrFolder);

    static inline const juce::String notValidMessage = "The downloaded file was not a valid Quillmere file.";

private:
    juce::Result checkEntries (const juce::ZipFile& zip) const;
    juce::Result setExecutePermissions (const juce::ZipFile& zip) const;
    juce::Result syncStaged() const;
    juce::StringArray stagedNames() const;
    juce::Result withRollBack (const juce::Result& failure);

    InstallLocation location;
    juce::File staging, previous;
    juce::StringArray movedAside, movedIn;
    bool confirmed = false;

    JUCE_DECLARE_NON_COPYABLE (StagedInstall)
};
