// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SysfsRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

namespace platform {
namespace {

// What reading one attribute file gave. A missing file is not a failure: most directories lack most
// attributes.
struct Attribute {
    enum class Outcome { kAbsent, kFailed, kRead };
    Outcome outcome = Outcome::kAbsent;
    std::string text;

    bool Failed() const { return outcome == Outcome::kFailed; }
    bool Read() const { return outcome == Outcome::kRead; }
};

Attribute ReadOpenedAttribute(int fd) {
    Attribute attribute{Attribute::Outcome::kRead, {}};
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            attribute = {Attribute::Outcome::kFailed, {}};
        }
        if (count <= 0) {
            break;
        }
        attribute.text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return attribute;
}

// An attribute of the directory open as `directory` (or, with AT_FDCWD, at a full path).
Attribute ReadAttribute(int directory, const char* name) {
    int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {errno == ENOENT || errno == ENOTDIR ? Attribute::Outcome::kAbsent : Attribute::Outcome::kFailed, {}};
    }
    return ReadOpenedAttribute(fd);
}

// The kernel ends every attribute with a newline.
std::string WithoutNewline(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// SCSI vendor and model are fixed-width fields padded with blanks.
std::string Trimmed(const std::string& text) {
    auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
    auto last = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(first), IsBlank).base();
    return std::string(first, last);
}

