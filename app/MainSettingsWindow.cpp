// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>

#include "app/AppDelegate.h"
#include "app/SettingsOutlets.h"
#include "app/TextFormat.h"
#include "device/TOVAKctrl.h"
#include "disk/ToolPartition.h"

namespace {

using tovak::AreaEntryView;

// Erase periods up to 999 minutes are shown in minutes, longer ones in days.
constexpr std::uint32_t kLongestPeriodInMinutes = 59940;
constexpr std::uint32_t kSecondsPerDay = 86400;
constexpr std::uint32_t kSecondsPerMinute = 60;

// One MB is 2048 sectors and the remainder is dropped: 4096 sectors give 2, 4095 give 1.
std::uint64_t SectorsToMb(std::uint64_t sectors) {
    return sectors >> 11;
}

// Two upper-case digits and an "h", so type 10 becomes "0Ah"; the longest result, "FFh", fits the
// buffer with room to spare.
std::string HexTypeText(std::uint8_t type) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", type);
    return text;
}

}  // namespace

// The table view asks the controller for every cell.
class AppDelegate::AreaTableSource : public platform::TableSource {
public:
    // Only a reference is kept, so the delegate must outlive this source; each answer is taken
    // from the delegate's current view data.
    explicit AreaTableSource(const AppDelegate& app) : app_(app) {}
    int NumberOfRows() override { return app_.NumberOfRowsInTableView(); }
    std::string CellText(std::string_view column, int row) override { return app_.TableViewObjectValue(column, row); }

private:
    const AppDelegate& app_;
};

// The radio handlers and the table source are attached only when LoadWindowOnce returns true. On
// false the function leaves at once, and what was attached before stays in place.
void AppDelegate::LoadMainSettingsWindow() {
    if (!LoadWindowOnce(MainSettingsWindow,
                        outlets::MainSettingsWindow,
                        {{outlets::AreaSettingsButton, &AppDelegate::MainSettingsAreaSettingsAction},
                         {outlets::PasswordSettingsButton, &AppDelegate::MainSettingsPasswordSettingsAction},
                         {outlets::EncryptionKeyButton, &AppDelegate::MainSettingsEncryptionKeyAction},
                         {outlets::AutoClearEnabledCheckBox, &AppDelegate::MainSettingsAutoClearEnabledAction},
                         {outlets::EraseEncryptionKeyButton, &AppDelegate::MainSettingsAutoClearEraseAction},
                         {outlets::AutoLogOffEnabledCheckBox, &AppDelegate::MainSettingsAutoLogOffEnabledAction},
                         {outlets::ShowRemainingTimeCheckBox, &AppDelegate::MainSettingsShowRemainingTimeEnabledAction},
                         {outlets::MainSettingsOKButton, &AppDelegate::MainSettingsOKAction},
                         {outlets::MainSettingsSetTimeButton, &AppDelegate::MainSettingsSetTimeAction},
                         {outlets::MainSettingsClearAllButton, &AppDelegate::MainSettingsClearAllAction},
                         {outlets::MainSettingsCancelButton, &AppDelegate::MainSettingsCancelAction}})) {
        return;
    }
    auto& window = *MainSettingsWindow;
    // A radio group has one action; the cell picked chooses the handler.
    window.OnAction(outlets::EncryptionKeyAutoManualSelectRadioButton, [this] {
        // The tag is read when the action fires, not when the handler is attached. Any tag other
        // than the drive-key one counts as a typed key.
        if (MainSettingsWindow->SelectedRadioTag(outlets::EncryptionKeyAutoManualSelectRadioButton) ==
            outlets::kTagDriveKey) {
            MainSettingsEncryptionKeyAuto();
        } else {
            MainSettingsEncryptionKeyManual();
        }
    });
    window.OnAction(outlets::AutoClearDaysOrMinutesRadioButton, [this] {
        if (MainSettingsWindow->SelectedRadioTag(outlets::AutoClearDaysOrMinutesRadioButton) == outlets::kTagDays) {
            MainSettingsAutoClearDaysAction();
        } else {
            MainSettingsAutoClearMinutesAction();
        }
    });
    // The window is handed a plain pointer, so the member owns the source and has to keep it alive
    // for as long as the table may ask for cells.
    areaTableSource_ = std::make_unique<AreaTableSource>(*this);
    window.SetTableSource(outlets::AreaInfosTableView, areaTableSource_.get());
}

