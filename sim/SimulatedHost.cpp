#include "sim/SimulatedHost.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "device/DeviceRecords.h"
#include "sim/SimBus.h"
#include "sim/SimStore.h"
#include "sim/SysfsTree.h"

namespace sim {
namespace {

namespace fs = std::filesystem;
using platform::DiskResult;

// The drives hang on this bus of the simulated computer, one port each in attach order.
constexpr int kUsbBus = 2;
// sda is the computer's own disk.
constexpr std::size_t kFirstDriveDiskIndex = 1;
// FAT volume labels are at most 11 characters.
constexpr std::size_t kMaxLabelLength = 11;

// The kernel's disk names: sda ... sdz, sdaa, sdab, ...
std::string DiskName(std::size_t index) {
    std::string letters;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('a' + (n - 1) % 26));
    }
    return "sd" + letters;
}

std::string LowestFreeDiskName(const std::set<std::string>& taken) {
    std::size_t index = kFirstDriveDiskIndex;
    while (taken.contains(DiskName(index))) {
        ++index;
    }
    return DiskName(index);
}

// A field of the mounts file, with the kernel's octal escapes for the characters that would split it.
std::string EscapeMountField(const std::string& field) {
    std::string escaped;
    for (const char c : field) {
        switch (c) {
            case ' ':
                escaped += "\\040";
                break;
            case '\t':
                escaped += "\\011";
                break;
            case '\n':
                escaped += "\\012";
                break;
            case '\\':
                escaped += "\\134";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

bool IsAcceptableLabel(const std::string& label) {
    const auto unacceptable = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '/'; };
    return !label.empty() && label.size() <= kMaxLabelLength && std::none_of(label.begin(), label.end(), unacceptable);
}

DiskResult NoSuchDevice(const std::string& bsdName) {
    return DiskResult::Failure(platform::kDiskErrorNoSuchDevice, "No block device /dev/" + bsdName);
}

void Complain(const std::string& problem) {
    std::cerr << "tovak: " << problem << '\n';
}

bool WriteFile(const fs::path& file, const std::string& text) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    const fs::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            return false;
        }
    }
    fs::rename(temporary, file, error);
    return !error;
}

}  // namespace

SimulatedHost::SimulatedHost(const SimStore& store, SimBus& bus)
    : bus_(bus), directory_(fs::absolute(store.Directory())) {
    bus_.SetWorldObserver([this] { Refresh(); });
    Update(true);
}

SimulatedHost::~SimulatedHost() {
    bus_.SetWorldObserver({});
}

void SimulatedHost::Refresh() {
    Update(false);
}

void SimulatedHost::Update(bool rewrite) {
    auto drives = LookAtDrives();
    NameDisks(drives);
    const bool treeChanged = drives != drives_;
    drives_ = std::move(drives);
    if (treeChanged || rewrite) {
        WriteTree();
    }
    FollowVolumes();
    WriteMounts(rewrite);
}

std::vector<SimulatedHost::DriveView> SimulatedHost::LookAtDrives() {
    std::vector<DriveView> drives;
    const auto serials = bus_.Serials();
    for (std::size_t index = 0; index < serials.size(); ++index) {
        const SimDrive* drive = bus_.Find(serials[index]);
        if (drive == nullptr || !drive->OnBus()) {
            continue;
        }
        const DriveState& state = drive->State();
        const VolumeRecord& record = RecordFor(*drive);
        const auto secureArea = SecureAreaIndex(state.areas);
        DriveView view{state.serial, state.vendorId, state.productId, static_cast<int>(index) + 1, {}};
        for (std::size_t area = 0; area < state.areas.size(); ++area) {
            const bool medium = area != secureArea || state.securityState == tovak::kStateUnlocked;
            view.disks.push_back({"", medium, medium && record.labels[area].has_value()});
        }
        drives.push_back(std::move(view));
    }
    return drives;
}

// The record is read once a run; a layout other than the one the volumes were made for means that the
// drive's areas were rewritten, and their old volumes are gone.
const VolumeRecord& SimulatedHost::RecordFor(const SimDrive& drive) {
    const DriveState& state = drive.State();
    auto found = records_.find(state.serial);
    if (found == records_.end()) {
        VolumeRecord record = DeliveredVolumes(state.areas);
        std::ifstream in(RecordFile(state.serial));
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            std::string error;
            if (!ParseVolumeRecord(text.str(), record, error)) {
                Complain(RecordFile(state.serial).string() + ": " + error);
                record = DeliveredVolumes(state.areas);
            }
        }
        found = records_.emplace(state.serial, std::move(record)).first;
        SaveRecord(state.serial);
    }
    if (found->second.layout != state.areas) {
        for (std::size_t area = 0; area < found->second.labels.size(); ++area) {
            if (found->second.labels[area]) {
                std::error_code error;
                fs::remove_all(MountPoint({state.serial, area}), error);
            }
        }
        ForgetVolumesOf(state.serial);
        found->second = VolumesOfNewLayout(state.areas);
        SaveRecord(state.serial);
    }
    return found->second;
}

