// SPDX-License-Identifier: GPL-3.0-or-later
// The attributes of the sysfs tree, whatever they hold: a USB drive with one disk whose identifying files
// (idVendor, idProduct, serial, busnum, devpath, the SCSI vendor and model) take the fuzzer's bytes, read
// through the registry as the media scan reads it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/ScratchFolder.h"
#include "platform/linux/SysfsRegistry.h"
#include "sim/SysfsTree.h"

namespace {

namespace fs = std::filesystem;

struct Tree {
    fs::path root;
    std::vector<fs::path> attributes;
};

// One tree for the whole run, in a folder of its own.
const Tree& TheTree() {
    static const ScratchFolder folder("tovak-fuzz-sysfs");
    static const Tree tree = [] {
        Tree made{folder.Path() / "sys" / "devices", {}};
        sim::SysfsTree writer(made.root);
        const auto usb = writer.AddUsbDevice(2, 1, 0x3D5A, 0x0107, std::string("TVK0001"));
        const auto disk = writer.AddUsbDisk(usb, 0, {"sdb", "ZOLMERA", "TOVAK DISK1", 1});
        writer.AddSystemDisk(0, {"sda", "ATA", "SYSTEM", 2});
        if (writer.Failure()) {
            std::abort();
        }
        const auto scsi = disk.parent_path().parent_path();
        for (const char* name : {"idVendor", "idProduct", "serial", "busnum", "devpath"}) {
            made.attributes.push_back(usb / name);
        }
        made.attributes.push_back(scsi / "vendor");
        made.attributes.push_back(scsi / "model");
        return made;
    }();
    return tree;
}

// Every entry, its name, class and properties, and its children, to a depth that the tree never reaches.
void Walk(const platform::RegistryEntry& entry, int depth) {
    entry.NameInPlane(platform::kServicePlane);
    entry.ConformsTo(platform::kServiceClass);
    entry.Properties();
    const auto children = entry.ChildrenInPlane(platform::kServicePlane);
    if (!children || depth > 32) {
        return;
    }
    for (const auto& child : *children) {
        Walk(*child, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Tree& tree = TheTree();
    for (const auto& attribute : tree.attributes) {
        std::ofstream(attribute, std::ios::binary | std::ios::trunc) << input.ConsumeRandomLengthString(80);
    }
    const platform::SysfsRegistry registry(tree.root);
    if (const auto root = registry.Root()) {
        Walk(*root, 0);
    }
    return 0;
}