// The first display reads the area table from the drive, fills the controls and shows the window.
// Any other mode works on the plan already in memory and refreshes the table, the free capacity
// and the options that depend on a secure area. A failed read ends the run on the first display,
// when there is nothing usable to show; later it is only reported and the window stays open.
void AppDelegate::DisplayMainSettingsWindow(MainSettingsDisplay mode) {
    const bool firstDisplay = mode == MainSettingsDisplay::kFirstDisplay;
    LoadMainSettingsWindow();
    auto& window = *MainSettingsWindow;
    TextInputMode = text_input::kMainSettings;
    if (firstDisplay) {
        // The list gets exactly one entry, the drive already selected, and is then disabled: it
        // shows the choice and does not offer one.
        window.ComboRemoveAll(outlets::TovakDriveComboBox);
        window.ComboAddItem(outlets::TovakDriveComboBox,
                            FormatText(Text("IDS_DEVICE_ITEM"), {std::to_string(Devices.SelectedTovakIndex)}));
        window.ComboSelect(outlets::TovakDriveComboBox, 0);
        window.SetEnabled(outlets::TovakDriveComboBox, false);
        window.SetText(outlets::PCTimeText, "");
        window.SetText(outlets::DeviceTimeText, "");
        // Off until ShowExistingSetupOptions finds that the drive came with a secure area, since
        // only then is there a key to erase.
        window.SetEnabled(outlets::EraseEncryptionKeyButton, false);
        window.SetChecked(outlets::ShowRemainingTimeCheckBox, false);
        window.SetEnabled(outlets::ShowRemainingTimeCheckBox, false);
        // This has to come before the rebuild below, which works from the entries and the total
        // sector count that it stores in the plan.
        if (!ReadAreaTableOnFirstDisplay()) {
            TerminateApplication();
            return;
        }
    }
    // Besides filling the rows, this updates Flags.SecureAreaExist, which the choice of options
    // further down depends on.
    const AreaScan scan = RebuildAreaInfosViewData(firstDisplay);
    // At once, so that the table shows the plan even when a read below fails.
    window.ReloadTable(outlets::AreaInfosTableView);
    tovak::DeviceStatusRecord status;
    const auto statusRead =
        XDEV07_GetDeviceStatus(Devices.CurrentUsbIntf.get(), status.bytes.data(), status.kLength, 0);
    if (statusRead != platform::kStatusSuccess) {
        ErrorMessageBox(statusRead);
        if (firstDisplay) {
            TerminateApplication();
        }
        // On a later display the free capacity and the options keep their previous state, since
        // the lock state that decides them is unknown.
        return;
    }
    window.SetText(outlets::FreeCapacityText,
                   FormatText(Text("IDS_FREE_CAPACITY"), {std::to_string(SectorsToMb(scan.freeSectors))}));
    // The plan alone does not decide: in the full-lock state the options are off even though the
    // table still lists a secure area.
    if (!Flags.SecureAreaExist || status.SecurityState() == tovak::kStateFullLock) {
        DisableSecureAreaOptions();
    } else {
        // This and the first-display case below never both apply: on the first display a secure
        // area that is found counts as already existing, which makes newlySecure false.
        if (scan.newlySecure) {
            EnableNewSecureAreaOptions();
        }
        // The window has not been shown yet at this point, so a failed read ends the run without
        // showing half-filled options.
        if (firstDisplay && !ShowExistingSetupOptions(status)) {
            TerminateApplication();
            return;
        }
    }
    if (firstDisplay) {
        ShowWindow(window);
    }
    UpdateMainSettingsOKButton();
}

// Returns false only when the table could not be read; ReadAreaTable has reported the error by
// then, so the caller just ends the run.
bool AppDelegate::ReadAreaTableOnFirstDisplay() {
    if (!ReadAreaTable()) {
        return false;
    }
    if (!Flags.InitialSetting) {
        // The areas of a drive that is set up stay as they are.
        MainSettingsWindow->SetEnabled(outlets::AreaSettingsButton, false);
    }
    MainSettingsWindow->SetText(
        outlets::TotalCapacityText,
        FormatText(Text("IDS_TOTAL_CAPACITY"), {std::to_string(Plan.AreaSettingsDiskCapacity[0])}));
    return true;
}