// A drive that stays on the bus keeps its names; one that arrives takes the lowest free ones.
void SimulatedHost::NameDisks(std::vector<DriveView>& drives) {
    std::set<std::string> taken;
    for (auto& drive : drives) {
        const auto before = std::find_if(
            drives_.begin(), drives_.end(), [&drive](const DriveView& old) { return old.serial == drive.serial; });
        if (before == drives_.end() || before->disks.size() != drive.disks.size()) {
            continue;
        }
        for (std::size_t area = 0; area < drive.disks.size(); ++area) {
            drive.disks[area].kernelName = before->disks[area].kernelName;
            taken.insert(drive.disks[area].kernelName);
        }
    }
    for (auto& drive : drives) {
        for (auto& disk : drive.disks) {
            if (disk.kernelName.empty()) {
                disk.kernelName = LowestFreeDiskName(taken);
                taken.insert(disk.kernelName);
            }
        }
    }
}

// Volumes that went away lose their mount; volumes that appeared are mounted, in drive and area order.
void SimulatedHost::FollowVolumes() {
    std::set<VolumeKey> present;
    for (const auto& drive : drives_) {
        for (std::size_t area = 0; area < drive.disks.size(); ++area) {
            if (drive.disks[area].hasPartition) {
                present.insert({drive.serial, area});
            }
        }
    }
    std::erase_if(mounted_, [&present](const VolumeKey& volume) { return !present.contains(volume); });
    std::erase_if(busy_, [&present](const VolumeKey& volume) { return !present.contains(volume); });
    for (const auto& drive : drives_) {
        for (std::size_t area = 0; area < drive.disks.size(); ++area) {
            const VolumeKey volume{drive.serial, area};
            if (present.contains(volume) && !present_.contains(volume)) {
                std::error_code error;
                fs::create_directories(MountPoint(volume), error);
                if (error) {
                    Complain("cannot create " + MountPoint(volume).string() + ": " + error.message());
                }
                mounted_.push_back(volume);
            }
        }
    }
    present_ = std::move(present);
}

void SimulatedHost::ForgetVolumesOf(const std::string& serial) {
    const auto ofDrive = [&serial](const VolumeKey& volume) { return volume.serial == serial; };
    std::erase_if(mounted_, ofDrive);
    std::erase_if(present_, ofDrive);
    std::erase_if(busy_, ofDrive);
}

bool SimulatedHost::IsMounted(const VolumeKey& volume) const {
    return std::find(mounted_.begin(), mounted_.end(), volume) != mounted_.end();
}

bool SimulatedHost::SetBusy(const std::string& bsdName, bool busy) {
    const auto located = Locate(bsdName);
    if (!located || !located->isPartition || !IsMounted({located->drive->serial, located->area})) {
        return false;
    }
    const VolumeKey volume{located->drive->serial, located->area};
    if (busy) {
        busy_.insert(volume);
    } else {
        busy_.erase(volume);
    }
    return true;
}

DiskResult SimulatedHost::Unmount(const std::string& bsdName) {
    const auto located = Locate(bsdName);
    if (!located) {
        return NoSuchDevice(bsdName);
    }
    const VolumeKey volume{located->drive->serial, located->area};
    if (!located->isPartition || !IsMounted(volume)) {
        return DiskResult::Failure(kDiskErrorNotMounted, "Device /dev/" + bsdName + " is not mounted");
    }
    return ReleaseVolume(volume, bsdName);
}

DiskResult SimulatedHost::Eject(const std::string& bsdName) {
    const auto located = Locate(bsdName);
    if (!located) {
        return NoSuchDevice(bsdName);
    }
    const VolumeKey volume{located->drive->serial, located->area};
    return IsMounted(volume) ? ReleaseVolume(volume, PartitionOf(volume)) : DiskResult::Success();
}

