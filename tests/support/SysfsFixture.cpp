// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SysfsFixture.h"

#include <stdexcept>

namespace testing_support {

// Wraps sim::SysfsTree so that a failed write ends the test setup with an exception. The tree does
// the work and keeps its failure, and Checked looks at it after each step, from the constructor
// on.
SysfsFixture::SysfsFixture(std::filesystem::path root) : tree_(std::move(root)) {
    Checked(tree_.Root());
}

// Being static, this has no tree to ask for a failure, so it throws on the returned result itself.
void SysfsFixture::WriteAttribute(const std::filesystem::path& file, const std::string& text) {
    if (!sim::SysfsTree::WriteAttribute(file, text)) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::filesystem::path SysfsFixture::AddUsbDevice(
    int bus, int port, std::uint16_t vendorId, std::uint16_t productId, const std::optional<std::string>& serial) {
    return Checked(tree_.AddUsbDevice(bus, port, vendorId, productId, serial));
}

std::filesystem::path SysfsFixture::AddUsbDisk(const std::filesystem::path& usbDevice, int lun, const SysfsDisk& disk) {
    return Checked(tree_.AddUsbDisk(usbDevice, lun, disk));
}

std::filesystem::path SysfsFixture::AddSystemDisk(int port, const SysfsDisk& disk) {
    return Checked(tree_.AddSystemDisk(port, disk));
}

void SysfsFixture::RemoveUsbDevice(const std::filesystem::path& usbDevice) {
    tree_.RemoveUsbDevice(usbDevice);
    // Called only for its failure check; the returned path is dropped.
    Checked(usbDevice);
}

// The argument is evaluated before the body runs, so a failure in the very call that produced
// `written` is already seen here.
std::filesystem::path SysfsFixture::Checked(std::filesystem::path written) const {
    if (tree_.Failure()) {
        throw std::runtime_error(*tree_.Failure());
    }
    return written;
}

}  // namespace testing_support
