// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "app/AppDelegate.h"
#include "app/TextFormat.h"

namespace {

std::vector<std::string_view> PathComponents(std::string_view path) {
    std::vector<std::string_view> components;
    while (!path.empty()) {
        const auto start = path.find_first_not_of('/');
        if (start == std::string_view::npos) {
            break;
        }
        path.remove_prefix(start);
        const auto end = std::min(path.find('/'), path.size());
        components.push_back(path.substr(0, end));
        path.remove_prefix(end);
    }
    return components;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// True when `path` lies below `root`, whole components compared without regard to case.
bool LiesBelow(std::string_view path, std::string_view root) {
    const auto pathComponents = PathComponents(path);
    const auto rootComponents = PathComponents(root);
    if (path.empty() || path.front() != '/' || pathComponents.size() <= rootComponents.size()) {
        return false;
    }
    return std::equal(rootComponents.begin(), rootComponents.end(), pathComponents.begin(), EqualIgnoringCase);
}

// True when `inner` is `outer` itself or lies below it, whole components compared.
bool IsAtOrBelow(std::string_view inner, std::string_view outer) {
    const auto innerComponents = PathComponents(inner);
    const auto outerComponents = PathComponents(outer);
    return innerComponents.size() >= outerComponents.size() &&
           std::equal(outerComponents.begin(), outerComponents.end(), innerComponents.begin());
}

std::string_view LastComponent(std::string_view path) {
    const auto components = PathComponents(path);
    return components.empty() ? std::string_view() : components.back();
}

}  // namespace

// The executable decides, not the bundle: a program on a volume that lies in no bundle must not run from
// there either.
bool AppDelegate::StartedFromRemovableVolume() const {
    const std::string executable = platform_.files.ExecutablePath();
    const auto roots = platform_.files.RemovableVolumeRoots();
    return std::any_of(
        roots.begin(), roots.end(), [&](const std::string& root) { return LiesBelow(executable, root); });
}

// Only the program's own bundle is ever copied, and never a whole volume: not a mount point, nor a folder
// that holds one. An unreadable mount table leaves that unknown, so nothing is copied then either.
bool AppDelegate::IsCopyableBundle(const std::string& bundle) const {
    if (bundle.empty()) {
        return false;
    }
    const auto mounted = platform_.mounts.MountedFileSystems();
    return mounted && std::none_of(mounted->begin(), mounted->end(), [&](const platform::MountedFileSystem& entry) {
               return IsAtOrBelow(entry.mountPoint, bundle);
           });
}

// The drive's volumes must be free to be released while the application runs, so a copy started from a
// volume hands over to a local copy and ends.
void AppDelegate::RelaunchFromLocalCopy() {
    const std::string bundle = platform_.files.BundlePath();
    if (!IsCopyableBundle(bundle)) {
        ShowFailure(FormatText(Text("IDS_ERR_RELAUNCH_NOT_BUNDLE"), {platform_.files.ExecutablePath()}));
        TerminateApplication();
        return;
    }
    const std::string destination =
        platform_.files.LocalApplicationsFolder() + "/" + std::string(LastComponent(bundle));
    if (!IsAlreadyBooted(destination)) {
        if (!CopyApplicationFile(bundle, destination)) {
            // Launching a missing or half-copied bundle would fail unseen: say what could not be copied.
            ShowFailure(FormatText(Text("IDS_ERR_RELAUNCH_COPY"), {bundle, destination}));
        } else if (!ExecuteTempApp(destination)) {
            ShowFailure(FormatText(Text("IDS_ERR_RELAUNCH_LAUNCH"), {destination}));
        }
    }
    TerminateApplication();
}

bool AppDelegate::CopyApplicationFile(const std::string& source, const std::string& destination) {
    bool copyNeeded = true;
    if (platform_.files.Exists(destination)) {
        const auto sourceTime = platform_.files.ModificationTime(source);
        if (sourceTime && sourceTime == platform_.files.ModificationTime(destination)) {
            copyNeeded = false;
        }
        if (!platform_.files.IsWritable(destination)) {
            ReleaseLock(destination);
        }
        if (copyNeeded) {
            platform_.files.RemoveAll(destination);
        }
    }
    return !copyNeeded || platform_.files.CopyTree(source, destination);
}

void AppDelegate::ReleaseLock(const std::string& path) {
    platform_.files.ClearLock(path);
}

bool AppDelegate::IsAlreadyBooted(const std::string& path) const {
    const auto running = platform_.files.RunningApplicationBundles();
    return std::find(running.begin(), running.end(), path) != running.end();
}

// A copy made from a FAT volume has lost its execute bits; they are given back before the launch.
bool AppDelegate::ExecuteTempApp(const std::string& path) {
    return platform_.files.MakeProgramsExecutable(path) && platform_.files.LaunchApplication(path);
}