DiskResult SimulatedHost::EraseToolDisk(const std::string& bsdName, const std::string& label) {
    const auto located = Locate(bsdName);
    if (!located) {
        return NoSuchDevice(bsdName);
    }
    const DiskView& disk = located->drive->disks[located->area];
    if (!disk.hasMedium) {
        return DiskResult::Failure(kDiskErrorFailed, "Error formatting /dev/" + disk.kernelName + ": No medium found");
    }
    if (!IsAcceptableLabel(label)) {
        return DiskResult::Failure(kDiskErrorFailed, "Error formatting /dev/" + disk.kernelName + ": bad label");
    }
    const VolumeKey volume{located->drive->serial, located->area};
    if (IsMounted(volume)) {
        const DiskResult released = ReleaseVolume(volume, PartitionOf(volume));
        if (!released.Succeeded()) {
            return released;
        }
    }
    records_[volume.serial].labels[volume.area] = label;
    SaveRecord(volume.serial);
    std::error_code error;
    fs::remove_all(MountPoint(volume), error);
    // The fresh volume appears, and is mounted, as a new one.
    present_.erase(volume);
    Refresh();
    return DiskResult::Success();
}

DiskResult SimulatedHost::ReleaseVolume(const VolumeKey& volume, const std::string& partition) {
    if (busy_.contains(volume)) {
        return DiskResult::Failure(kDiskErrorBusy, "Error unmounting /dev/" + partition + ": target is busy");
    }
    std::erase(mounted_, volume);
    WriteMounts(false);
    return DiskResult::Success();
}

std::optional<SimulatedHost::Located> SimulatedHost::Locate(const std::string& bsdName) const {
    for (const auto& drive : drives_) {
        for (std::size_t area = 0; area < drive.disks.size(); ++area) {
            const DiskView& disk = drive.disks[area];
            if (disk.kernelName == bsdName) {
                return Located{&drive, area, false};
            }
            if (disk.hasPartition && SysfsTree::PartitionName(disk.kernelName, 1) == bsdName) {
                return Located{&drive, area, true};
            }
        }
    }
    return std::nullopt;
}

// DIR/volumes/<serial> <label>; a label that an earlier area of the drive has too gets the area number after.
std::filesystem::path SimulatedHost::MountPoint(const VolumeKey& volume) const {
    const auto& labels = records_.at(volume.serial).labels;
    const auto begin = labels.begin();
    const auto self = begin + static_cast<std::ptrdiff_t>(volume.area);
    std::string name = volume.serial + " " + self->value_or("");
    if (std::find(begin, self, *self) != self) {
        name += ' ';
        name += std::to_string(volume.area + 1);
    }
    return VolumesFolder() / name;
}

std::string SimulatedHost::PartitionOf(const VolumeKey& volume) const {
    const auto drive = std::find_if(
        drives_.begin(), drives_.end(), [&volume](const DriveView& view) { return view.serial == volume.serial; });
    return SysfsTree::PartitionName(drive->disks[volume.area].kernelName, 1);
}

std::filesystem::path SimulatedHost::RecordFile(const std::string& serial) const {
    return directory_ / "host" / (serial + ".volumes");
}

void SimulatedHost::SaveRecord(const std::string& serial) const {
    if (!WriteFile(RecordFile(serial), FormatVolumeRecord(records_.at(serial)))) {
        Complain("cannot write " + RecordFile(serial).string());
    }
}

void SimulatedHost::WriteTree() const {
    std::error_code error;
    fs::remove_all(SysfsRoot(), error);
    SysfsTree tree(SysfsRoot());
    for (const auto& drive : drives_) {
        const auto usb = tree.AddUsbDevice(kUsbBus, drive.port, drive.vendorId, drive.productId, drive.serial);
        for (std::size_t area = 0; area < drive.disks.size(); ++area) {
            const DiskView& disk = drive.disks[area];
            tree.AddUsbDisk(
                usb,
                static_cast<int>(area),
                {disk.kernelName, kScsiVendor, kScsiModelPrefix + std::to_string(area + 1), disk.hasPartition ? 1 : 0});
        }
    }
    if (tree.Failure()) {
        Complain(*tree.Failure());
    }
}

std::string SimulatedHost::MountsText() const {
    std::string text;
    for (const auto& volume : mounted_) {
        text += "/dev/" + PartitionOf(volume) + " " + EscapeMountField(MountPoint(volume).string()) + " vfat rw 0 0\n";
    }
    return text;
}

void SimulatedHost::WriteMounts(bool rewrite) {
    std::string text = MountsText();
    if (!rewrite && text == writtenMounts_) {
        return;
    }
    if (!WriteFile(MountsFile(), text)) {
        Complain("cannot write " + MountsFile().string());
    }
    writtenMounts_ = std::move(text);
}

}  // namespace sim
