// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SysfsTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace sim {
namespace {

namespace fs = std::filesystem;

// Builds a sysfs-like tree of folders, attribute files and symbolic links. The Add methods compose
// paths and pass each to MakeFolder, Attribute or MakeLink, which create it at once or, when
// `noted_` is set, record it in that map. Apply then clears from disk whatever disagrees with the
// map and writes what is not already in place. Attribute and MakeLink do not create the folder
// they write into, so it has to be made first. Errors do not stop the work: Fail keeps the first
// one for the caller to check at the end.
std::string Hex4(std::uint16_t id) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

// Longer text comes back whole, not cut: with width 8, "ABC" gains five blanks and a ten-character
// vendor stays ten characters.
std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The kernel's link out of the device tree, to the block class.
constexpr char kBlockClassLink[] = "../../../../../../class/block";

// Compares whole path components, not characters, so ".../1-10" is not within ".../1-1". A folder
// counts as within itself. Nothing is resolved on disk, so both paths must be spelt alike.
bool IsWithin(const fs::path& path, const fs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// Whether the file holds exactly `text`; read with plain system calls, as a walk reads many small files.
bool FileHolds(const fs::path& file, const std::string& text) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    std::string held(text.size() + 1, '\0');  // one byte more, to see a longer file
    std::size_t length = 0;
    // `count` starts at 1 only to enter the loop; a read of 0 bytes is the end of the file. For
    // the text "08\n" the buffer has 4 bytes: an equal file gives 3 and then 0, while a longer one
    // fills all 4 and so differs in length.
    for (ssize_t count = 1; count > 0 && length < held.size(); length += static_cast<std::size_t>(count)) {
        count = ::read(descriptor, held.data() + length, held.size() - length);
        // Leaving by `break` also skips the loop's increment, which would otherwise add the
        // negative count to `length`.
        if (count < 0) {
            length = held.size();  // unreadable: never equal
            break;
        }
    }
    ::close(descriptor);
    return length == text.size() && held.compare(0, length, text) == 0;
}

}  // namespace

SysfsTree::SysfsTree(std::filesystem::path root, Writing writing) : root_(std::move(root)) {
    // "/tmp/devices/" has an empty file name and becomes "/tmp/devices"; a bare "/" has no
    // relative part and stays. BlockClassOf depends on this: with the separator kept,
    // parent_path() would give the root itself and the class folder would land inside it.
    if (!root_.has_filename() && root_.has_relative_path()) {
        root_ = root_.parent_path();  // no trailing separator, so that the root is spelt as its contents are
    }
    // Must come before MakeFolder, which looks at `noted_` to choose between noting the root and
    // creating it. An empty map already counts as set.
    if (writing == Writing::kOnApply) {
        noted_.emplace();
    }
    MakeFolder(root_);
}

// A link in the attribute's place is refused, never followed out of the tree.
bool SysfsTree::WriteAttribute(const std::filesystem::path& file, const std::string& text) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0) {
        return false;
    }
    const std::string line = text + '\n';
    // One write call has to take the whole line; a short count is reported as failure, not
    // continued.
    const bool written = ::write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // The close stands first so that it also runs after a failed write; with the operands swapped,
    // `&&` would skip it and leak the descriptor.
    return ::close(descriptor) == 0 && written;
}

std::string SysfsTree::PartitionName(const std::string& disk, int number) {
    // The "p" keeps the two numbers apart: partition 2 of "nvme0n1" is "nvme0n1p2", not
    // "nvme0n12". The empty check comes first because back() is undefined on an empty string.
    const bool endsInDigit = !disk.empty() && disk.back() >= '0' && disk.back() <= '9';
    return disk + (endsInDigit ? "p" : "") + std::to_string(number);
}

