// SPDX-License-Identifier: GPL-3.0-or-later
// The media scan: the drive's disks and volumes found in the device registry (sysfs), after which it is named.
#include "device/IORegistry.h"

#include <memory>

// GetBsdNameList clears this list before each scan, and Scan_TOVAKusb appends to it only on
// success, so it is empty after a failed scan. Names needed beyond the next call must be copied
// first.
std::vector<std::string> g_BsdNameList;

namespace {

using tovak::ScanContext;
using tovak::ScanState;

// Ends the scan without a result.
void FailScan(ScanContext& context) {
    // Both fields are needed: kDone stops the recursion at every level, but by itself it would
    // count as a successful scan.
    context.failed = true;
    context.state = ScanState::kDone;
}

// The name is compared whole, so area 1 does not match the medium of area 12. std::to_string takes
// the number as an int and therefore yields digits, not a character.
std::string AreaMediumName(std::uint8_t diskNumber) {
    return std::string(tovak::kTovakDiskName) + std::to_string(diskNumber) + " Media";
}

bool IsDriveNode(const ScanContext& context, const tovak::_tag_target_usb_device_info& target) {
    if (context.vendor != target.vendor || context.product != target.product) {
        return false;
    }
    // When both sides know the location, it decides alone: a mismatch returns false even if the
    // serial numbers agree. Bus number 0 or a missing port path in the entry leads to the serial
    // comparison instead.
    if (target.location.Known() && context.busNumber != 0 && context.portPath) {
        return context.busNumber == target.location.busNumber && *context.portPath == target.location.portPath;
    }
    return context.serial && *context.serial == target.serial;
}

}  // namespace

bool IORegistry::Scan_TOVAKusb(const platform::DeviceRegistry& registry,
                               const tovak::_tag_target_usb_device_info& target,
                               std::vector<std::string>& list,
                               std::optional<std::uint64_t>* firstDiskSectors) {
    platform::RegistryEntryPtr root = registry.Root();
    if (!root) {
        return false;
    }
    ScanContext context;
    // With disk number 0 the name filter never runs, so collection must be on from the start.
    // Otherwise it stays off until the wanted area's medium is met.
    context.collect = target.diskNumber == 0;
    Scan(*root, 0, tovak::WalkOptions{}, context, target);
    root.reset();
    context.serial.reset();
    // The drive's subtree may be the last one of the registry: the walk then ends inside it.
    if (context.state == ScanState::kInsideDrive) {
        context.state = ScanState::kDone;
    }
    // A walk that never met the drive ends still in kSearching and so counts as not found.
    bool found = context.state == ScanState::kDone && !context.failed;
    if (found) {
        // Names gather in the context first, which keeps the caller's list untouched when a query
        // fails halfway through the drive's subtree.
        list.insert(list.end(), context.names.begin(), context.names.end());
    }
    if (firstDiskSectors != nullptr) {
        *firstDiskSectors = found ? context.firstDiskSectors : std::nullopt;
    }
    return found;
}

void IORegistry::Scan(const platform::RegistryEntry& entry,
                      std::uint32_t depth,
                      const tovak::WalkOptions& options,
                      ScanContext& context,
                      const tovak::_tag_target_usb_device_info& target) {
    if (IsScanComplete(context)) {
        return;
    }
    // Back at the drive's depth or above: the walk has reached a later sibling of the drive's node or of one
    // of its ancestors, so the drive's subtree is behind it.
    if (context.state == ScanState::kInsideDrive && context.foundDepth >= depth) {
        // With the drive at depth 3, entries at depth 4 or more belong to it, and the next one at
        // depth 3 or less ends the scan here, before its properties could be collected.
        context.state = ScanState::kDone;
        return;
    }
    // The entry is examined before its children because recognising the drive sets the state and
    // depth that the children are judged by.
    CheckPropertiesUsb(entry, options.className, options.planeName, context, depth, target);
    if (IsScanComplete(context)) {
        return;
    }
    // An empty list is just a leaf, while no list at all is a failed query that ends the whole
    // scan, even in a branch unrelated to the drive.
    std::optional<std::vector<platform::RegistryEntryPtr>> children = entry.ChildrenInPlane(options.planeName);
    if (!children) {
        FailScan(context);
        return;
    }
    for (platform::RegistryEntryPtr& child : *children) {
        Scan(*child, depth + 1, options, context, target);
        child.reset();
        if (IsScanComplete(context)) {
            break;
        }
    }
}

