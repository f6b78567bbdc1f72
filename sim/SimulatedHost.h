// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/DiskOperations.h"
#include "sim/VolumeRecord.h"

namespace sim {

class SimBus;
class SimStore;
class SimDrive;

// How the drive's disks identify themselves: SCSI vendor "ZOLMERA", model "TOVAK DISK<N>" for area N.
inline constexpr char kScsiVendor[] = "ZOLMERA";
inline constexpr char kScsiModelPrefix[] = "TOVAK DISK";

// The disk service's answers that the simulated host gives as well.
inline constexpr char kDiskErrorBusy[] = "org.freedesktop.UDisks2.Error.DeviceBusy";
inline constexpr char kDiskErrorNotMounted[] = "org.freedesktop.UDisks2.Error.NotMounted";
inline constexpr char kDiskErrorFailed[] = "org.freedesktop.UDisks2.Error.Failed";
inline constexpr char kDiskErrorAlreadyMounted[] = "org.freedesktop.UDisks2.Error.AlreadyMounted";

// What kind of device-mapper device a holder is, which decides how the disk service closes it.
enum class HolderKind {
    kEncryptedContainer,  // an unlocked encrypted container: locked
    kLogicalVolume,       // a logical volume of a volume group on the partition: deactivated
    kPlainMapping,        // a bare mapping, which the disk service cannot close
};

// The computer around the simulated drives of a folder DIR, as the application's Linux backends see it:
// - a sysfs-like tree under DIR/sys/devices (read it with platform::SysfsRegistry): each drive on the bus is
//   a USB device with its vendor ID, product ID and serial number, and each area of its layout in force is a
//   SCSI disk below it, vendor kScsiVendor, model kScsiModelPrefix<N>, with partition 1 when the area holds a
//   volume and its medium is there (the secure area's only while the drive is unlocked);
// - a mounts file DIR/mounts in the kernel's format (read it with platform::ProcMountTable), where a volume
//   is mounted from /dev/<partition> on a folder DIR/volumes/<serial> <label>;
// - the disk operations, which edit the mounts file and the folders.
//
// Kernel names: when a drive comes on the bus each of its disks takes the lowest free name from sdb on (sda
// being the computer's own disk), in area order; a drive keeps its names while it stays on the bus, and
// gives them back when it leaves. Drives already on the bus at start are named in the bus's attach order.
//
// A volume is mounted when it appears (the drive comes on the bus, the secure area is unlocked, a disk is
// formatted) and its line goes when it disappears (the drive leaves, the secure area locks); an unmounted
// volume stays unmounted until it appears again. At start the tree and the mounts file are brought in line
// with the drives, every volume there mounted, as if each drive had just been plugged in; what a run left
// that still matches is kept, and only what differs (or was damaged) is written.
//
// Each area of a drive comes with a volume labelled DISK<N>, the tool area with one labelled "TOVAK TOOL";
// once the drive's layout has been rewritten, the tool area holds no volume until it is formatted. What the
// host knows of each drive's volumes is kept in DIR/host/<serial>.volumes. The simulated drive does not take
// an eject: ejecting releases the disk's volumes and leaves its medium in.
class SimulatedHost : public platform::DiskOperations {
public:
    // Follows `bus` from now on (it becomes the bus's world observer) and writes the tree and mounts file.
    SimulatedHost(const SimStore& store, SimBus& bus);
    ~SimulatedHost() override;
    SimulatedHost(const SimulatedHost&) = delete;
    SimulatedHost& operator=(const SimulatedHost&) = delete;

    std::filesystem::path SysfsRoot() const { return directory_ / "sys" / "devices"; }
    std::filesystem::path MountsFile() const { return directory_ / "mounts"; }
    std::filesystem::path VolumesFolder() const { return directory_ / "volumes"; }
    // The tree's block class, DIR/sys/class/block (read it with platform::SysfsBlockHolders).
    std::filesystem::path BlockClassFolder() const;

    // Brings the tree and the mounts file in line with the drives. The bus calls it after every change; a
    // test that changed a drive's state by hand calls it itself.
    void Refresh();