// Bus 1 and port 2 give the folder usb1/1-2 with the interface folder 1-2:1.0 in it. AddUsbDisk
// derives that interface name again from the folder's name, so the two must keep the same pattern.
fs::path SysfsTree::AddUsbDevice(
    int bus, int port, std::uint16_t vendorId, std::uint16_t productId, const std::optional<std::string>& serial) {
    const std::string busName = std::to_string(bus);
    const fs::path controller = MakeFolder(root_ / "pci0000:00" / "0000:00:14.0");
    const fs::path rootHub = controller / ("usb" + busName);
    // The hub is shared by the ports of its bus and is filled in only once. RemoveUsbDevice leaves
    // it standing, so a device added later finds it here.
    if (!Exists(rootHub)) {
        MakeFolder(rootHub / (busName + "-0:1.0"));
        Attribute(rootHub / "idVendor", "1d6b");
        Attribute(rootHub / "idProduct", "0002");
        Attribute(rootHub / "serial", "0000:00:14.0");
        Attribute(rootHub / "busnum", busName);
        Attribute(rootHub / "devpath", "0");
    }
    const std::string deviceName = busName + "-" + std::to_string(port);
    const fs::path device = MakeFolder(rootHub / deviceName);
    MakeFolder(device / "power");
    // A link's target is read from the folder that holds the link, here the device's own, so this
    // target comes out as "..".
    MakeLink(rootHub.lexically_relative(device), device / "port");
    Attribute(device / "idVendor", Hex4(vendorId));
    Attribute(device / "idProduct", Hex4(productId));
    Attribute(device / "busnum", busName);
    Attribute(device / "devpath", std::to_string(port));
    if (serial) {
        Attribute(device / "serial", *serial);
    }
    Attribute(MakeFolder(device / (deviceName + ":1.0")) / "bInterfaceClass", "08");
    return device;
}

// Disks added to the same device pass the same interface folder as host parent, so they share one
// SCSI host and differ in their logical unit only.
fs::path SysfsTree::AddUsbDisk(const std::filesystem::path& usbDevice, int lun, const SysfsDisk& disk) {
    return AddScsiDisk(usbDevice / (usbDevice.filename().string() + ":1.0"), lun, disk);
}

fs::path SysfsTree::AddSystemDisk(int port, const SysfsDisk& disk) {
    return AddScsiDisk(root_ / "pci0000:00" / "0000:00:17.0" / ("ata" + std::to_string(port)), 0, disk);
}

// Host numbers are kept, so a device added again at the same port gets the SCSI host number it had
// before.
void SysfsTree::RemoveUsbDevice(const std::filesystem::path& usbDevice) {
    if (noted_) {
        RemoveNoted(usbDevice);
        return;
    }
    std::error_code error;
    fs::remove_all(usbDevice, error);
    if (error) {
        Fail("cannot remove", usbDevice, error);
    }
    // The block class forgets the devices that went.
    for (fs::directory_iterator entry(BlockClass(), error), end; !error && entry != end; entry.increment(error)) {
        // A separate error code, because the loop's condition tests `error`: trouble with one link
        // must not end the sweep of the others.
        std::error_code ignored;
        // exists() follows the link, so it is false for one whose device folder has just been
        // removed.
        if (!fs::exists(entry->path(), ignored)) {
            fs::remove(entry->path(), ignored);
        }
    }
}

fs::path SysfsTree::AddMappedDevice(const std::string& kernelName,
                                    const std::filesystem::path& held,
                                    const std::string& mapName,
                                    const std::string& uuid) {
    const fs::path device = MakeFolder(root_ / "virtual" / "block" / kernelName);
    MakeFolder(device / "dm");
    Attribute(device / "dm" / "name", mapName);
    Attribute(device / "dm" / "uuid", uuid);
    MakeFolder(device / "holders");
    MakeFolder(device / "slaves");
    // AddScsiDisk makes no holders folder, so it is created when the first mapped device is built
    // on the disk. If `held` is itself a mapped device, the folder is already there and stays as
    // it is.
    MakeFolder(held / "holders");
    // Relative to the slaves folder, not to the device: from <root>/virtual/block/dm-0/slaves,
    // four ".." lead up to the root, and the path down to `held` follows.
    MakeLink(held.lexically_relative(device / "slaves"), device / "slaves" / held.filename());
    MakeLink(device.lexically_relative(held / "holders"), held / "holders" / kernelName);
    AddToBlockClass(device);
    return device;
}

// /sys/class/block/<name> links to the device's folder.
void SysfsTree::AddToBlockClass(const std::filesystem::path& device) {
    const fs::path blockClass = MakeFolder(BlockClass());
    // The class entry is named after the folder's last component, so kernel names must be unique
    // across the whole tree.
    MakeLink(device.lexically_relative(blockClass), blockClass / device.filename());
}

