// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DeviceRegistry.h"
#include "platform/UsbDevice.h"

// The block-device names (without "/dev/") of the current drive's media, all of them or one area's. Every
// GetBsdNameList call empties it and refills it with the result of one scan.
extern std::vector<std::string> g_BsdNameList;

namespace tovak {

// Every disk of the drive is a medium named "ZOLMERA TOVAK DISK<area number> Media".
inline constexpr char kTovakDiskName[] = "ZOLMERA TOVAK DISK";

// The drive to scan for, and which of its disks. The drive is the USB device that hangs at `location`; the
// serial number identifies it only in a tree that does not tell where its devices hang (or when the open
// device cannot tell), since two drives may share one and the tree may write it otherwise.
struct _tag_target_usb_device_info {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::string serial;
    std::uint8_t diskNumber = 0;  // 0: every disk of the drive; N: only the disk of area N (from 1)
    platform::UsbLocation location;
};

// The class that an entry must belong to for its properties to be read, and the plane of names and children.
struct WalkOptions {
    std::string className = platform::kServiceClass;
    std::string planeName = platform::kServicePlane;
};

enum class ScanState : std::int32_t {
    kSearching = 0,    // looking for the drive's node
    kInsideDrive = 2,  // walking the drive's subtree
    kDone = 3,
};

// The state of one scan.
struct ScanContext {
    ScanState state = ScanState::kSearching;
    // Identifying properties of the entry being examined; none carries over to the next entry.
    std::optional<std::string> serial;
    std::int32_t vendor = 0;
    std::int32_t product = 0;
    std::int32_t busNumber = 0;  // 0 when the entry does not tell
    std::optional<std::string> portPath;
    std::uint32_t foundDepth = 0;  // depth of the drive's node; the root is depth 0
    std::vector<std::string> names;
    // The size of the first whole disk collected, in 512-byte sectors, where the registry tells it.
    std::optional<std::uint64_t> firstDiskSectors;
    bool collect = false;  // the names met now are collected
    bool failed = false;   // a registry query failed: the scan is done and has no result
};

}  // namespace tovak

// The media scan: walks the device registry depth first, finds the drive's node by vendor ID, product ID
// and place on the bus (or serial number), and collects the "BSD Name" of the media below it.
class IORegistry {
public:
    IORegistry() = delete;

    // Returns true when the drive was found and its subtree walked; the collected names are then appended to
    // `list` in walk order. Returns false, leaving `list` as it was, when the drive is not attached or a
    // registry query failed.
    // With `firstDiskSectors`, that gets the size of the first whole disk collected (none when the registry does
    // not tell it).
    static bool Scan_TOVAKusb(const platform::DeviceRegistry& registry,
                              const tovak::_tag_target_usb_device_info& target,
                              std::vector<std::string>& list,
                              std::optional<std::uint64_t>* firstDiskSectors = nullptr);

    // One step of the walk: examines `entry` at `depth`, then walks its children at depth + 1.
    static void Scan(const platform::RegistryEntry& entry,
                     std::uint32_t depth,
                     const tovak::WalkOptions& options,
                     tovak::ScanContext& context,
                     const tovak::_tag_target_usb_device_info& target);
};

bool IsScanComplete(const tovak::ScanContext& context);

// Examines one entry: applies the area filter to its name and passes its properties to
// CheckPropertiesUsbSub; while searching, recognises the drive's node.
void CheckPropertiesUsb(const platform::RegistryEntry& entry,
                        const std::string& className,
                        const std::string& planeName,
                        tovak::ScanContext& context,
                        std::uint32_t depth,
                        const tovak::_tag_target_usb_device_info& target);

// Looks at one property of the entry being examined.
void CheckPropertiesUsbSub(const std::string& key, const platform::RegistryValue& value, tovak::ScanContext& context);

// Empties g_BsdNameList and fills it with the names of the drive's media: every disk's when `diskNumber` is
// 0, else area `diskNumber`'s disk and its partitions. Returns the scan's result; an empty list with true
// means the drive is attached but has no such medium. With `diskSectors`, that gets the size of the first
// whole disk in the list, in 512-byte sectors, or none when the registry does not tell it.
bool GetBsdNameList(const platform::DeviceRegistry& registry,
                    std::uint16_t vendorId,
                    std::uint16_t productId,
                    const std::string& serial,
                    const platform::UsbLocation& location,
                    std::uint8_t diskNumber,
                    std::optional<std::uint64_t>* diskSectors = nullptr);