// A drive whose first entry spans all its sectors is blank: it is set up for the first time, and the owner
// plans what is left beside the tool area.
bool AppDelegate::ReadAreaTable() {
    // A reference, so the drive's answer lands directly in the plan, where later rebuilds find it.
    auto& table = Plan.AreaInfos;
    const auto status = XDEV07_GetAreaInfos(Devices.CurrentUsbIntf.get(), table.bytes.data(), table.kLength);
    if (status != platform::kStatusSuccess) {
        ErrorMessageBox(status);
        return false;
    }
    Plan.TotalSectorCount = table.TotalSectors();
    // Decided before the total is adjusted, because only a blank drive still has to give up
    // sectors for the tool area.
    Flags.InitialSetting = table.Entry(0).IsUndivided();
    if (Flags.InitialSetting) {
        // The smaller of the two is subtracted, so a total below the tool area's size ends at 0
        // instead of wrapping.
        Plan.TotalSectorCount -= std::min(Plan.TotalSectorCount, disk::kToolAreaSectors);
    }
    // Taken after the deduction, so on a blank drive the total capacity shown is what the owner
    // can really plan.
    Plan.AreaSettingsDiskCapacity[0] = SectorsToMb(Plan.TotalSectorCount);
    return true;
}

// One row for every entry the table holds (at most the twelve that fit in it). The free capacity counts all
// of them and never wraps below zero; an all-sectors entry is neither converted nor subtracted.
AppDelegate::AreaScan AppDelegate::RebuildAreaInfosViewData(bool firstDisplay) {
    auto& view = Plan.AreaInfosViewData;
    // Starting from an empty view keeps rows of a longer earlier table from surviving into a
    // shorter one.
    view = AreaInfosView{};
    view.areaCount = Plan.AreaInfos.EntryCount();
    AreaScan scan;
    scan.freeSectors = Plan.TotalSectorCount;
    bool secureFound = false;
    for (std::size_t i = 0; i < view.areaCount; ++i) {
        const auto entry = Plan.AreaInfos.Entry(i);
        auto& row = view.areaData[i];
        row.type = entry.AreaType();
        if (row.type == AreaEntryView::kTypeSecure) {
            secureFound = true;
            // Only on the first display do the entries come straight from the drive. A secure area
            // found later may be just the owner's plan, so it must not be marked as already
            // existing.
            if (firstDisplay) {
                Flags.SecureAreaAlreadyExist = true;
            }
        }
        const std::uint64_t count = entry.SectorCount();
        // The marker is stored unconverted because TableViewObjectValue compares the capacity with
        // it; shifted to MB it would no longer match.
        if (count == AreaEntryView::kAllSectors) {
            row.capacity = AreaEntryView::kAllSectors;
        } else {
            // With 20480 sectors in total and areas of 8192 and 4096, the rows show 4 and 2 MB and
            // 8192 sectors, 4 MB, remain free.
            scan.freeSectors -= std::min(scan.freeSectors, count);
            row.capacity = SectorsToMb(count);
        }
    }
    // This must precede the next line, as it needs SecureAreaExist from the previous rebuild. It
    // is true only on the change from no secure area to one, so further rebuilds do not put the
    // owner's choices back to the defaults.
    scan.newlySecure = !Flags.SecureAreaAlreadyExist && !Flags.SecureAreaExist && secureFound;
    Flags.SecureAreaExist = secureFound;
    return scan;
}