int SysfsTree::HostNumberFor(const std::filesystem::path& hostParent) {
    // The size is taken before the insertion, so the first parent gets 0 and the next 1. A parent
    // already known keeps its number, as try_emplace leaves an existing entry alone. Entries are
    // not erased, so a number is not given out twice.
    auto [entry, added] = hostNumbers_.try_emplace(hostParent, static_cast<int>(hostNumbers_.size()));
    return entry->second;
}

// With host 2 and logical unit 1 the address is "2:0:0:1". A second unit on the same parent reuses
// the host and target folders, which MakeFolder accepts as already present.
fs::path SysfsTree::AddScsiDisk(const std::filesystem::path& hostParent, int lun, const SysfsDisk& disk) {
    const std::string host = std::to_string(HostNumberFor(hostParent));
    const std::string address = host + ":0:0:" + std::to_string(lun);
    const fs::path target = MakeFolder(hostParent / ("host" + host) / ("target" + host + ":0:0"));
    const fs::path scsiDevice = MakeFolder(target / address);
    Attribute(scsiDevice / "vendor", Padded(disk.vendor, 8));
    Attribute(scsiDevice / "model", Padded(disk.model, 16));
    MakeFolder(scsiDevice / "scsi_disk" / address);

    const fs::path wholeDisk = MakeFolder(scsiDevice / "block" / disk.kernelName);
    MakeFolder(wholeDisk / "queue");
    Attribute(wholeDisk / "size", std::to_string(disk.sectors));
    MakeLink(scsiDevice.lexically_relative(wholeDisk), wholeDisk / "device");
    MakeLink(kBlockClassLink, wholeDisk / "subsystem");
    AddToBlockClass(wholeDisk);
    // Partitions are numbered from 1; a count of 0 leaves a disk without partition folders.
    for (int number = 1; number <= disk.partitionCount; ++number) {
        const fs::path partition = MakeFolder(wholeDisk / PartitionName(disk.kernelName, number));
        Attribute(partition / "partition", std::to_string(number));
        MakeLink(kBlockClassLink, partition / "subsystem");
        AddToBlockClass(partition);
    }
    return wholeDisk;
}

fs::path SysfsTree::MakeFolder(const std::filesystem::path& folder) {
    if (!noted_) {
        Write(folder, Entry{});
        return folder;
    }
    // The folder and the ones above it that the tree covers, as creating them all at once would.
    for (fs::path path = folder; path.has_relative_path() && !noted_->contains(path.native());
         path = path.parent_path()) {
        Note(path, Entry{});
        if (path == root_ || path == BlockClass()) {
            break;
        }
    }
    return folder;
}

// The target is stored as text and not checked. Linking the same path twice replaces the note in
// deferred mode but is a recorded failure when writing at once.
void SysfsTree::MakeLink(const std::filesystem::path& target, const std::filesystem::path& link) {
    Note(link, {Entry::Kind::kLink, target.string()});
}

void SysfsTree::Attribute(const std::filesystem::path& file, const std::string& text) {
    Note(file, {Entry::Kind::kFile, text});
}

// In deferred mode only the map is asked: a hub left on disk by an earlier run must not keep
// AddUsbDevice from noting it in this one.
bool SysfsTree::Exists(const std::filesystem::path& path) const {
    std::error_code error;
    return noted_ ? noted_->contains(path.native()) : fs::exists(path, error);
}

// Notes the entry for Apply, or writes it at once.
void SysfsTree::Note(const std::filesystem::path& path, Entry entry) {
    if (noted_) {
        (*noted_)[path.native()] = std::move(entry);
    } else {
        Write(path, entry);
    }
}

// The device's entries go, and so do the block class's links into it.
void SysfsTree::RemoveNoted(const std::filesystem::path& usbDevice) {
    const fs::path blockClass = BlockClass();
    std::erase_if(*noted_, [&](const auto& noted) {
        const fs::path path = noted.first;
        const Entry& entry = noted.second;
        // The link's text is relative, such as "../../devices/...", so it is joined to the class
        // folder and normalized before the comparison. The disk is not consulted, as the link may
        // not have been written yet.
        const bool classLinkIntoDevice = entry.kind == Entry::Kind::kLink && path.parent_path() == blockClass &&
                                         IsWithin((blockClass / entry.text).lexically_normal(), usbDevice);
        return IsWithin(path, usbDevice) || classLinkIntoDevice;
    });
}

