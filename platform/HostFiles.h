// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The files and programs of the computer that start-up needs to move the application off a removable
// volume. An application bundle is the folder that holds bin/<executable>, its resources and the bundle
// marker (build::kBundleMarker) that tells it from any other folder.
class HostFiles {
public:
    virtual ~HostFiles() = default;

    // Absolute path of the running executable.
    virtual std::string ExecutablePath() const = 0;
    // Absolute path of the running application's bundle; empty when the executable does not lie in the bin/
    // folder of a bundle.
    virtual std::string BundlePath() const = 0;
    // Folders under which removable volumes are mounted.
    virtual std::vector<std::string> RemovableVolumeRoots() const = 0;
    // The user's own applications folder.
    virtual std::string LocalApplicationsFolder() const = 0;

    virtual bool Exists(const std::string& path) const = 0;
    // Modification time in nanoseconds since the epoch; none when the path cannot be read.
    virtual std::optional<std::int64_t> ModificationTime(const std::string& path) const = 0;
    virtual bool IsWritable(const std::string& path) const = 0;

    // Removes the path and everything below it. Returns false on failure.
    virtual bool RemoveAll(const std::string& path) = 0;
    // Copies the tree at `source` to `destination`, keeping modification times. Returns false on failure.
    virtual bool CopyTree(const std::string& source, const std::string& destination) = 0;
    // Copies the program's own parts of the bundle at `source` (its executable in bin/ and its resources
    // folder, never the rest of a shared prefix such as /usr) to `destination` on a FAT volume, which holds
    // folders and regular files only: a symbolic link that stays inside the tree is copied as what it leads to, one
    // that leads out of it or back into a folder being copied is left out, as are devices, pipes and sockets.
    // Modification times are kept where the volume takes them. Returns false on failure, or when `destination` exists.
    virtual bool CopyBundleToFatVolume(const std::string& source, const std::string& destination) = 0;
    // The space in bytes that CopyBundleToFatVolume would take of `source` on the volume that holds the folder
    // `volumeFolder`: every file and folder in whole allocation units. None when either cannot be read.
    virtual std::optional<std::uint64_t> BundleSizeOnVolume(const std::string& source,
                                                            const std::string& volumeFolder) const = 0;
    // The space in bytes free to this user on the volume that holds `folder`; none when it cannot be read.
    virtual std::optional<std::uint64_t> FreeSpace(const std::string& folder) const = 0;
    // Makes the path (not what lies below it) writable by its owner.
    virtual void ClearLock(const std::string& path) = 0;

    // Bundles of the applications that are running now.
    virtual std::vector<std::string> RunningApplicationBundles() const = 0;
    // Gives the programs in the bundle's bin/ folder their execute bits, which a copy from a FAT volume
    // lacks. Returns false on failure.
    virtual bool MakeProgramsExecutable(const std::string& bundle) = 0;
    // Starts the application of the bundle, detached from this process. Returns false when it could not
    // be started.
    virtual bool LaunchApplication(const std::string& bundle) = 0;
};

}  // namespace platform