bool IsScanComplete(const ScanContext& context) {
    return context.state == ScanState::kDone;
}

void CheckPropertiesUsb(const platform::RegistryEntry& entry,
                        const std::string& className,
                        const std::string& planeName,
                        ScanContext& context,
                        std::uint32_t depth,
                        const tovak::_tag_target_usb_device_info& target) {
    std::optional<std::string> name = entry.NameInPlane(planeName);
    if (!name) {
        FailScan(context);
        return;
    }
    // Each disk's whole-disk medium switches collection on for the wanted area and off for every other, in
    // every state: a filter left on by another drive's disks is reset by this drive's own first disk.
    if (target.diskNumber != 0 && name->starts_with(tovak::kTovakDiskName)) {
        // Names without the disk prefix leave the switch alone, so partitions follow their disk.
        // For area 2, DISK1 turns collection off, DISK2 turns it on, its partitions stay included,
        // and DISK3 turns it off again.
        context.collect = *name == AreaMediumName(target.diskNumber);
    }
    if (IsScanComplete(context)) {
        return;
    }
    // An entry of another class gives no properties, but Scan still walks its children.
    if (entry.ConformsTo(className)) {
        std::optional<std::vector<platform::RegistryProperty>> properties = entry.Properties();
        if (!properties) {
            FailScan(context);
            return;
        }
        for (const platform::RegistryProperty& property : *properties) {
            CheckPropertiesUsbSub(property.key, property.value, context);
        }
    }
    if (context.state != ScanState::kSearching) {
        return;
    }
    // The test waits until all properties are read, since they may come in any order. The drive
    // node's own properties were handled while searching, so none of them is collected as a
    // medium.
    if (IsDriveNode(context, target)) {
        context.state = ScanState::kInsideDrive;
        context.foundDepth = depth;
        return;
    }
    // Without this reset, a child lacking some of these properties could match on values left by
    // an earlier entry.
    context.vendor = 0;
    context.product = 0;
    context.busNumber = 0;
    context.portPath.reset();
    context.serial.reset();
}

void CheckPropertiesUsbSub(const std::string& key, const platform::RegistryValue& value, ScanContext& context) {
    const std::int64_t* number = std::get_if<std::int64_t>(&value);
    const std::string* text = std::get_if<std::string>(&value);
    switch (context.state) {
        case ScanState::kInsideDrive:
            if (context.collect && key == platform::kPropertyBsdName && text) {
                // The size below is taken only while exactly one name is held, so the first disk's
                // name has to arrive before its sector count. Once set, the size is kept. Negative
                // counts are skipped because the unsigned cast would turn them into huge sizes.
                context.names.push_back(*text);
            } else if (context.collect && key == platform::kPropertySectorCount && number && *number >= 0 &&
                       context.names.size() == 1 && !context.firstDiskSectors) {
                context.firstDiskSectors = static_cast<std::uint64_t>(*number);
            }
            break;
        case ScanState::kSearching:
            // A value of an unexpected type is ignored, which leaves its field at the reset value.
            if (key == platform::kPropertyVendorId && number) {
                context.vendor = static_cast<std::int32_t>(*number);
            } else if (key == platform::kPropertyProductId && number) {
                context.product = static_cast<std::int32_t>(*number);
            } else if (key == platform::kPropertySerialNumber && text) {
                context.serial = *text;
            } else if (key == platform::kPropertyBusNumber && number) {
                context.busNumber = static_cast<std::int32_t>(*number);
            } else if (key == platform::kPropertyPortPath && text) {
                context.portPath = *text;
            }
            break;
        case ScanState::kDone:
            break;
    }
}

bool GetBsdNameList(const platform::DeviceRegistry& registry,
                    std::uint16_t vendorId,
                    std::uint16_t productId,
                    const std::string& serial,
                    const platform::UsbLocation& location,
                    std::uint8_t diskNumber,
                    std::optional<std::uint64_t>* diskSectors) {
    g_BsdNameList.clear();
    // The initialisers follow the member order of the struct, where the disk number comes before
    // the location, unlike in this function's parameters.
    tovak::_tag_target_usb_device_info target{vendorId, productId, serial, diskNumber, location};
    return IORegistry::Scan_TOVAKusb(registry, target, g_BsdNameList, diskSectors);
}
