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

std::string_view LastComponent(std::string_view path) {
    const auto components = PathComponents(path);
    return components.empty() ? std::string_view() : components.back();
}

}  // namespace

bool AppDelegate::StartedFromRemovableVolume() const {
    const std::string bundle = platform_.files.BundlePath();
    const auto roots = platform_.files.RemovableVolumeRoots();
    return std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return LiesBelow(bundle, root); });
}

// The drive's volumes must be free to be released while the application runs, so a copy started from a
// volume hands over to a local copy and ends.
void AppDelegate::RelaunchFromLocalCopy() {
    const std::string bundle = platform_.files.BundlePath();
    const std::string destination =
        platform_.files.LocalApplicationsFolder() + "/" + std::string(LastComponent(bundle));
    if (!IsAlreadyBooted(destination)) {
        if (CopyApplicationFile(bundle, destination)) {
            ExecuteTempApp(destination);
        } else {
            // Launching a missing or half-copied bundle would fail unseen: say what could not be copied.
            ShowNotice(FormatText(Text("IDS_ERR_RELAUNCH_COPY"), {bundle, destination}));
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

void AppDelegate::ExecuteTempApp(const std::string& path) {
    platform_.files.LaunchApplication(path);
}