// Without a secure area (or with a drive that has lost its key) there is nothing to protect: no passwords,
// key or periods.
void AppDelegate::DisableSecureAreaOptions() {
    auto& window = *MainSettingsWindow;
    window.SetEnabled(outlets::PasswordSettingsButton, false);
    window.SetEnabled(outlets::EncryptionKeyAutoManualSelectRadioButton, false);
    window.SetEnabled(outlets::EncryptionKeyButton, false);
    // A key typed for an area that has since been dropped from the plan must not carry over to one
    // planned later.
    StrEncryptionKey.Clear();
    window.SetChecked(outlets::AutoClearEnabledCheckBox, false);
    window.SetEnabled(outlets::AutoClearEnabledCheckBox, false);
    // EnableNewSecureAreaOptions sets neither this group nor the two period texts, so the values
    // left here are what a newly planned area starts with.
    window.SelectRadioTag(outlets::AutoClearDaysOrMinutesRadioButton, outlets::kTagDays);
    window.SetEnabled(outlets::AutoClearDaysOrMinutesRadioButton, false);
    window.SetText(outlets::AutoClearText, "");
    window.SetEnabled(outlets::AutoClearText, false);
    window.SetEnabled(outlets::AutoLogOffEnabledCheckBox, false);
    window.SetChecked(outlets::AutoLogOffEnabledCheckBox, false);
    window.SetText(outlets::AutoLogOffText, "");
    window.SetEnabled(outlets::AutoLogOffText, false);
}

// The owner has just planned the first secure area: its options start from their defaults.
void AppDelegate::EnableNewSecureAreaOptions() {
    auto& window = *MainSettingsWindow;
    window.SetEnabled(outlets::PasswordSettingsButton, true);
    window.SetEnabled(outlets::EncryptionKeyAutoManualSelectRadioButton, true);
    window.SelectRadioTag(outlets::EncryptionKeyAutoManualSelectRadioButton, outlets::kTagDriveKey);
    // The button belongs to the typed key, so it stays off while the drive's own key is selected,
    // just as in MainSettingsEncryptionKeyAuto.
    window.SetEnabled(outlets::EncryptionKeyButton, false);
    window.SetChecked(outlets::AutoClearEnabledCheckBox, false);
    window.SetEnabled(outlets::AutoClearEnabledCheckBox, true);
    // The period controls stay off while their check boxes are clear; only the boxes themselves
    // can be used at first.
    window.SetEnabled(outlets::AutoClearDaysOrMinutesRadioButton, false);
    window.SetEnabled(outlets::AutoClearText, false);
    window.SetChecked(outlets::AutoLogOffEnabledCheckBox, false);
    window.SetEnabled(outlets::AutoLogOffEnabledCheckBox, true);
    window.SetEnabled(outlets::AutoLogOffText, false);
    UpdateCheckBoxShowRemainingTime();
}