    // Makes the mounted volume on partition `bsdName` busy (an operation that must unmount it then fails with
    // kDiskErrorBusy) or free again. False when no volume is mounted on that name.
    // Also takes a holder's name, for the file system on it.
    bool SetBusy(const std::string& bsdName, bool busy);

    // Builds a holder of `kind` on the partition `partition` of a mounted volume, as unlocking an encrypted
    // container there or activating a logical volume there does: the holder dm-<N> (the lowest free N) appears
    // in the tree, holding the partition, and the file system on it is mounted from /dev/mapper/<map name> on
    // DIR/volumes/<map name>, where the partition's own volume is no longer mounted. The holder goes with the
    // partition (the drive leaves, the secure area locks). Returns the holder's kernel name, or none when no
    // volume is mounted on `partition`.
    std::optional<std::string> AddHolder(const std::string& partition, HolderKind kind);

    platform::DiskResult Eject(const std::string& bsdName) override;
    platform::DiskResult Unmount(const std::string& bsdName) override;
    platform::DiskResult ReleaseHolder(const std::string& holderName) override;
    platform::DiskResult EraseToolDisk(const std::string& bsdName, const std::string& label) override;
    // Mounts an unmounted volume of a drive again, on its folder under DIR/volumes.
    platform::DiskResult Mount(const std::string& bsdName) override;

private:
    // One area's volume of one drive.
    struct VolumeKey {
        std::string serial;
        std::size_t area = 0;
        friend auto operator<=>(const VolumeKey&, const VolumeKey&) = default;
    };
    struct DiskView {
        std::string kernelName;
        bool hasMedium = false;
        bool hasPartition = false;  // the medium holds a volume
        std::uint64_t sectors = 0;  // the medium's size; 0 without one
        friend bool operator==(const DiskView&, const DiskView&) = default;
    };
    // A drive on the bus as the computer sees it.
    struct DriveView {
        std::string serial;
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 0;
        int port = 0;
        std::vector<DiskView> disks;  // one for each area, in area order
        friend bool operator==(const DriveView&, const DriveView&) = default;
    };
    // A device-mapper device built on a volume's partition.
    struct Holder {
        std::string kernelName;
        std::string mapName;
        HolderKind kind = HolderKind::kEncryptedContainer;
        VolumeKey volume;
        bool busy = false;  // the file system on it
    };
    // Where a block device name was found.
    struct Located {
        const DriveView* drive = nullptr;
        std::size_t area = 0;
        bool isPartition = false;
    };

    void Update(bool rewrite);
    std::vector<DriveView> LookAtDrives();
    const VolumeRecord& RecordFor(const SimDrive& drive);
    void NameDisks(std::vector<DriveView>& drives);
    void FollowVolumes();
    void ForgetVolumesOf(const std::string& serial);
    bool IsMounted(const VolumeKey& volume) const;
    platform::DiskResult ReleaseVolume(const VolumeKey& volume, const std::string& partition);
    std::optional<Located> Locate(const std::string& bsdName) const;
    std::filesystem::path MountPoint(const VolumeKey& volume) const;
    std::string PartitionOf(const VolumeKey& volume) const;
    std::filesystem::path RecordFile(const std::string& serial) const;
    bool RefusesLink(const std::filesystem::path& path) const;
    void MakeMountPoint(const std::filesystem::path& mountPoint) const;
    void RemoveMountPoint(const VolumeKey& volume) const;
    void SaveRecord(const std::string& serial) const;
    Holder* FindHolder(const std::string& kernelName);
    std::filesystem::path HolderMountPoint(const Holder& holder) const;
    void WriteTree() const;
    std::string MountsText() const;
    void WriteMounts(bool rewrite);

    SimBus& bus_;
    std::filesystem::path directory_;
    std::vector<DriveView> drives_;
    std::map<std::string, VolumeRecord> records_;
    std::vector<VolumeKey> mounted_;  // in mount order
    std::set<VolumeKey> present_;     // the volumes there at the last refresh
    std::set<VolumeKey> busy_;
    std::vector<Holder> holders_;  // in the order they were built
    std::string writtenMounts_;
};

}  // namespace sim
