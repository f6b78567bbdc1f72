// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "BuildConstants.h"
#include "device/DeviceRecords.h"
#include "sim/Hex.h"
#include "support/AppFixture.h"
#include "support/SysfsFixture.h"

namespace settings_flow {

using testing_support::AppWorld;
using testing_support::BlockOf;

using testing_support::kAreaTableRead;
using testing_support::kLogoutRequest;
using testing_support::kStatusRead;

// The requests of the flows, as AppWorld::Requests writes them.
inline constexpr const char* kSpinUpPoll = "C0 C0 0001 0000 0024";
inline constexpr const char* kIdleLockOff = "40 BD 0000 0000 0000";
inline constexpr const char* kEraseOff = "40 BC 0000 0000 0000";
inline constexpr const char* kHintCleared = "40 B7 0001 0FFF 0001 data=01";
inline constexpr const char* kAreaReset = "40 C5 0003 0000 0000";
inline constexpr const char* kEncryptionClear = "40 B0 0002 0000 0004";

// The erase-period request for `seconds`: the low half travels in wValue, the high half in wIndex.
inline std::string ErasePeriodRequest(std::uint32_t seconds) {
    char line[32];
    std::snprintf(line, sizeof line, "40 BC %04X %04X 0000", seconds & 0xFFFF, seconds >> 16);
    return line;
}

inline std::string IdleLockRequest(std::uint16_t seconds) {
    char line[32];
    std::snprintf(line, sizeof line, "40 BD %04X 0000 0000", seconds);
    return line;
}

// A password-setting request of a change (flags 0 and 0): the block with these flags, trials and the
// password blocks of these texts from Digest1 on.
inline std::string ChangeFormRequest(std::uint8_t flags,
                                     std::uint8_t trials,
                                     std::initializer_list<std::string> passwords,
                                     std::uint16_t length) {
    tovak::PasswordSettingBlock block;
    block.SetAuthFlags(flags);
    block.SetTrialCount(trials);
    int number = 1;
    for (const auto& password : passwords) {
        block.SetDigest(number++, BlockOf(password).data());
    }
    char setup[32];
    std::snprintf(setup, sizeof setup, "40 B1 0000 0000 %04X", length);
    return std::string(setup) + " data=" + sim::ToHex(block.bytes.data(), length);
}

// The remaining-time choice stored after a successful change.
inline std::string HintWrite(bool showRemainingTime) {
    return std::string("40 B7 0001 0FFF 0001 data=") + (showRemainingTime ? "01" : "00");
}

// What the owner types into the password change dialog.
struct PasswordChange {
    std::string current1st;
    std::string new1st;
    std::string current2nd;
    std::string new2nd;
    std::string trials;
};

// A set-up drive (a normal, a secure and the tool area: disks sdb, sdc and sdd in the fixture tree, the
// normal and the secure area's volumes mounted) with the main settings window open on it: from the
// unlocking window's Setup for an unlocked drive, else as the dispatch opens it.
struct SettingsFlow {
    static constexpr const char* kSerial = "TVK0009";

    sim::SimDrive& OpenSettings(sim::DriveState state) {
        auto& drive = world.AddDrive(std::move(state));
        testing_support::SysfsFixture sysfs(world.SysfsRoot());
        const auto usb = sysfs.AddUsbDevice(2, 1, build::kVendorId, build::kProductId, std::string(kSerial));
        sysfs.AddUsbDisk(usb, 0, {"sdb", "ZOLMERA", "TOVAK DISK1", 1});
        sysfs.AddUsbDisk(usb, 1, {"sdc", "ZOLMERA", "TOVAK DISK2", 1});
        sysfs.AddUsbDisk(usb, 2, {"sdd", "ZOLMERA", "TOVAK DISK3", 1});
        std::ofstream(world.MountsFile()) << "/dev/vda1 / ext4 rw 0 0\n"
                                          << "/dev/sdb1 /media/owner/DISK1 vfat rw 0 0\n"
                                          << "/dev/sdc1 /media/owner/DISK2 vfat rw 0 0\n";
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        if (auto* unlocking = world.Toolkit().FindWindow("UnlockingWindow"); unlocking != nullptr) {
            unlocking->Click("UnlockingSetup");
        }
        EXPECT_NE(world.Toolkit().FindWindow("MainSettingsWindow"), nullptr);
        drive.ClearRequestLog();
        world.Toolkit().ClearAlerts();
        return drive;
    }

    platform::HeadlessWindow& Settings() { return *world.Toolkit().FindWindow("MainSettingsWindow"); }

    // Opens the password change dialog from the settings window and accepts it with these texts.
    void ChangePasswords(const PasswordChange& change) {
        world.Toolkit().OnModalRun("PasswordChangeWindow", [change](platform::HeadlessWindow& dialog) {
            dialog.TypeText("PC_Current1stPasswordText", change.current1st);
            dialog.TypeText("PC_New1stPasswordText", change.new1st);
            dialog.TypeText("PC_AgainNew1stPasswordText", change.new1st);
            if (dialog.IsEnabled("PC_Current2ndPasswordText")) {
                dialog.TypeText("PC_Current2ndPasswordText", change.current2nd);
                dialog.TypeText("PC_New2ndPasswordText", change.new2nd);
                dialog.TypeText("PC_AgainNew2ndPasswordText", change.new2nd);
                dialog.TypeText("PC_2ndPasswordNumberOfTrials", change.trials);
            }
            ASSERT_TRUE(dialog.IsEnabled("PC_OKButton"));
            dialog.Click("PC_OKButton");
        });
        Settings().Click("PasswordSettingsButton");
    }

    std::vector<std::string> Requests(const sim::SimDrive& drive) const { return AppWorld::Requests(drive); }

    AppWorld world;
};

}  // namespace settings_flow
