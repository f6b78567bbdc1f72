// SPDX-License-Identifier: GPL-3.0-or-later
// tovakctl's front. `tovakctl list` on a bus without the drive is answered here, with libusb alone: loading Qt
// and the flows would cost several times what looking at the bus does. Every other run, and a list that finds
// a drive, becomes the full program, which lies in the bundle's libexec/tovak folder.

#include <libusb.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "BuildConstants.h"
#include "app/ctl/DriveReport.h"

namespace {

// `list` or `list --json` (in either order) and nothing else: any other option is the full program's to read.
bool IsPlainList(int argc, char** argv, bool& json) {
    bool list = false;
    json = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "list" && !list) {
            list = true;
        } else if (argument == "--json" && !json) {
            json = true;
        } else {
            return false;
        }
    }
    return list;
}

// True only when the bus could be looked at and carries no device with the drive's IDs.
bool BusHasNoDrive() {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS) {
        return false;
    }
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(context, &devices);
    bool none = count >= 0;
    for (ssize_t i = 0; none && i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(devices[i], &descriptor) != LIBUSB_SUCCESS ||
            (descriptor.idVendor == build::kVendorId && descriptor.idProduct == build::kProductId)) {
            none = false;
        }
    }
    if (count >= 0) {
        libusb_free_device_list(devices, 1);
    }
    libusb_exit(context);
    return none;
}

// <bundle>/libexec/tovak/tovakctl beside <bundle>/bin/tovakctl.
std::string FullProgram() {
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return {};
    }
    std::string path(self, static_cast<std::size_t>(length));
    path.erase(path.rfind('/'));
    return path.substr(0, path.rfind('/')) + "/libexec/tovak/tovakctl";
}

}  // namespace

int main(int argc, char** argv) {
    bool json = false;
    if (IsPlainList(argc, argv, json) && BusHasNoDrive()) {
        if (json) {
            std::fputs(ctl::kNoDrivesJson, stdout);
        }
        return 0;
    }
    const std::string full = FullProgram();
    ::execv(full.c_str(), argv);
    std::fprintf(stderr, "tovakctl: cannot start %s: %s\n", full.c_str(), std::strerror(errno));
    return 1;
}
