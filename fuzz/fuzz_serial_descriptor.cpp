// SPDX-License-Identifier: GPL-3.0-or-later
// The serial-number string descriptor as a device sends it, of any length and content.
#include <cstdint>
#include <vector>

#include "device/UsbDiscovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the bytes received, so that any read past them is caught.
    const std::vector<std::uint8_t> descriptor(data, data + size);
    const std::string serial = SerialFromStringDescriptor(descriptor.data(), descriptor.size());
    if (serial.size() > 63 || serial.find('\0') != std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
