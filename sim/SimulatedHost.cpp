// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimulatedHost.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "device/DeviceRecords.h"
#include "sim/PrivateFiles.h"
#include "sim/SimBus.h"
#include "sim/SimStore.h"
#include "sim/SysfsTree.h"

namespace sim {
namespace {

namespace fs = std::filesystem;
using platform::DiskResult;

// The drives hang on the simulated bus's bus number, one port each in attach order.
constexpr int kUsbBus = SimBus::kBusNumber;
// sda is the computer's own disk.
constexpr std::size_t kFirstDriveDiskIndex = 1;

// The kernel's disk names: sda ... sdz, sdaa, sdab, ...
std::string DiskName(std::size_t index) {
    std::string letters;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('a' + (n - 1) % 26));
    }
    return "sd" + letters;
}

// An area's disk is as large as the area; the factory layout's one area takes all the drive's sectors.
std::uint64_t AreaSectors(const DriveState& state, std::size_t area) {
    auto entry = state.areas[area];
    const std::uint64_t sectors = tovak::AreaEntryView(entry.data()).SectorCount();
    return sectors == tovak::AreaEntryView::kAllSectors ? state.totalSectors : sectors;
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

// The serial number in the names of a drive's files and folders. One that is not a safe file name (a drive
// attached by a test may have any serial) is replaced by a hash of it, so that no name leads out of DIR.
std::string FileNameOf(const std::string& serial) {
    if (IsValidSerial(serial)) {
        return serial;
    }
    std::uint64_t hash = 0xCBF29CE484222325ull;  // 64-bit FNV-1a
    for (const char c : serial) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "serial-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

DiskResult NoSuchDevice(const std::string& bsdName) {
    return DiskResult::Failure(platform::kDiskErrorNoSuchDevice, "No block device /dev/" + bsdName);
}

// Names as the usual tools give them: cryptsetup's luks-<device>, LVM's <group>-<volume>.
std::string HolderMapName(HolderKind kind, const std::string& partition) {
    switch (kind) {
        case HolderKind::kEncryptedContainer:
            return "luks-" + partition;
        case HolderKind::kLogicalVolume:
            return "vg_" + partition + "-data";
        case HolderKind::kPlainMapping:
            break;
    }
    return "plain-" + partition;
}

// The kernel's dm/uuid, whose prefix tells the disk service what the device is.
std::string HolderUuid(HolderKind kind, const std::string& mapName) {
    switch (kind) {
        case HolderKind::kEncryptedContainer:
            return "CRYPT-LUKS2-00000000000000000000000000000000-" + mapName;
        case HolderKind::kLogicalVolume:
            return "LVM-" + mapName;
        case HolderKind::kPlainMapping:
            break;
    }
    return "";
}

void Complain(const std::string& problem) {
    std::cerr << "tovak: " << problem << '\n';
}

bool FileHolds(const fs::path& file, const std::string& text) {
    std::string held;
    std::string error;
    return ReadPrivateFile(file, held, error) && held == text;
}

// Replaces the file of `folder` as a whole, so that a reader never sees half of it; a file that already holds
// the text is left alone, as it is on most starts. A link in the file's place is replaced, not followed; one
// among the folders on the way is refused.
bool WriteFile(const fs::path& folder, const fs::path& file, const std::string& text) {
    if (FileHolds(file, text)) {
        return true;
    }
    if (!IsLinkFree(folder, file.parent_path())) {
        return false;
    }
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    const fs::path temporary = file.string() + ".new";
    std::string failure;
    if (!WritePrivateFile(temporary, text, false, failure)) {
        return false;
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
    const std::size_t holdersBefore = holders_.size();
    FollowVolumes();
    if (treeChanged || rewrite || holders_.size() != holdersBefore) {
        WriteTree();
    }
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
            view.disks.push_back(
                {"", medium, medium && record.labels[area].has_value(), medium ? AreaSectors(state, area) : 0});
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
        std::string text;
        std::string error;
        if (IsLinkFree(directory_, RecordFile(state.serial)) &&
            ReadPrivateFile(RecordFile(state.serial), text, error)) {
            if (!ParseVolumeRecord(text, record, error)) {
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
                RemoveMountPoint({state.serial, area});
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
    std::erase_if(holders_, [&present](const Holder& holder) { return !present.contains(holder.volume); });
    for (const auto& drive : drives_) {
        for (std::size_t area = 0; area < drive.disks.size(); ++area) {
            const VolumeKey volume{drive.serial, area};
            if (present.contains(volume) && !present_.contains(volume)) {
                MakeMountPoint(MountPoint(volume));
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
    std::erase_if(holders_, [&serial](const Holder& holder) { return holder.volume.serial == serial; });
}

bool SimulatedHost::IsMounted(const VolumeKey& volume) const {
    return std::find(mounted_.begin(), mounted_.end(), volume) != mounted_.end();
}

bool SimulatedHost::SetBusy(const std::string& bsdName, bool busy) {
    if (Holder* holder = FindHolder(bsdName)) {
        holder->busy = busy;
        return true;
    }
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

DiskResult SimulatedHost::Mount(const std::string& bsdName) {
    const auto located = Locate(bsdName);
    if (!located) {
        return NoSuchDevice(bsdName);
    }
    const VolumeKey volume{located->drive->serial, located->area};
    if (!located->isPartition) {
        return DiskResult::Failure(kDiskErrorFailed, "Object is not a mountable filesystem");
    }
    if (IsMounted(volume)) {
        return DiskResult::Failure(
            kDiskErrorAlreadyMounted,
            "Device /dev/" + bsdName + " is already mounted at `" + MountPoint(volume).string() + "'.");
    }
    MakeMountPoint(MountPoint(volume));
    mounted_.push_back(volume);
    WriteMounts(false);
    DiskResult result;
    result.mountPoint = MountPoint(volume).string();
    return result;
}

std::optional<std::string> SimulatedHost::AddHolder(const std::string& partition, HolderKind kind) {
    const auto located = Locate(partition);
    if (!located || !located->isPartition || !IsMounted({located->drive->serial, located->area})) {
        return std::nullopt;
    }
    int number = 0;
    while (FindHolder("dm-" + std::to_string(number)) != nullptr) {
        ++number;
    }
    Holder holder{"dm-" + std::to_string(number), HolderMapName(kind, partition), kind, {}, false};
    holder.volume = {located->drive->serial, located->area};
    MakeMountPoint(HolderMountPoint(holder));
    // The partition now carries the container or volume group, not a file system of its own.
    std::erase(mounted_, holder.volume);
    holders_.push_back(std::move(holder));
    WriteTree();
    WriteMounts(false);
    return holders_.back().kernelName;
}

// Like the disk service, closes nothing it cannot close safely, and unmounts nothing before it knows it can.
DiskResult SimulatedHost::ReleaseHolder(const std::string& holderName) {
    const Holder* holder = FindHolder(holderName);
    if (holder == nullptr) {
        return NoSuchDevice(holderName);
    }
    if (holder->kind == HolderKind::kPlainMapping) {
        return DiskResult::Failure(
            platform::kDiskErrorCannotClose,
            "/dev/" + holderName + " is neither an unlocked encrypted container nor a logical volume");
    }
    if (holder->busy) {
        // As the disk service does, says where the file system that stays is mounted.
        DiskResult busy =
            DiskResult::Failure(kDiskErrorBusy, "Error unmounting /dev/mapper/" + holder->mapName + ": target is busy");
        busy.mountPoint = HolderMountPoint(*holder).string();
        return busy;
    }
    std::erase_if(holders_, [&holderName](const Holder& held) { return held.kernelName == holderName; });
    WriteTree();
    WriteMounts(false);
    return DiskResult::Success();
}

SimulatedHost::Holder* SimulatedHost::FindHolder(const std::string& kernelName) {
    const auto found = std::find_if(holders_.begin(), holders_.end(), [&kernelName](const Holder& holder) {
        return holder.kernelName == kernelName;
    });
    return found == holders_.end() ? nullptr : &*found;
}

std::filesystem::path SimulatedHost::HolderMountPoint(const Holder& holder) const {
    return VolumesFolder() / holder.mapName;
}

std::filesystem::path SimulatedHost::BlockClassFolder() const {
    return SysfsTree::BlockClassOf(SysfsRoot());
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
    if (!IsAcceptableVolumeLabel(label)) {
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
    RemoveMountPoint(volume);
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
    std::string name = FileNameOf(volume.serial) + " " + self->value_or("");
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
    return directory_ / "host" / (FileNameOf(serial) + ".volumes");
}

void SimulatedHost::SaveRecord(const std::string& serial) const {
    if (!WriteFile(directory_, RecordFile(serial), FormatVolumeRecord(records_.at(serial)))) {
        Complain("cannot write " + RecordFile(serial).string());
    }
}

// The tree is laid out in memory and then brought onto disk, where only what differs is written: at start,
// a tree left by the last run that still describes the drives costs a walk, and a damaged one is repaired.
// A folder of DIR that is a link leads elsewhere: nothing is made, written or removed through it.
bool SimulatedHost::RefusesLink(const std::filesystem::path& path) const {
    if (IsLinkFree(directory_, path)) {
        return false;
    }
    Complain(path.string() + " leads out of " + directory_.string() + " through a link: left alone");
    return true;
}

void SimulatedHost::MakeMountPoint(const std::filesystem::path& mountPoint) const {
    if (RefusesLink(mountPoint)) {
        return;
    }
    std::error_code error;
    fs::create_directories(mountPoint, error);
    if (error) {
        Complain("cannot create " + mountPoint.string() + ": " + error.message());
    }
}

void SimulatedHost::RemoveMountPoint(const VolumeKey& volume) const {
    const auto mountPoint = MountPoint(volume);
    if (RefusesLink(mountPoint)) {
        return;
    }
    std::error_code error;
    fs::remove_all(mountPoint, error);
}

void SimulatedHost::WriteTree() const {
    if (RefusesLink(SysfsRoot()) || RefusesLink(BlockClassFolder())) {
        return;
    }
    SysfsTree tree(SysfsRoot(), SysfsTree::Writing::kOnApply);
    std::map<VolumeKey, fs::path> partitions;
    for (const auto& drive : drives_) {
        const auto usb = tree.AddUsbDevice(kUsbBus, drive.port, drive.vendorId, drive.productId, drive.serial);
        for (std::size_t area = 0; area < drive.disks.size(); ++area) {
            const DiskView& disk = drive.disks[area];
            const fs::path wholeDisk = tree.AddUsbDisk(usb,
                                                       static_cast<int>(area),
                                                       {disk.kernelName,
                                                        kScsiVendor,
                                                        kScsiModelPrefix + std::to_string(area + 1),
                                                        disk.hasPartition ? 1 : 0,
                                                        disk.sectors});
            partitions[{drive.serial, area}] = wholeDisk / SysfsTree::PartitionName(disk.kernelName, 1);
        }
    }
    for (const auto& holder : holders_) {
        tree.AddMappedDevice(
            holder.kernelName, partitions.at(holder.volume), holder.mapName, HolderUuid(holder.kind, holder.mapName));
    }
    tree.Apply();
    if (tree.Failure()) {
        Complain(*tree.Failure());
    }
}

std::string SimulatedHost::MountsText() const {
    std::string text;
    for (const auto& volume : mounted_) {
        text += "/dev/" + PartitionOf(volume) + " " + EscapeMountField(MountPoint(volume).string()) + " vfat rw 0 0\n";
    }
    for (const auto& holder : holders_) {
        text += "/dev/mapper/" + holder.mapName + " " + EscapeMountField(HolderMountPoint(holder).string()) +
                " ext4 rw 0 0\n";
    }
    return text;
}

void SimulatedHost::WriteMounts(bool rewrite) {
    std::string text = MountsText();
    if (!rewrite && text == writtenMounts_) {
        return;
    }
    if (!WriteFile(directory_, MountsFile(), text)) {
        Complain("cannot write " + MountsFile().string());
    }
    writtenMounts_ = std::move(text);
}

}  // namespace sim
