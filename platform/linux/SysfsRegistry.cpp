#include "platform/linux/SysfsRegistry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;

// What reading one attribute file gave. A missing file is not a failure: most directories lack most
// attributes.
struct Attribute {
    enum class Outcome { kAbsent, kFailed, kRead };
    Outcome outcome = Outcome::kAbsent;
    std::string text;

    bool Failed() const { return outcome == Outcome::kFailed; }
    bool Read() const { return outcome == Outcome::kRead; }
};

Attribute ReadAttribute(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {errno == ENOENT ? Attribute::Outcome::kAbsent : Attribute::Outcome::kFailed, {}};
    }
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

// A USB ID attribute holds exactly four hex digits.
std::optional<std::int64_t> UsbId(const Attribute& attribute) {
    if (!attribute.Read()) {
        return std::nullopt;
    }
    std::string digits = WithoutNewline(attribute.text);
    std::uint16_t id = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
    if (digits.size() != 4 || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return id;
}

std::string KernelName(const fs::path& dir) {
    return dir.filename().string();
}

bool IsWholeDisk(const fs::path& dir) {
    return dir.parent_path().filename() == "block";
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

bool IsPartition(const fs::path& dir) {
    fs::path disk = dir.parent_path();
    return IsWholeDisk(disk) && IsPartitionName(KernelName(disk), KernelName(dir));
}

// The medium name of a whole disk, from the SCSI device that holds its `block` folder. A disk that is not
// on a SCSI device keeps its kernel name.
std::optional<std::string> WholeDiskName(const fs::path& disk) {
    fs::path scsiDevice = disk.parent_path().parent_path();
    Attribute vendor = ReadAttribute(scsiDevice / "vendor");
    Attribute model = ReadAttribute(scsiDevice / "model");
    if (vendor.Failed() || model.Failed()) {
        return std::nullopt;
    }
    if (!vendor.Read() || !model.Read()) {
        return KernelName(disk);
    }
    return Trimmed(vendor.text) + " " + Trimmed(model.text) + " Media";
}

// Adds the identifying properties of a USB device directory; other directories add none. Returns false when
// an attribute exists but cannot be read.
bool AppendUsbProperties(const fs::path& dir, std::vector<RegistryProperty>& properties) {
    Attribute vendor = ReadAttribute(dir / "idVendor");
    if (vendor.outcome == Attribute::Outcome::kAbsent) {
        return true;
    }
    Attribute product = ReadAttribute(dir / "idProduct");
    if (vendor.Failed() || product.Failed()) {
        return false;
    }
    std::optional<std::int64_t> vendorId = UsbId(vendor);
    std::optional<std::int64_t> productId = UsbId(product);
    if (!vendorId || !productId) {
        return true;
    }
    Attribute serial = ReadAttribute(dir / "serial");
    if (serial.Failed()) {
        return false;
    }
    properties.push_back({kPropertyVendorId, *vendorId});
    properties.push_back({kPropertyProductId, *productId});
    if (serial.Read()) {
        properties.push_back({kPropertySerialNumber, WithoutNewline(serial.text)});
    }
    return true;
}

class SysfsEntry : public RegistryEntry {
public:
    explicit SysfsEntry(fs::path path) : path_(std::move(path)) {}

    std::optional<std::string> NameInPlane(std::string_view plane) const override {
        if (plane != kServicePlane) {
            return std::nullopt;
        }
        return IsWholeDisk(path_) ? WholeDiskName(path_) : KernelName(path_);
    }

    bool ConformsTo(std::string_view className) const override { return className == kServiceClass; }

    std::optional<std::vector<RegistryProperty>> Properties() const override {
        std::vector<RegistryProperty> properties;
        if (!AppendUsbProperties(path_, properties)) {
            return std::nullopt;
        }
        if (IsWholeDisk(path_) || IsPartition(path_)) {
            properties.push_back({kPropertyBsdName, KernelName(path_)});
        }
        return properties;
    }

    std::optional<std::vector<RegistryEntryPtr>> ChildrenInPlane(std::string_view plane) const override {
        if (plane != kServicePlane) {
            return std::nullopt;
        }
        std::optional<std::vector<fs::path>> folders = SubfolderPaths();
        if (!folders) {
            return std::nullopt;
        }
        std::sort(folders->begin(), folders->end(), [](const fs::path& a, const fs::path& b) {
            return a.filename().string() < b.filename().string();
        });
        std::vector<RegistryEntryPtr> children;
        for (fs::path& folder : *folders) {
            children.push_back(std::make_unique<SysfsEntry>(std::move(folder)));
        }
        return children;
    }

private:
    // The real subdirectories, not the links to directories elsewhere in the tree. A directory that went
    // away while the walk ran (a device leaving) has none.
    std::optional<std::vector<fs::path>> SubfolderPaths() const {
        std::vector<fs::path> folders;
        std::error_code error;
        for (fs::directory_iterator it(path_, error), end; !error && it != end; it.increment(error)) {
            // The kind of entry comes with the listing: no further query, and links are never resolved.
            std::error_code kindError;
            bool isFolder = !it->is_symlink(kindError) && !kindError && it->is_directory(kindError);
            if (kindError && kindError != std::errc::no_such_file_or_directory) {
                return std::nullopt;
            }
            if (isFolder && !kindError) {
                folders.push_back(it->path());
            }
        }
        if (error && error != std::errc::no_such_file_or_directory) {
            return std::nullopt;
        }
        return folders;
    }

    fs::path path_;
};

}  // namespace

SysfsRegistry::SysfsRegistry(std::filesystem::path root)
    : root_(root.has_filename() ? std::move(root) : root.parent_path()) {}

RegistryEntryPtr SysfsRegistry::Root() const {
    std::error_code error;
    if (!fs::is_directory(root_, error)) {
        return nullptr;
    }
    return std::make_unique<SysfsEntry>(root_);
}

}  // namespace platform
