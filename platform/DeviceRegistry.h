// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// The one plane in which entries are named and linked, and the class that every device node belongs to.
inline constexpr char kServicePlane[] = "IOService";
inline constexpr char kServiceClass[] = "IOService";

// Property keys that the registry gives a USB device and a block device.
inline constexpr char kPropertyVendorId[] = "idVendor";               // number
inline constexpr char kPropertyProductId[] = "idProduct";             // number
inline constexpr char kPropertySerialNumber[] = "USB Serial Number";  // text
// Where a USB device hangs: its bus number, and its ports from the root hub down as "1.4.2" (UsbLocation).
inline constexpr char kPropertyBusNumber[] = "USB Bus Number";  // number
inline constexpr char kPropertyPortPath[] = "USB Port Path";    // text
inline constexpr char kPropertyBsdName[] = "BSD Name";          // text: the block device's kernel name
// A whole disk's size in 512-byte sectors, where the registry tells it.
inline constexpr char kPropertySectorCount[] = "Sector Count";  // number

// A property's value: a number or a text.
using RegistryValue = std::variant<std::int64_t, std::string>;

struct RegistryProperty {
    std::string key;
    RegistryValue value;
    friend bool operator==(const RegistryProperty&, const RegistryProperty&) = default;
};

class RegistryEntry;
// An entry is released when its pointer goes.
using RegistryEntryPtr = std::unique_ptr<RegistryEntry>;

// One node of the device registry. Every query that can fail returns none on failure.
class RegistryEntry {
public:
    virtual ~RegistryEntry() = default;

    // The entry's name in `plane`.
    virtual std::optional<std::string> NameInPlane(std::string_view plane) const = 0;
    // Whether the entry is of the class `className` or of a class derived from it.
    virtual bool ConformsTo(std::string_view className) const = 0;
    // The entry's properties, in the order in which the registry keeps them.
    virtual std::optional<std::vector<RegistryProperty>> Properties() const = 0;
    // The entry's children in `plane`, in the registry's own stable order.
    virtual std::optional<std::vector<RegistryEntryPtr>> ChildrenInPlane(std::string_view plane) const = 0;
};

// The system's tree of devices, from the buses down to the block devices on them. It is read as the walk
// meets it: entries found later reflect the tree at that moment.
class DeviceRegistry {
public:
    virtual ~DeviceRegistry() = default;

    // The root entry; null when the registry cannot be reached.
    virtual RegistryEntryPtr Root() const = 0;
};

}  // namespace platform
