// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window of a first setup, and the work that the timer carries on after the commit: the
// drive's return, its tool area's disk, the tool volume and the copy of the application on it.
#include "app/AccessOutlets.h"
#include "app/AppDelegate.h"
#include "app/ReleaseNotice.h"
#include "app/TextFormat.h"
#include "device/IORegistry.h"
#include "disk/ToolPartition.h"

void AppDelegate::ShowTovakSettingWindow() {
    LoadWindowOnce(TovakSettingWindow,
                   outlets::TovakSettingWindow,
                   {{outlets::TovakSettingOKButton, &AppDelegate::TovakSettingOKAction}});
    TovakSettingWindow->SetText(outlets::TovakSettingText, Text("IDS_NOW_SETTING"));
    TovakSettingWindow->SetEnabled(outlets::TovakSettingOKButton, false);
    ShowWindow(*TovakSettingWindow);
}

bool AppDelegate::InitialSettingUnderWay() const {
    return InitialSettingState != InitialSettingPhase::kNone && InitialSettingState != InitialSettingPhase::kFinished;
}

// The text blinks once a second while the setup goes on, so that the owner sees it has not stopped.
void AppDelegate::ShowSettingProgress() {
    if (!InitialSettingUnderWay() || !TovakSettingWindow) {
        return;
    }
    TovakSettingWindow->SetText(outlets::TovakSettingText,
                                WaitCount % 2 != 0 ? Text("IDS_NOW_SETTING") : std::string());
}

void AppDelegate::AdvanceInitialSetting() {
    switch (InitialSettingState) {
        case InitialSettingPhase::kWaitingForDrive:
            WaitForDriveToReturn();
            break;
        case InitialSettingPhase::kWaitingForToolDisk:
            WaitForToolAreaDisk();
            break;
        case InitialSettingPhase::kToolDiskFound:
            // Run after this tick, so that the ticks that come while the disk service formats keep the window
            // blinking; a tick never starts inside another.
            InitialSettingState = InitialSettingPhase::kRebuildingToolVolume;
            platform_.loop.PostDefaultMode([this] { RebuildToolPartition(); });
            break;
        case InitialSettingPhase::kRebuildingToolVolume:
            // Nothing waits on the count now: it only drives the blinking.
            --WaitCount;
            break;
        case InitialSettingPhase::kNone:
        case InitialSettingPhase::kFinished:
            break;
    }
}

// The settings were written before the reconnect: the owner must know they are in force, or a new setup of a
// drive that is already set up would be tried.
namespace {

// Bytes in MB with one decimal, as the windows give sizes: "19.4".
std::string Megabytes(std::uint64_t bytes) {
    const std::uint64_t tenths = (bytes + 50'000) / 100'000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

void AppDelegate::ShowSetupDoneWithoutToolVolume(const std::string& reason) {
    ShowFailure(reason + "\n\n" + Text("IDS_ERR_SETUP_DONE_TOOL_VOLUME_MISSING"));
}

void AppDelegate::EndSetupWithoutToolVolume(const std::string& reason) {
    ShowSetupDoneWithoutToolVolume(reason);
    TerminateApplication();
}

void AppDelegate::WaitForDriveToReturn() {
    if (!Devices.WaitReconnectTovak) {
        InitialSettingState = InitialSettingPhase::kWaitingForToolDisk;
        WaitCount = kReconnectWaitTicks;
        return;
    }
    if (--WaitCount == 0) {
        EndSetupWithoutToolVolume(Text("IDS_ERR_NOT_FOUND_TOVAK"));
    }
}

void AppDelegate::WaitForToolAreaDisk() {
    g_BsdNameList.clear();
    GetBsdNameList(ReservedAreaDiskNumber);
    if (!g_BsdNameList.empty()) {
        InitialSettingState = InitialSettingPhase::kToolDiskFound;
        return;
    }
    if (--WaitCount == 0) {
        EndSetupWithoutToolVolume(Text("IDS_ERR_NOT_FOUND_TOVAK"));
    }
}

void AppDelegate::RebuildToolPartition() {
    const std::string disk = g_BsdNameList.empty() ? std::string() : g_BsdNameList.front();
    const bool formatted = FormatDrive(disk);
    const bool copied = formatted && CopyToolFile(disk);
    InitialSettingState = InitialSettingPhase::kFinished;
    if (!copied) {
        TerminateApplication();
        return;
    }
    TovakSettingWindow->SetText(outlets::TovakSettingText, Text("IDS_SETTING_COMPLETE"));
    TovakSettingWindow->SetEnabled(outlets::TovakSettingOKButton, true);
}

// Only the tool area's disk of the current drive, as the media scan finds it now and of the tool area's size,
// may be erased: a disk that is found under the tool area's number but has another size is not the tool area
// this setup wrote.
bool AppDelegate::FormatDrive(const std::string& bsdName) {
    std::optional<std::uint64_t> sectors;
    GetBsdNameList(ReservedAreaDiskNumber, &sectors);
    disk::ReleaseFailure inUse;
    const platform::DiskResult result =
        sectors == disk::kToolAreaSectors
            ? disk::FormatDrive(bsdName, g_BsdNameList, platform_.mounts, platform_.holders, platform_.disks, &inUse)
            : platform::DiskResult::Failure(disk::kDiskErrorNotTheDrivesToolDisk,
                                            "/dev/" + bsdName + " is not the size of the drive's tool area");
    if (result.Succeeded()) {
        return true;
    }
    const std::string reason = result.errorName == platform::kDiskErrorToolDiskInUse && !inUse.bsdName.empty()
                                   ? FormatText(Text("IDS_ERR_FORMAT_NOT_RELEASED"),
                                                {ReleaseFailureDevice(inUse), ReleaseFailureReason(*this, inUse)})
                               : result.errorMessage.empty() ? result.errorName
                                                             : result.errorMessage;
    ShowFailure(Text("IDS_ERR_FORMAT") + "\n\n" +
                FormatText(Text("IDS_ERR_FORMAT_DETAIL"), {"/dev/" + bsdName, reason}));
    return false;
}

bool AppDelegate::CopyToolFile(const std::string& bsdName) {
    const disk::CopyResult result = disk::CopyToolFile(bsdName, platform_.mounts, platform_.files);
    switch (result.outcome) {
        case disk::CopyOutcome::kCopied:
            return true;
        case disk::CopyOutcome::kNotMounted:
            ShowSetupDoneWithoutToolVolume(Text("IDS_ERR_TOOL_VOLUME_NOT_MOUNTED"));
            return false;
        case disk::CopyOutcome::kDoesNotFit:
            ShowSetupDoneWithoutToolVolume(
                FormatText(Text("IDS_ERR_TOOL_VOLUME_TOO_SMALL"),
                           {Megabytes(result.bytesNeeded), result.mountPoint, Megabytes(result.bytesFree)}));
            return false;
        case disk::CopyOutcome::kFailed:
            ShowSetupDoneWithoutToolVolume(FormatText(Text("IDS_ERR_FILE_COPY"), {result.source, result.destination}));
            return false;
    }
    return false;
}
