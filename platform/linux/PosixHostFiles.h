// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "BuildConstants.h"
#include "platform/HostFiles.h"

namespace platform {

// Files and programs of a Linux computer. Every location is a constructor argument so that tests can
// point it at fixture folders.
class PosixHostFiles : public HostFiles {
public:
    struct Locations {
        std::string executable;                           // the running executable; empty: bin/<name> in `bundle`
        std::string bundle;                               // the folder above the executable's bin/ folder, or empty
        std::vector<std::string> volumeRoots;             // where removable volumes are mounted
        std::string applicationsFolder;                   // the user's own applications folder
        std::string procRoot = "/proc";                   // running processes
        std::string executableName = "tovak";             // bin/<name> inside a bundle
        std::string bundleMarker = build::kBundleMarker;  // relative to the bundle
        std::vector<std::string> launchArguments;         // what a launched copy is started with, after argv[0]
    };

    explicit PosixHostFiles(Locations locations);
    // The locations of this computer for the running executable.
    static Locations ForThisProcess();
    // The locations of this computer for an executable at this absolute path.
    static Locations ForExecutable(const std::string& executable);
    // The program that runs in a process whose image is `image`, started as `invocation` (its argv[0]).
    static std::string RunningExecutable(const std::string& image, const std::string& invocation);

    std::string ExecutablePath() const override;
    // The bundle only when it carries the marker and the executable lies in its bin/ folder.
    std::string BundlePath() const override;
    std::vector<std::string> RemovableVolumeRoots() const override { return locations_.volumeRoots; }
    std::string LocalApplicationsFolder() const override { return locations_.applicationsFolder; }
    bool Exists(const std::string& path) const override;
    std::optional<std::int64_t> ModificationTime(const std::string& path) const override;
    bool IsWritable(const std::string& path) const override;
    bool RemoveAll(const std::string& path) override;
    bool CopyTree(const std::string& source, const std::string& destination) override;
    bool CopyBundleToFatVolume(const std::string& source, const std::string& destination) override;
    std::optional<std::uint64_t> BundleSizeOnVolume(const std::string& source,
                                                    const std::string& volumeFolder) const override;
    std::optional<std::uint64_t> FreeSpace(const std::string& folder) const override;
    // The volume's allocation unit (on FAT, the cluster) of the volume that holds `folder`.
    std::optional<std::uint64_t> AllocationUnit(const std::string& folder) const;
    void ClearLock(const std::string& path) override;
    std::vector<std::string> RunningApplicationBundles() const override;
    bool MakeProgramsExecutable(const std::string& bundle) override;
    bool LaunchApplication(const std::string& bundle) override;

private:
    // The bundle's own files and folders, relative to it.
    std::vector<std::filesystem::path> BundleParts() const;

    Locations locations_;
};

}  // namespace platform
