// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "app/AppDelegate.h"
#include "app/DecimalText.h"
#include "app/SettingsOutlets.h"
#include "app/TextFormat.h"

namespace {

using tovak::AreaEntryView;

constexpr std::size_t kDisks = 3;
constexpr std::array<std::string_view, kDisks> kCapacityFields = {
    outlets::Disk1CapacityText, outlets::Disk2CapacityText, outlets::Disk3CapacityText};
constexpr std::array<std::string_view, kDisks> kSecureBoxes = {
    outlets::Disk1SecureCheckBox, outlets::Disk2SecureCheckBox, outlets::Disk3SecureCheckBox};
constexpr int kSectorsPerMbShift = 11;
// The area table's DataLength counts the bytes after itself: ten of header, then the entries.
constexpr std::uint8_t kDataLengthWithoutEntries = 10;

bool IsSecureEntry(const AreaEntryView& entry) {
    constexpr std::uint8_t kDefinedAndSecure = AreaEntryView::kFlagDefined | AreaEntryView::kFlagSecure;
    return (entry.AreaFlags() & kDefinedAndSecure) == kDefinedAndSecure;
}

}  // namespace

void AppDelegate::MainSettingsAreaSettingsAction() {
    LoadWindowOnce(AreaSettingsWindow,
                   outlets::AreaSettingsWindow,
                   {{outlets::Disk1SecureCheckBox, &AppDelegate::AreaSettingsDisk1SecureCheckBoxAction},
                    {outlets::Disk2SecureCheckBox, &AppDelegate::AreaSettingsDisk2SecureCheckBoxAction},
                    {outlets::Disk3SecureCheckBox, &AppDelegate::AreaSettingsDisk3SecureCheckBoxAction},
                    {outlets::AreaSettingsOKButton, &AppDelegate::AreaSettingsOKAction},
                    {outlets::AreaSettingsCancelButton, &AppDelegate::AreaSettingsCancelAction}});
    auto& window = *AreaSettingsWindow;
    TextInputMode = text_input::kAreaSettings;
    window.SetEnabled(outlets::AreaSettingsOKButton, false);
    // The dialog starts from what was typed last, accepted or not, and from the secure area of the plan: the
    // one accepted, else the drive's own entry at the disk's position.
    const std::size_t planned = Plan.AreaInfos.EntryCount();
    for (std::size_t disk = 0; disk < kDisks; ++disk) {
        window.SetText(kCapacityFields[disk], std::to_string(Plan.AreaSettingsDiskCapacity[disk]));
        const bool secure = Flags.AreaSettingsPerformed ? Plan.AreaSettingsDiskSecure[disk]
                                                        : disk < planned && IsSecureEntry(Plan.AreaInfos.Entry(disk));
        window.SetChecked(kSecureBoxes[disk], secure);
    }
    UpdateAreaSettingsWindow();
    const int code = window.RunModal();
    TextInputMode = text_input::kMainSettings;
    window.Close();
    if (code != platform::kModalOk) {
        return;
    }
    Flags.AreaSettingsPerformed = true;
    RebuildAreaEntries();
    DisplayMainSettingsWindow(MainSettingsDisplay::kAfterAreaSettings);
}

void AppDelegate::AreaSettingsTextDidChange() {
    UpdateAreaSettingsWindow();
}

// The typed capacities reach the plan's starting values at once; OK needs digits only and a plan that the
// drive takes.
void AppDelegate::UpdateAreaSettingsWindow() {
    auto& window = *AreaSettingsWindow;
    bool digitsOk = true;
    for (std::size_t disk = 0; disk < kDisks; ++disk) {
        const std::string text = window.Text(kCapacityFields[disk]);
        digitsOk = digitsOk && NumericCheck(text, false);
        // A number too large for 64 bits is kept at the largest value, which is over any capacity.
        Plan.AreaSettingsDiskCapacity[disk] = LeadingDigitsValue(text, std::numeric_limits<std::uint64_t>::max());
    }
    const auto left = AreaCapacityLeftMb();
    window.SetText(outlets::LeftCapacityText,
                   left ? FormatText(Text("IDS_FREE_CAPACITY"), {std::to_string(*left)}) : Text("IDS_CAPACITY_OVER"));
    window.SetEnabled(outlets::AreaSettingsOKButton, digitsOk && AreaPlanAccepted());
}

