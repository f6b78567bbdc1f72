// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace sim {

// A SCSI disk as sysfs shows it.
struct SysfsDisk {
    std::string kernelName;     // "sdb"
    std::string vendor;         // SCSI vendor; written blank-padded to 8 characters, as the kernel does
    std::string model;          // SCSI model; padded to 16
    int partitionCount = 1;     // partitions <kernelName>1, 2, ... (p1, p2, ... when the name ends in a digit)
    std::uint64_t sectors = 0;  // the disk's size in 512-byte sectors (its `size`); 0 without a medium
};

// Writes a sysfs-like device tree under a folder that stands for /sys/devices, laid out as the kernel lays
// out USB mass-storage devices and SATA disks, with the kernel's links back up the tree (a walk that follows
// links never ends):
//   pci0000:00/0000:00:14.0/usb<B>/<B>-<P>                          USB device: idVendor, idProduct, serial,
//                                                                   busnum <B>, devpath <P>
//     <B>-<P>:1.0/host<H>/target<H>:0:0/<H>:0:0:<L>                 SCSI device: vendor, model
//       block/<sdX>/<sdX>1                                          whole disk (size) and partitions
//   pci0000:00/0000:00:17.0/ata<N>/host<H>/target<H>:0:0/<H>:0:0:0/block/<sdX>/...   system disk
// Beside the root, the block class (for /sys/class/block: <root>/../class/block) links each block device's
// kernel name to its folder, and device-mapper devices lie in virtual/block/dm-<N>, each linked to the device
// it is built on by that device's holders/ and its own slaves/.
// A write that fails is remembered (the first one) and the writing goes on, so that a caller checks once.
//
// A tree made with Writing::kOnApply only notes what it holds; Apply then brings the folders on disk in
// line with it, touching only what differs, so that a tree that is already there costs a walk and no write.
class SysfsTree {
public:
    enum class Writing { kAtOnce, kOnApply };

    // Creates the root folder (notes it, with kOnApply).
    explicit SysfsTree(std::filesystem::path root, Writing writing = Writing::kAtOnce);

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path BlockClass() const { return BlockClassOf(root_); }
    static std::filesystem::path BlockClassOf(const std::filesystem::path& root) {
        return root.parent_path() / "class" / "block";
    }
    // The first write that failed, if any.
    const std::optional<std::string>& Failure() const { return failure_; }

    // Adds the USB device at port `port` of bus `bus` (and the bus's root hub on first use); no serial file
    // when `serial` is none. Returns the device's folder.
    std::filesystem::path AddUsbDevice(
        int bus, int port, std::uint16_t vendorId, std::uint16_t productId, const std::optional<std::string>& serial);
    // Adds a disk as logical unit `lun` of the USB device's mass-storage interface. Returns the folder of the
    // whole-disk block device.
    std::filesystem::path AddUsbDisk(const std::filesystem::path& usbDevice, int lun, const SysfsDisk& disk);
    // Adds a disk on port `port` of the computer's own SATA controller. Returns its block device's folder.
    std::filesystem::path AddSystemDisk(int port, const SysfsDisk& disk);

    // Adds the device-mapper device `kernelName` ("dm-0") built on the block device whose folder is `held`,
    // with its map name and UUID (the kernel's dm/name and dm/uuid: "CRYPT-..." for an encrypted container,
    // "LVM-..." for a logical volume). Returns its folder.
    std::filesystem::path AddMappedDevice(const std::string& kernelName,
                                          const std::filesystem::path& held,
                                          const std::string& mapName,
                                          const std::string& uuid);

    // Takes a USB device and everything below it away, as unplugging it does.
    void RemoveUsbDevice(const std::filesystem::path& usbDevice);

    // With kOnApply: makes the root and the block class hold exactly what was added, removing what is there
    // and should not be, and writing what is missing or differs. True when anything had to be written or
    // removed. Nothing to do with kAtOnce.
    bool Apply();

    // Writes an attribute file as the kernel shows it: the text and a newline. False on failure.
    static bool WriteAttribute(const std::filesystem::path& file, const std::string& text);

    // The name of partition `number` of the disk `disk`: <disk>N, or <disk>pN when the name ends in a digit.
    static std::string PartitionName(const std::string& disk, int number);

private:
    // A folder, an attribute file (its text without the newline) or a link (its target), noted for Apply.
    struct Entry {
        enum class Kind { kFolder, kFile, kLink } kind = Kind::kFolder;
        std::string text;
        bool inPlace = false;  // found on disk as it should be, during Apply
    };
    // By path as spelt from the root down; plain strings sort a folder before what is in it, and compare
    // much faster than paths.
    using Entries = std::map<std::string, Entry>;

    std::filesystem::path AddScsiDisk(const std::filesystem::path& hostParent, int lun, const SysfsDisk& disk);
    int HostNumberFor(const std::filesystem::path& hostParent);
    std::filesystem::path MakeFolder(const std::filesystem::path& folder);
    void AddToBlockClass(const std::filesystem::path& device);
    void MakeLink(const std::filesystem::path& target, const std::filesystem::path& link);
    void Attribute(const std::filesystem::path& file, const std::string& text);
    void Fail(const std::string& what, const std::filesystem::path& path, const std::error_code& error);
    bool Exists(const std::filesystem::path& path) const;
    void Note(const std::filesystem::path& path, Entry entry);
    void RemoveNoted(const std::filesystem::path& usbDevice);
    bool RemoveWhatDiffers(const std::filesystem::path& top);
    bool Matches(const std::filesystem::directory_entry& onDisk, const Entry& noted) const;
    void Write(const std::filesystem::path& path, const Entry& entry);

    std::filesystem::path root_;
    std::optional<Entries> noted_;  // set with kOnApply
    std::map<std::filesystem::path, int> hostNumbers_;
    std::optional<std::string> failure_;
};

}  // namespace sim
