// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "sim/SysfsTree.h"

namespace testing_support {

using SysfsDisk = sim::SysfsDisk;

// A sysfs-like device tree for a test, laid out by sim::SysfsTree (see there); a write that fails throws, so
// that the test stops where its fixture could not be made.
class SysfsFixture {
public:
    // Creates the root folder.
    explicit SysfsFixture(std::filesystem::path root);

    const std::filesystem::path& Root() const { return tree_.Root(); }

    std::filesystem::path AddUsbDevice(
        int bus, int port, std::uint16_t vendorId, std::uint16_t productId, const std::optional<std::string>& serial);
    std::filesystem::path AddUsbDisk(const std::filesystem::path& usbDevice, int lun, const SysfsDisk& disk);
    std::filesystem::path AddSystemDisk(int port, const SysfsDisk& disk);
    void RemoveUsbDevice(const std::filesystem::path& usbDevice);

    // Writes an attribute file as the kernel shows it: the text and a newline.
    static void WriteAttribute(const std::filesystem::path& file, const std::string& text);

private:
    std::filesystem::path Checked(std::filesystem::path written) const;

    sim::SysfsTree tree_;
};

}  // namespace testing_support