// The sum is checked before each addition, so it never wraps.
std::optional<std::uint64_t> AppDelegate::AreaCapacityLeftMb() const {
    const std::uint64_t usableMb = UsableCapacityMb();
    std::uint64_t planned = 0;
    bool over = false;
    for (const std::uint64_t capacity : Plan.AreaSettingsDiskCapacity) {
        if (capacity > usableMb - planned) {
            over = true;
        } else {
            planned += capacity;
        }
    }
    return over ? std::nullopt : std::optional<std::uint64_t>(usableMb - planned);
}

std::uint64_t AppDelegate::UsableCapacityMb() const {
    return Plan.TotalSectorCount >> kSectorsPerMbShift;
}

bool AppDelegate::AreaPlanAccepted() const {
    return Plan.AreaSettingsDiskCapacity[0] != 0 && AreaCapacityLeftMb().has_value();
}

void AppDelegate::AreaSettingsDisk1SecureCheckBoxAction() {
    KeepSecureBoxExclusive(0);
}

void AppDelegate::AreaSettingsDisk2SecureCheckBoxAction() {
    KeepSecureBoxExclusive(1);
}

void AppDelegate::AreaSettingsDisk3SecureCheckBoxAction() {
    KeepSecureBoxExclusive(2);
}

// At most one disk is the secure area.
void AppDelegate::KeepSecureBoxExclusive(int disk) {
    auto& window = *AreaSettingsWindow;
    if (!window.IsChecked(kSecureBoxes[static_cast<std::size_t>(disk)])) {
        return;
    }
    for (std::size_t other = 0; other < kDisks; ++other) {
        if (other != static_cast<std::size_t>(disk)) {
            window.SetChecked(kSecureBoxes[other], false);
        }
    }
}

void AppDelegate::AreaSettingsOKAction() {
    AreaSettingsWindow->StopModal(platform::kModalOk);
}

void AppDelegate::AreaSettingsCancelAction() {
    AreaSettingsWindow->StopModal(platform::kModalCancel);
}

void AppDelegate::RebuildAreaEntries() {
    std::array<bool, kDisks> secure{};
    for (std::size_t disk = 0; disk < kDisks; ++disk) {
        secure[disk] = AreaSettingsWindow->IsChecked(kSecureBoxes[disk]);
    }
    BuildAreaEntries(secure);
}

// The plan as area entries, laid end to end from sector 0 in disk order; a disk without capacity gets no
// entry, so the entries are packed. All three slots are cleared first, so that no entry of an earlier, larger
// plan stays behind the new ones.
void AppDelegate::BuildAreaEntries(const std::array<bool, 3>& secureDisks) {
    auto& table = Plan.AreaInfos;
    std::fill_n(table.Entries(), kDisks * AreaEntryView::kLength, std::uint8_t{0});
    std::uint64_t start = 0;
    std::uint8_t count = 0;
    for (std::size_t disk = 0; disk < kDisks; ++disk) {
        const std::uint64_t sectors = Plan.AreaSettingsDiskCapacity[disk] << kSectorsPerMbShift;
        const bool secure = secureDisks[disk];
        // A disk without capacity is no area, so it is not secure either.
        Plan.AreaSettingsDiskSecure[disk] = secure && sectors != 0;
        if (sectors == 0) {
            continue;
        }
        auto entry = table.Entry(count++);
        entry.SetAreaFlags(
            static_cast<std::uint8_t>(AreaEntryView::kFlagDefined | (secure ? AreaEntryView::kFlagSecure : 0)));
        entry.SetAreaType(secure ? AreaEntryView::kTypeSecure : AreaEntryView::kTypeNormal);
        entry.SetStartSector(start);
        entry.SetSectorCount(sectors);
        start += sectors;
    }
    table.SetDataLengthLowByte(static_cast<std::uint8_t>(kDataLengthWithoutEntries + AreaEntryView::kLength * count));
    table.SetAreaCount(count);
}