// A whole number in `base` that takes all of the attribute's text and fits `Number`.
template <typename Number>
std::optional<Number> WholeNumber(const Attribute& attribute, int base) {
    if (!attribute.Read()) {
        return std::nullopt;
    }
    const std::string digits = WithoutNewline(attribute.text);
    Number number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

// A USB ID attribute holds exactly four hex digits.
std::optional<std::int64_t> UsbId(const Attribute& attribute) {
    const auto id = WholeNumber<std::uint16_t>(attribute, 16);
    if (!id || WithoutNewline(attribute.text).size() != 4) {
        return std::nullopt;
    }
    return *id;
}

// A port path is port numbers joined by dots ("1.4.2"); the root hub's is "0".
bool IsPortPath(std::string_view path) {
    bool digitBefore = false;
    for (char c : path) {
        if (c == '.' && digitBefore) {
            digitBefore = false;
        } else if (IsDigit(c)) {
            digitBefore = true;
        } else {
            return false;
        }
    }
    return digitBefore;
}

// The last component of a path held as a plain string, and the path above it.
std::string_view LastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
std::string_view ParentOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

bool IsWholeDisk(std::string_view path) {
    return LastComponent(ParentOf(path)) == "block";
}

bool IsPartitionName(std::string_view disk, std::string_view name) {
    if (disk.empty() || !name.starts_with(disk)) {
        return false;
    }
    std::string_view number = name.substr(disk.size());
    if (IsDigit(disk.back())) {
        if (!number.starts_with('p')) {
            return false;
        }
        number.remove_prefix(1);
    }
    return !number.empty() && std::all_of(number.begin(), number.end(), IsDigit);
}

bool IsPartition(std::string_view path) {
    const std::string_view disk = ParentOf(path);
    return IsWholeDisk(disk) && IsPartitionName(LastComponent(disk), LastComponent(path));
}

// The medium name of a whole disk, from the SCSI device that holds its `block` folder. A disk that is not
// on a SCSI device keeps its kernel name. Whole disks are few, so their SCSI attributes are read by path.
std::optional<std::string> WholeDiskName(std::string_view disk) {
    const std::string scsiDevice(ParentOf(ParentOf(disk)));
    Attribute vendor = ReadAttribute(AT_FDCWD, (scsiDevice + "/vendor").c_str());
    Attribute model = ReadAttribute(AT_FDCWD, (scsiDevice + "/model").c_str());
    if (vendor.Failed() || model.Failed()) {
        return std::nullopt;
    }
    if (!vendor.Read() || !model.Read()) {
        return std::string(LastComponent(disk));
    }
    return Trimmed(vendor.text) + " " + Trimmed(model.text) + " Media";
}

// An open directory: its listing, and the base for opening what lies in it. Closed when its entry and the
// entries below it have all gone.
class OpenDirectory {
public:
    explicit OpenDirectory(DIR* dir) : dir_(dir) {}
    ~OpenDirectory() { ::closedir(dir_); }
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;

    int Fd() const { return ::dirfd(dir_); }

    // What the directory holds now: its real subdirectories, by name, and whether it has the file that
    // makes it a USB device. Links are never followed. False when the directory cannot be read.
    bool List(std::vector<std::string>& folders, bool& hasVendorId) {
        if (listed_) {
            ::rewinddir(dir_);
        }
        listed_ = true;
        folders.clear();
        hasVendorId = false;
        errno = 0;
        while (const dirent* entry = ::readdir(dir_)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            // The kind of entry comes with the listing; only a file system that does not give it is asked.
            unsigned char kind = entry->d_type;
            if (kind == DT_UNKNOWN) {
                kind = KindOf(entry->d_name);
            }
            if (kind == DT_DIR) {
                folders.emplace_back(name);
            }
            // Whatever its kind: an `idVendor` that cannot be read as a file fails the directory's properties.
            hasVendorId = hasVendorId || name == "idVendor";
        }
        // A directory that went away while it was read (a device leaving) holds nothing.
        return errno == 0 || errno == ENOENT;
    }

private:
    unsigned char KindOf(const char* name) const {
        struct stat status {};
        if (::fstatat(Fd(), name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return DT_UNKNOWN;
        }
        return S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
    }

    DIR* dir_;
    bool listed_ = false;
};

using SharedDirectory = std::shared_ptr<OpenDirectory>;

class SysfsEntry : public RegistryEntry {
public:
    // `parent` is the open directory that holds this one; none for the root, which is opened by its path.
    SysfsEntry(SharedDirectory parent, std::string path) : parent_(std::move(parent)), path_(std::move(path)) {}

    std::optional<std::string> NameInPlane(std::string_view plane) const override {
        if (plane != kServicePlane) {
            return std::nullopt;
        }
        return IsWholeDisk(path_) ? WholeDiskName(path_) : std::string(LastComponent(path_));
    }

    bool ConformsTo(std::string_view className) const override { return className == kServiceClass; }

    std::optional<std::vector<RegistryProperty>> Properties() const override {
        std::vector<RegistryProperty> properties;
        if (!ReadListing()) {
            return std::nullopt;
        }
        if (listing_->hasVendorId && !AppendUsbProperties(properties)) {
            return std::nullopt;
        }
        if (IsWholeDisk(path_) || IsPartition(path_)) {
            properties.push_back({kPropertyBsdName, std::string(LastComponent(path_))});
        }
        if (IsWholeDisk(path_) && !AppendSectorCount(properties)) {
            return std::nullopt;
        }
        return properties;
    }

    std::optional<std::vector<RegistryEntryPtr>> ChildrenInPlane(std::string_view plane) const override {
        if (plane != kServicePlane) {
            return std::nullopt;
        }
        // The listing read for the properties serves the walk that follows them; any later call reads afresh.
        if (!listing_ && !ReadListing()) {
            return std::nullopt;
        }
        std::vector<std::string> folders = std::move(listing_->folders);
        listing_.reset();
        std::sort(folders.begin(), folders.end());
        std::vector<RegistryEntryPtr> children;
        children.reserve(folders.size());
        for (const std::string& folder : folders) {
            children.push_back(std::make_unique<SysfsEntry>(directory_, path_ + '/' + folder));
        }
        return children;
    }

private:
    struct Listing {
        std::vector<std::string> folders;
        bool hasVendorId = false;
    };

    // Opens the directory once, relative to its parent. False when it exists and cannot be opened; a
    // directory that has gone is read as empty.
    bool Open() const {
        if (directory_ || gone_) {
            return true;
        }
        const int parentFd = parent_ ? parent_->Fd() : AT_FDCWD;
        const char* name = parent_ ? LastComponent(path_).data() : path_.c_str();
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            gone_ = errno == ENOENT || errno == ENOTDIR;
            return gone_;
        }
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            ::close(fd);
            return false;
        }
        directory_ = std::make_shared<OpenDirectory>(dir);
        return true;
    }

    bool ReadListing() const {
        if (!Open()) {
            return false;
        }
        listing_ = Listing{};  // not emplace(): clang 14 finds a nested struct with initialisers not yet constructible
        if (directory_ && !directory_->List(listing_->folders, listing_->hasVendorId)) {
            listing_.reset();
            return false;
        }
        return true;
    }

    // Adds the identifying properties and the bus position of a USB device directory (it holds `idVendor`
    // and `idProduct`, four hex digits each). Returns false when an attribute exists but cannot be read.
    bool AppendUsbProperties(std::vector<RegistryProperty>& properties) const {
        const int fd = directory_ ? directory_->Fd() : -1;
        Attribute vendor = ReadAttribute(fd, "idVendor");
        Attribute product = ReadAttribute(fd, "idProduct");
        if (vendor.Failed() || product.Failed()) {
            return false;
        }
        std::optional<std::int64_t> vendorId = UsbId(vendor);
        std::optional<std::int64_t> productId = UsbId(product);
        if (!vendorId || !productId) {
            return true;
        }
        Attribute busNumber = ReadAttribute(fd, "busnum");
        Attribute portPath = ReadAttribute(fd, "devpath");
        Attribute serial = ReadAttribute(fd, "serial");
        if (busNumber.Failed() || portPath.Failed() || serial.Failed()) {
            return false;
        }
        properties.push_back({kPropertyVendorId, *vendorId});
        properties.push_back({kPropertyProductId, *productId});
        const std::optional<std::uint8_t> bus = WholeNumber<std::uint8_t>(busNumber, 10);
        std::string path = WithoutNewline(std::move(portPath.text));
        // Both or neither: a device is found by its place only where the tree tells it whole.
        if (bus && *bus != 0 && IsPortPath(path)) {
            properties.push_back({kPropertyBusNumber, std::int64_t{*bus}});
            properties.push_back({kPropertyPortPath, std::move(path)});
        }
        if (serial.Read()) {
            properties.push_back({kPropertySerialNumber, WithoutNewline(std::move(serial.text))});
        }
        return true;
    }

    // The kernel gives a block device's size in 512-byte sectors, whatever the device's own sector size.
    // Returns false when the attribute exists but cannot be read; a disk that went away tells no size.
    bool AppendSectorCount(std::vector<RegistryProperty>& properties) const {
        if (!directory_) {
            return true;
        }
        const Attribute size = ReadAttribute(directory_->Fd(), "size");
        if (size.Failed()) {
            return false;
        }
        if (const auto sectors = WholeNumber<std::int64_t>(size, 10); sectors && *sectors >= 0) {
            properties.push_back({kPropertySectorCount, *sectors});
        }
        return true;
    }

    SharedDirectory parent_;
    std::string path_;
    mutable SharedDirectory directory_;
    mutable bool gone_ = false;
    mutable std::optional<Listing> listing_;
};

}  // namespace

SysfsRegistry::SysfsRegistry(std::filesystem::path root)
    : root_(root.has_filename() ? std::move(root) : root.parent_path()) {}

RegistryEntryPtr SysfsRegistry::Root() const {
    struct stat status {};
    if (::stat(root_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return nullptr;
    }
    return std::make_unique<SysfsEntry>(nullptr, root_.string());
}

}  // namespace platform
