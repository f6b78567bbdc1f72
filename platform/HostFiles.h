#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The files and programs of the computer that start-up needs to move the application off a removable
// volume. An application bundle is the folder that holds bin/<executable> and its resources.
class HostFiles {
public:
    virtual ~HostFiles() = default;

    // Absolute path of the running application's bundle.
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
    // Makes the path (not what lies below it) writable by its owner.
    virtual void ClearLock(const std::string& path) = 0;

    // Bundles of the applications that are running now.
    virtual std::vector<std::string> RunningApplicationBundles() const = 0;
    // Starts the application of the bundle, detached from this process.
    virtual void LaunchApplication(const std::string& bundle) = 0;
};

}  // namespace platform
