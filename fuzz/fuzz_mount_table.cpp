// SPDX-License-Identifier: GPL-3.0-or-later
// The mount table in the kernel's format, whatever the file holds.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/ScratchFolder.h"
#include "platform/linux/ProcMountTable.h"

namespace {

// One file for the whole run, in a folder of its own.
const std::filesystem::path& MountsFile() {
    static const ScratchFolder folder("tovak-fuzz-mounts");
    static const std::filesystem::path file = folder.Path() / "mounts";
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(MountsFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::ProcMountTable(MountsFile()).MountedFileSystems();
    return 0;
}