// The options of a drive whose secure area exists, as the drive has them. The key of an existing secure
// area cannot be changed, so its mode is only shown.
bool AppDelegate::ShowExistingSetupOptions(const tovak::DeviceStatusRecord& status) {
    auto& window = *MainSettingsWindow;
    if (Flags.SecureAreaAlreadyExist) {
        window.SetEnabled(outlets::PasswordSettingsButton, true);
        // Taken from the drive, so that the password settings start with the number of passwords
        // it really uses.
        PasswordSettingsParameters.Use1stAnd2ndPassword = status.SecondPasswordEnabled();
        window.SetEnabled(outlets::EncryptionKeyAutoManualSelectRadioButton, false);
        window.SetEnabled(outlets::EncryptionKeyButton, false);
        window.SelectRadioTag(outlets::EncryptionKeyAutoManualSelectRadioButton,
                              status.AutoEncryptionKey() ? outlets::kTagDriveKey : outlets::kTagTypedKey);
        window.SetEnabled(outlets::EraseEncryptionKeyButton, true);
        UpdateCheckBoxShowRemainingTime();
    }
    tovak::TimeStatusRecord timeStatus;
    const auto read =
        XDEV07_TOVAK_GetTimeStatus(Devices.CurrentUsbIntf.get(), timeStatus.bytes.data(), timeStatus.kLength, 0);
    // False tells the caller to end the run: without the time status the periods in force on the
    // drive cannot be shown.
    if (read != platform::kStatusSuccess) {
        ErrorMessageBox(read);
        return false;
    }
    // All three controls are enabled first; the branch for a period of 0, which means auto-clear
    // is off, then disables the unit and the text again.
    window.SetEnabled(outlets::AutoClearEnabledCheckBox, true);
    window.SetEnabled(outlets::AutoClearDaysOrMinutesRadioButton, true);
    window.SetEnabled(outlets::AutoClearText, true);
    const std::uint32_t erase = timeStatus.ErasePeriod();
    window.SetChecked(outlets::AutoClearEnabledCheckBox, erase != 0);
    if (erase == 0) {
        window.SetEnabled(outlets::AutoClearDaysOrMinutesRadioButton, false);
        window.SetEnabled(outlets::AutoClearText, false);
    } else if (erase > kLongestPeriodInMinutes) {
        window.SelectRadioTag(outlets::AutoClearDaysOrMinutesRadioButton, outlets::kTagDays);
        // A period of 172800 seconds is above the limit for minutes and is shown as 172800 / 86400
        // = 2 days.
        window.SetText(outlets::AutoClearText, std::to_string(erase / kSecondsPerDay));
    } else {
        window.SelectRadioTag(outlets::AutoClearDaysOrMinutesRadioButton, outlets::kTagMinutes);
        // The limit itself still falls here: 59940 / 60 = 999 minutes, so the field needs no more
        // than three digits.
        window.SetText(outlets::AutoClearText, std::to_string(erase / kSecondsPerMinute));
    }
    window.SetEnabled(outlets::AutoLogOffEnabledCheckBox, true);
    window.SetEnabled(outlets::AutoLogOffText, true);
    // The period has 16 bits, so it is at most 65535 seconds, or 1092 whole minutes; no unit
    // choice is needed as for auto-clear.
    const std::uint16_t idle = timeStatus.IdleLockPeriod();
    window.SetChecked(outlets::AutoLogOffEnabledCheckBox, idle != 0);
    if (idle == 0) {
        window.SetEnabled(outlets::AutoLogOffText, false);
    } else {
        window.SetText(outlets::AutoLogOffText, std::to_string(idle / kSecondsPerMinute));
    }
    // The drive's exact seconds are passed on, not the numbers shown, which have lost their
    // remainder: 90 seconds appears as 1 minute.
    NoteShownPeriods(erase, idle);
    return true;
}

// Counts the rows of the last rebuild, not the entries of the plan, so a changed plan reaches the
// table only after RebuildAreaInfosViewData has run.
int AppDelegate::NumberOfRowsInTableView() const {
    return Plan.AreaInfosViewData.areaCount;
}

std::string AppDelegate::TableViewObjectValue(std::string_view columnIdentifier, int row) const {
    const auto& view = Plan.AreaInfosViewData;
    // The range is checked before the row is used as an index. A capacity of 0, which an area
    // under 2048 sectors also gets, leaves the whole row blank though it still counts as a row.
    if (row < 0 || row >= view.areaCount || view.areaData[static_cast<std::size_t>(row)].capacity == 0) {
        return "";
    }
    const auto& cell = view.areaData[static_cast<std::size_t>(row)];
    // The marker outranks the stored type: such an entry is shown as a free area whatever its type
    // byte says.
    const bool allSectors = cell.capacity == AreaEntryView::kAllSectors;
    if (columnIdentifier == "ColumnIDDisk") {
        // Rows count from 0 and the names from 1, so the first row is "Disk1".
        return "Disk" + std::to_string(row + 1);
    }
    if (columnIdentifier == "ColumnIDType") {
        if (allSectors) {
            return Text("IDS_FREE_AREA");
        }
        switch (cell.type) {
            case AreaEntryView::kTypeSecure:
                return Text("IDS_SECURE_AREA");
            case AreaEntryView::kTypeNormal:
                return Text("IDS_NORMAL_AREA");
            default:
                // A type with no name here is shown by its number, so that an unexpected area
                // remains visible to the owner.
                return HexTypeText(cell.type);
        }
    }
    if (columnIdentifier == "ColumnIDCapacity") {
        return allSectors ? Text("IDS_ALL_SECTORS") : std::to_string(cell.capacity) + "MB";
    }
    return "";
}

// Ends the whole run rather than just closing the window; this handler itself sends no request to
// the drive, so the plan is not applied from here.
void AppDelegate::MainSettingsCancelAction() {
    TerminateApplication();
}