bool SysfsTree::Apply() {
    if (!noted_) {
        return false;
    }
    bool changed = false;
    for (const fs::path& top : {root_, BlockClass()}) {
        // The call stands left of `||` so that the second top is still walked, and its entries
        // marked, when the first one has changed.
        changed = RemoveWhatDiffers(top) || changed;
    }
    // The map's order puts a folder before its contents, so each parent is created before the
    // entries in it.
    for (auto& [path, entry] : *noted_) {
        if (!entry.inPlace) {
            Write(path, entry);
            // Set whether or not the write succeeded; Failure() tells the caller that.
            changed = true;
        }
        // Cleared for the next Apply, which must look at the disk afresh.
        entry.inPlace = false;
    }
    return changed;
}

// Walks what is on disk under `top` without following links: what was noted and matches stays (and is
// marked in place), anything else is removed with all below it. True when anything was removed.
bool SysfsTree::RemoveWhatDiffers(const std::filesystem::path& top) {
    std::error_code error;
    const fs::directory_entry topEntry(top, error);
    if (error || !topEntry.exists(error)) {
        return false;
    }
    // Collected first and removed after the walk, so that the iterator does not run through
    // folders that are being deleted.
    std::vector<fs::path> stale;
    const auto noted = noted_->find(top.native());
    // The block class is noted only once a block device is added; without one, a class folder left
    // on disk is removed whole.
    if (noted == noted_->end() || !Matches(topEntry, noted->second)) {
        stale.push_back(top);
    } else {
        noted->second.inPlace = true;
        for (fs::recursive_directory_iterator entry(top, error), end; !error && entry != end; entry.increment(error)) {
            const auto found = noted_->find(entry->path().native());
            if (found != noted_->end() && Matches(*entry, found->second)) {
                found->second.inPlace = true;
            } else {
                stale.push_back(entry->path());
                // The entry goes with everything below it, so there is no need to look inside.
                entry.disable_recursion_pending();
            }
        }
        // Entries the broken-off walk did not reach stay unmarked, and Apply tries to write them
        // again.
        if (error) {
            Fail("cannot read", top, error);
        }
    }
    for (const fs::path& path : stale) {
        fs::remove_all(path, error);
        if (error) {
            Fail("cannot remove", path, error);
        }
    }
    return !stale.empty();
}

bool SysfsTree::Matches(const std::filesystem::directory_entry& onDisk, const Entry& noted) const {
    std::error_code error;
    // The status of the entry itself, not of a link's target: a link to a folder must not pass for
    // the folder.
    const fs::file_status status = onDisk.symlink_status(error);
    switch (noted.kind) {
        case Entry::Kind::kFolder:
            return fs::is_directory(status);
        case Entry::Kind::kLink:
            // Compares the stored target text, not where it leads. `error` is tested last because
            // read_symlink sets it.
            return fs::is_symlink(status) && fs::read_symlink(onDisk.path(), error) == noted.text && !error;
        case Entry::Kind::kFile:
            return fs::is_regular_file(status) && FileHolds(onDisk.path(), noted.text + '\n');
    }
    return false;
}

void SysfsTree::Write(const std::filesystem::path& path, const Entry& entry) {
    std::error_code error;
    switch (entry.kind) {
        case Entry::Kind::kFolder:
            fs::create_directories(path, error);
            if (error) {
                Fail("cannot create", path, error);
            }
            break;
        case Entry::Kind::kLink:
            // Fails if anything already stands at the path, which is why Apply removes mismatches
            // before it writes.
            fs::create_directory_symlink(entry.text, path, error);
            if (error) {
                Fail("cannot link", path, error);
            }
            break;
        case Entry::Kind::kFile:
            if (!WriteAttribute(path, entry.text)) {
                Fail("cannot write", path, std::make_error_code(std::errc::io_error));
            }
            break;
    }
}

void SysfsTree::Fail(const std::string& what, const std::filesystem::path& path, const std::error_code& error) {
    // Later failures often follow from the first, as when files cannot be written into a folder
    // that was not created. The message is not cleared by a later success.
    if (!failure_) {
        failure_ = what + " " + path.string() + ": " + error.message();
    }
}

}  // namespace sim
