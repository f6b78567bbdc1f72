// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "BuildConstants.h"
#include "app/TextFormat.h"
#include "device/IORegistry.h"
#include "device/TOVAKctrl.h"
#include "digest/PasswordBlock.h"
#include "sim/Hex.h"
#include "support/AppFixture.h"
#include "support/SysfsFixture.h"
#include "support/UsualSetupPlan.h"

namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing_support::AppWorld;
using testing_support::kStatusRead;
using testing_support::kTimeStatusRead;

constexpr char kSerial[] = "TVK0100";
constexpr std::uint64_t kMb = 2048;  // sectors

// The request lines of the commit, as AppWorld::Requests writes them.
std::string Entry(std::uint8_t type, std::uint8_t flags, std::uint64_t start, std::uint64_t count) {
    std::uint8_t bytes[20] = {type, flags};
    tovak::WriteBigEndian64(bytes + 4, start);
    tovak::WriteBigEndian64(bytes + 12, count);
    return sim::ToHex(bytes, sizeof bytes);
}

std::string AreaRequest(const std::vector<std::string>& entries) {
    char run[48];  // room for any size_t in hex, which GCC checks at -O2
    std::snprintf(run, sizeof run, "40 C4 0000 0000 %04zX data=", 20 * entries.size());
    std::string line = run;
    for (const auto& entry : entries) {
        line += entry;
    }
    return line;
}

std::string EncryptionRequest(std::uint8_t autoKey, const std::vector<std::uint8_t>& key) {
    std::vector<std::uint8_t> block(72);
    std::memcpy(block.data(), build::kEncryptionTag, 4);
    block[4] = 0x03;
    block[5] = autoKey;
    std::copy(key.begin(), key.end(), block.begin() + 8);
    return "40 B0 0002 0000 0048 data=" + sim::ToHex(block.data(), block.size());
}

std::string PasswordRequest(std::uint8_t flags,
                            std::uint8_t trials,
                            const std::string& first,
                            const std::optional<std::string>& second) {
    std::vector<std::uint8_t> block(72);
    block[0] = flags;
    block[2] = 1;
    block[4] = trials;
    SetPasswordData(first, block.data() + 8);
    if (second) {
        SetPasswordData(*second, block.data() + 40);
    }
    return "40 B1 0002 0000 0048 data=" + sim::ToHex(block.data(), block.size());
}

std::string ErasePeriodRequest(std::uint32_t seconds) {
    char line[32];
    std::snprintf(line, sizeof line, "40 BC %04X %04X 0000", seconds & 0xFFFF, seconds >> 16);
    return line;
}

std::string IdleLockRequest(std::uint16_t seconds) {
    char line[32];
    std::snprintf(line, sizeof line, "40 BD %04X 0000 0000", seconds);
    return line;
}

constexpr char kSpinUpRead[] = "C0 C0 0001 0000 0024";
constexpr char kReconnectRequest[] = "40 C1 0001 0001 0000";

struct Area {
    std::uint64_t mb;
    bool secure;
};

struct Options {
    std::optional<std::pair<int, int>> autoClear;  // number, unit tag (0 days, 1 minutes)
    std::optional<int> autoLogOffMinutes;
};

// The simulated host's disk service, with a say over the erase of the tool disk.
class ToolDiskService : public platform::DiskOperations {
public:
    using Erase = std::function<platform::DiskResult(const std::string& bsdName, const std::string& label)>;

    explicit ToolDiskService(sim::SimulatedHost& host) : host_(host) {}

    platform::DiskResult Eject(const std::string& bsdName) override { return host_.Eject(bsdName); }
    platform::DiskResult Unmount(const std::string& bsdName) override { return host_.Unmount(bsdName); }
    platform::DiskResult ReleaseHolder(const std::string& holderName) override {
        return host_.ReleaseHolder(holderName);
    }
    platform::DiskResult EraseToolDisk(const std::string& bsdName, const std::string& label) override {
        erased.push_back(bsdName + " " + label);
        return erase ? erase(bsdName, label) : host_.EraseToolDisk(bsdName, label);
    }
    platform::DiskResult Mount(const std::string& bsdName) override { return host_.Mount(bsdName); }

    Erase erase;
    std::vector<std::string> erased;

private:
    sim::SimulatedHost& host_;
};

// The real file operations, on a tool volume with as much free space as the test says.
class ToolVolumeFiles : public platform::PosixHostFiles {
public:
    using PosixHostFiles::PosixHostFiles;
    std::optional<std::uint64_t> FreeSpace(const std::string& folder) const override {
        return freeSpace ? freeSpace : PosixHostFiles::FreeSpace(folder);
    }
    std::optional<std::uint64_t> freeSpace;
};

// A blank drive on the simulated host, the application started from a bundle of the test's own, its main
// settings window open for a first run, and the owner's choices put in place as the window and its
// dialogs leave them.
class SetupRun {
public:
    SetupRun() {
        fs::create_directories(bundle_ / "bin");
        fs::create_directories(bundle_ / fs::path(build::kBundleMarker).parent_path());
        std::ofstream(bundle_ / "bin/tovak") << "program";
        std::ofstream(bundle_ / build::kBundleMarker) << "";
        world.UseHostFiles(files_);
        world.UseDiskOperations(disks);
    }

    sim::SimDrive& Start() {
        auto& drive = world.AddDrive(sim::MakeBlankDrive(kSerial));
        world.Host().Refresh();
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        drive.ClearRequestLog();
        return drive;
    }

    void PlanAreas(const std::vector<Area>& areas) {
        auto& table = world.App().Plan.AreaInfos;
        std::uint64_t start = 0;
        bool secure = false;
        // The area settings dialog clears each entry before it fills it in.
        std::memset(table.Entries(), 0, table.bytes.size() - tovak::AreaInfosRecord::kHeaderLength);
        for (std::size_t i = 0; i < areas.size(); ++i) {
            auto entry = table.Entry(i);
            entry.SetAreaType(areas[i].secure ? tovak::AreaEntryView::kTypeSecure : tovak::AreaEntryView::kTypeNormal);
            entry.SetAreaFlags(areas[i].secure ? 0x81 : 0x01);
            entry.SetStartSector(start);
            entry.SetSectorCount(areas[i].mb * kMb);
            start += areas[i].mb * kMb;
            secure |= areas[i].secure;
        }
        table.SetDataLengthLowByte(static_cast<std::uint8_t>(10 + 20 * areas.size()));
        table.SetAreaCount(static_cast<std::uint8_t>(areas.size()));
        world.App().Flags.SecureAreaExist = secure;
    }

    void ChoosePasswords(const std::string& first, const std::optional<std::string>& second, int trials) {
        auto& passwords = world.App().PasswordSettingsParameters;
        std::string text = first;
        passwords.strNew1stPassword = tovak::Secret::TakeText(text);
        passwords.Use1stAnd2ndPassword = second.has_value();
        if (second) {
            text = *second;
            passwords.strNew2ndPassword = tovak::Secret::TakeText(text);
            passwords.NumberOfTrials = trials;
        }
    }

    void ChooseKey(const std::optional<std::string>& typedKey) {
        Main().SelectRadioTag("EncryptionKeyAutoManualSelectRadioButton", typedKey ? 1 : 0);
        std::string text = typedKey.value_or("");
        world.App().StrEncryptionKey = tovak::Secret::TakeText(text);
    }

    void ChooseOptions(const Options& options) {
        Main().SetChecked("AutoClearEnabledCheckBox", options.autoClear.has_value());
        if (options.autoClear) {
            Main().SetText("AutoClearText", std::to_string(options.autoClear->first));
            Main().SelectRadioTag("AutoClearDaysOrMinutesRadioButton", options.autoClear->second);
        }
        Main().SetChecked("AutoLogOffEnabledCheckBox", options.autoLogOffMinutes.has_value());
        if (options.autoLogOffMinutes) {
            Main().SetText("AutoLogOffText", std::to_string(*options.autoLogOffMinutes));
        }
    }

    // The setup of the examples: 100 MB normal, 50 MB secure, two passwords with 5 trials, the drive's key,
    // auto-clear after 3 days, auto-log-off after 30 minutes.
    void ChooseUsualSetup() {
        PlanAreas({{100, false}, {50, true}});
        ChoosePasswords("first pw", "second pw", 5);
        ChooseKey(std::nullopt);
        ChooseOptions({{{3, 0}}, 30});
    }

    void PressOK() { world.App().MainSettingsOKAction(); }

    // One second: the timer's tick, then the bus brings back a drive whose reconnect time has come.
    void Tick(int seconds = 1) {
        for (int i = 0; i < seconds; ++i) {
            world.Loop().AdvanceSeconds(1);
            world.Bus().Poll();
        }
    }

    // The first `count` requests other than the timer's clock reads.
    static std::vector<std::string> CommitRequests(const sim::SimDrive& drive, std::size_t count = SIZE_MAX) {
        auto lines = AppWorld::Requests(drive);
        std::erase(lines, std::string(kTimeStatusRead));
        lines.resize(std::min(count, lines.size()));
        return lines;
    }

    platform::HeadlessWindow& Main() { return *world.Toolkit().FindWindow("MainSettingsWindow"); }
    platform::HeadlessWindow* Progress() { return world.Toolkit().FindWindow("TovakSettingWindow"); }
    std::string ProgressText() { return Progress()->Text("TovakSettingText"); }
    // Runs the timer from the commit until the tool partition is rebuilt (or the run ends).
    void RunToTheEnd() {
        Tick(5);
        world.Loop().RunPending();
    }
    std::string Bundle() const { return bundle_.string(); }
    fs::path ToolVolume() { return world.Host().VolumesFolder() / (std::string(kSerial) + " TOVAK TOOL"); }

    AppWorld world{AppWorld::DiskService::kSimulatedHost};
    ToolDiskService disks{world.Host()};
    ToolVolumeFiles& Files() { return files_; }

private:
    fs::path bundle_ = world.Folder() / "apps/tovak";
    ToolVolumeFiles files_{[this] {
        platform::PosixHostFiles::Locations locations;
        locations.bundle = bundle_.string();
        locations.applicationsFolder = (world.Folder() / "home/Applications").string();
        locations.procRoot = (world.Folder() / "proc").string();
        return locations;
    }()};
};

std::vector<std::string> UsualCommitRequests() {
    return {kSpinUpRead,
            AreaRequest({Entry(0x00, 0x41, 0, 100 * kMb),
                         Entry(0x40, 0xC1, 100 * kMb, 50 * kMb),
                         Entry(0x00, 0x41, 150 * kMb, 40960)}),
            EncryptionRequest(0x80, {}),
            PasswordRequest(0x02, 5, "second pw", std::nullopt),
            PasswordRequest(0x0B, 0, "first pw", "second pw"),
            ErasePeriodRequest(3 * 86400),
            IdleLockRequest(1800)};
}

TEST(FirstSetupTest, SendsTheAreasWithTheToolAreaTheKeyThePasswordsAndThePeriodsThenReconnects) {
    SetupRun run;
    auto& drive = run.Start();
    run.ChooseUsualSetup();

    run.PressOK();

    auto& app = run.world.App();
    EXPECT_THAT(run.world.AlertMessages(), IsEmpty());
    EXPECT_THAT(SetupRun::CommitRequests(drive, 7), ElementsAreArray(UsualCommitRequests()));
    EXPECT_EQ(SetupRun::CommitRequests(drive).back(), kReconnectRequest);
    EXPECT_EQ(app.ReservedAreaDiskNumber, 3);
    EXPECT_EQ(app.InitialSettingState, InitialSettingPhase::kWaitingForDrive);
    EXPECT_EQ(app.WaitCount, 60);
    EXPECT_TRUE(app.Devices.WaitReconnectTovak);
    EXPECT_FALSE(run.Main().IsVisible());
    ASSERT_NE(run.Progress(), nullptr);
    EXPECT_TRUE(run.Progress()->IsVisible());
    EXPECT_TRUE(run.Progress()->WasCentered());
    EXPECT_EQ(run.ProgressText(), run.world.Text("IDS_NOW_SETTING"));
    EXPECT_FALSE(run.Progress()->IsEnabled("TovakSettingOKButton"));
    // The owner's plan is kept as it was; the table sent had the tool area behind it. The password texts are
    // on the drive now and gone here.
    EXPECT_EQ(app.Plan.AreaInfos.AreaCount(), 2);
    EXPECT_TRUE(app.PasswordSettingsParameters.strNew1stPassword.Empty());
    EXPECT_TRUE(app.PasswordSettingsParameters.strNew2ndPassword.Empty());
}

TEST(FirstSetupTest, ATypedKeyIsGoneFromTheApplicationOnceSent) {
    SetupRun run;
    run.Start();
    run.ChooseUsualSetup();
    run.ChooseKey("00112233");
    run.PressOK();
    EXPECT_EQ(run.world.App().InitialSettingState, InitialSettingPhase::kWaitingForDrive);
    EXPECT_TRUE(run.world.App().StrEncryptionKey.Empty());
}

// The drive leaves the bus at each request of the commit: one notice that it is not found, nothing more.
TEST(FirstSetupTest, ADriveUnpluggedDuringTheCommitIsNotFound) {
    for (std::uint64_t leaving = 1; leaving <= 7; ++leaving) {
        SetupRun run;
        auto& drive = run.Start();
        run.ChooseUsualSetup();
        drive.LeaveBusAtRequest(drive.RequestCount() + leaving);

        run.PressOK();

        // From the request after the areas on, the drive has kept part of the setup, and the notice says so.
        const std::string partly = leaving > 2 ? "\n\n" + run.world.Text("IDS_ERR_SETUP_PARTLY_DONE") : "";
        EXPECT_THAT(run.world.AlertMessages(), ElementsAre(run.world.Text("IDS_ERR_NOT_FOUND_TOVAK") + partly))
            << leaving;
        EXPECT_EQ(AppWorld::Requests(drive).size(), leaving) << leaving;
        EXPECT_EQ(run.world.App().InitialSettingState, InitialSettingPhase::kNone) << leaving;
    }
}

TEST(FirstSetupTest, OneNormalAreaSendsItsAreasAndThePeriodsOnly) {
    SetupRun run;
    auto& drive = run.Start();
    run.PlanAreas({{100, false}});
    run.ChooseOptions({std::nullopt, std::nullopt});

    run.PressOK();

    EXPECT_THAT(SetupRun::CommitRequests(drive, 4),
                ElementsAre(kSpinUpRead,
                            AreaRequest({Entry(0x00, 0x41, 0, 100 * kMb), Entry(0x00, 0x41, 100 * kMb, 40960)}),
                            ErasePeriodRequest(0),
                            IdleLockRequest(0)));
    EXPECT_EQ(run.world.App().ReservedAreaDiskNumber, 2);
    EXPECT_EQ(SetupRun::CommitRequests(drive).back(), kReconnectRequest);
}

TEST(FirstSetupTest, OnePasswordIsOneBlockAndThePeriodsComeInSeconds) {
    const struct {
        Options options;
        std::uint32_t erase;
        std::uint16_t idle;
    } cases[] = {
        {{{{15, 1}}, std::nullopt}, 900, 0},
        {{std::nullopt, 999}, 0, 59940},
        {{{{9999, 0}}, 1}, 9999u * 86400u, 60},
    };
    for (const auto& [options, erase, idle] : cases) {
        SetupRun run;
        auto& drive = run.Start();
        run.PlanAreas({{50, true}});
        run.ChoosePasswords("only", std::nullopt, 0);
        run.ChooseKey(std::nullopt);
        run.ChooseOptions(options);

        run.PressOK();

        EXPECT_THAT(SetupRun::CommitRequests(drive, 6),
                    ElementsAre(kSpinUpRead,
                                AreaRequest({Entry(0x40, 0xC1, 0, 50 * kMb), Entry(0x00, 0x41, 50 * kMb, 40960)}),
                                EncryptionRequest(0x80, {}),
                                PasswordRequest(0x02, 0, "only", std::nullopt),
                                ErasePeriodRequest(erase),
                                IdleLockRequest(idle)))
            << erase;
    }
}

TEST(FirstSetupTest, ATypedKeyFillsTheKeyBytesInTheOrderTyped) {
    const struct {
        std::string typed;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"0123abCD", {0x01, 0x23, 0xAB, 0xCD}},
        {"0123ABcd", {0x01, 0x23, 0xAB, 0xCD}},
        {std::string(126, '0') + "a5",
         [] {
             std::vector<std::uint8_t> key(64, 0);
             key[63] = 0xA5;
             return key;
         }()},
    };
    for (const auto& [typed, bytes] : cases) {
        SetupRun run;
        auto& drive = run.Start();
        run.PlanAreas({{50, true}});
        run.ChoosePasswords("only", std::nullopt, 0);
        run.ChooseKey(typed);
        run.ChooseOptions({});

        run.PressOK();

        EXPECT_EQ(SetupRun::CommitRequests(drive, 3).back(), EncryptionRequest(0, bytes)) << typed;
    }
}

TEST(FirstSetupTest, ATypedKeyNotYetEnteredStopsAfterTheReleaseBeforeAnyRequest) {
    SetupRun run;
    auto& drive = run.Start();
    run.PlanAreas({{100, false}, {50, true}});
    run.ChoosePasswords("first pw", std::nullopt, 0);
    run.ChooseKey("");
    run.ChooseOptions({});

    run.PressOK();

    EXPECT_THAT(run.world.AlertMessages(), ElementsAre(run.world.Text("IDS_ERR_ENCRYPTION_MANUAL_KEY_NOT_SETUP")));
    EXPECT_THAT(AppWorld::Requests(drive), IsEmpty());
    std::ifstream mounts(run.world.Host().MountsFile());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mounts), {}), "") << "the volumes were released";
    EXPECT_TRUE(run.Main().IsEnabled("MainSettingsOKButton"));
    EXPECT_EQ(run.world.App().InitialSettingState, InitialSettingPhase::kNone);
}

TEST(FirstSetupTest, AVolumeThatCannotBeReleasedStopsBeforeAnyRequest) {
    SetupRun run;
    auto& drive = run.Start();
    run.ChooseUsualSetup();
    ASSERT_TRUE(run.world.Host().SetBusy("sdb1", true));

    run.PressOK();

    ASSERT_EQ(run.world.AlertMessages().size(), 1u);
    EXPECT_THAT(run.world.AlertMessages()[0], HasSubstr(run.world.Text("IDS_ERR_UNMOUNT")));
    EXPECT_THAT(AppWorld::Requests(drive), IsEmpty());
    EXPECT_TRUE(run.Main().IsEnabled("MainSettingsOKButton"));
}

// A request refused at each step: one notice, which says once the drive took the areas that it is partly set
// up, nothing sent after it but the read of its sense data, the window open with OK enabled again. Pressing OK
// once more sends the owner's plan with one tool area again.
TEST(FirstSetupTest, ARefusedRequestStopsTheSetupAndARepeatSendsThePlanAfresh) {
    for (std::size_t failing = 2; failing <= 7; ++failing) {
        SetupRun run;
        auto& drive = run.Start();
        run.ChooseUsualSetup();
        drive.FailRequest(drive.RequestCount() + failing, {platform::kStatusStall, sim::Sense{0x05, 0x24, 0x00}});

        run.PressOK();

        const auto expected = UsualCommitRequests();
        std::vector<std::string> sent(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(failing));
        sent.push_back(kStatusRead);
        EXPECT_THAT(AppWorld::Requests(drive), ElementsAreArray(sent)) << failing;
        const std::string partly = failing > 2 ? "\n\n" + run.world.Text("IDS_ERR_SETUP_PARTLY_DONE") : "";
        EXPECT_THAT(
            run.world.AlertMessages(),
            ElementsAre(FormatText(run.world.Text("IDS_COMMAND_FAIL_WITH_SENSE_INFO"), {"5", "36", "0"}) + partly))
            << failing;
        EXPECT_TRUE(run.Main().IsVisible());
        EXPECT_TRUE(run.Main().IsEnabled("MainSettingsOKButton"));
        EXPECT_EQ(run.world.App().InitialSettingState, InitialSettingPhase::kNone);
        EXPECT_EQ(run.Progress(), nullptr);

        drive.ClearRequestLog();
        run.PressOK();
        EXPECT_THAT(SetupRun::CommitRequests(drive, 7), ElementsAreArray(expected)) << failing;
        EXPECT_EQ(run.world.App().ReservedAreaDiskNumber, 3);
        EXPECT_EQ(run.world.App().InitialSettingState, InitialSettingPhase::kWaitingForDrive);
    }
}

TEST(FirstSetupTest, TheTimerWaitsForTheDriveThenItsToolDiskThenFormatsAndCopies) {
    SetupRun run;
    run.Start();
    run.ChooseUsualSetup();
    run.PressOK();
    auto& app = run.world.App();
    const auto& now = run.world.Text("IDS_NOW_SETTING");
    const auto beforeReconnect = app.Devices.CurrentUsbIntf;

    run.Tick();  // WaitCount 60 before the decrease: the text is off
    EXPECT_EQ(run.ProgressText(), "");
    EXPECT_EQ(app.WaitCount, 59);
    run.Tick();
    EXPECT_EQ(run.ProgressText(), now);
    EXPECT_EQ(app.InitialSettingState, InitialSettingPhase::kWaitingForDrive);

    run.Tick();  // the drive came back before this tick
    EXPECT_FALSE(app.Devices.WaitReconnectTovak);
    EXPECT_EQ(app.InitialSettingState, InitialSettingPhase::kWaitingForToolDisk);
    EXPECT_EQ(app.WaitCount, 60);
    EXPECT_NE(app.Devices.CurrentUsbIntf, beforeReconnect) << "the new connection is the current drive";
    tovak::DeviceStatusRecord status;
    EXPECT_EQ(XDEV07_GetDeviceStatus(app.Devices.CurrentUsbIntf.get(), status.bytes.data(), status.kLength, 0),
              platform::kStatusSuccess);

    run.Tick();
    EXPECT_EQ(app.InitialSettingState, InitialSettingPhase::kToolDiskFound);
    EXPECT_THAT(g_BsdNameList, ElementsAre("sdd"));
    EXPECT_FALSE(fs::exists(run.ToolVolume()));

    run.Tick();
    EXPECT_EQ(app.InitialSettingState, InitialSettingPhase::kRebuildingToolVolume);
    EXPECT_FALSE(run.world.Loop().RequestQuitByOwner()) << "the tool partition is still to be made";
    run.world.Loop().RunPending();

    EXPECT_THAT(run.world.AlertMessages(), IsEmpty());
    EXPECT_TRUE(fs::exists(run.ToolVolume() / "TovakAppMac.app/bin/tovak"));
    EXPECT_EQ(run.ProgressText(), run.world.Text("IDS_SETTING_COMPLETE"));
    EXPECT_TRUE(run.Progress()->IsEnabled("TovakSettingOKButton"));
    EXPECT_FALSE(run.world.Loop().QuitCalled());
    run.Progress()->Click("TovakSettingOKButton");
    EXPECT_TRUE(run.world.Loop().QuitCalled());
}

TEST(FirstSetupTest, TheOwnerCannotQuitWhileTheDriveIsSetUp) {
    SetupRun run;
    run.Start();
    run.ChooseUsualSetup();
    run.PressOK();

    EXPECT_FALSE(run.world.Loop().RequestQuitByOwner());
    run.Progress()->CloseByOwner();
    EXPECT_TRUE(run.Progress()->IsVisible());
    run.Tick(3);
    EXPECT_EQ(run.world.App().InitialSettingState, InitialSettingPhase::kWaitingForToolDisk);
    run.Progress()->CloseByOwner();
    EXPECT_TRUE(run.Progress()->IsVisible());
    EXPECT_FALSE(run.world.Loop().QuitCalled());
}

TEST(FirstSetupTest, ADriveThatDoesNotComeBackEndsOnTheSixtiethTick) {
    SetupRun run;
    run.Start();
    run.ChooseUsualSetup();
    run.PressOK();
    run.world.Bus().Unplug(kSerial);

    run.Tick(59);
    EXPECT_THAT(run.world.AlertMessages(), IsEmpty());
    EXPECT_FALSE(run.world.Loop().QuitCalled());
    run.Tick();
    EXPECT_THAT(run.world.AlertMessages(),
                ElementsAre(run.world.Text("IDS_ERR_NOT_FOUND_TOVAK") + "\n\n" +
                            run.world.Text("IDS_ERR_SETUP_DONE_TOOL_VOLUME_MISSING")));
    EXPECT_TRUE(run.world.Loop().QuitCalled());
}

TEST(FirstSetupTest, AToolDiskThatNeverAppearsEndsAfterSixtyTicksMore) {
    SetupRun run;
    run.Start();
    run.ChooseUsualSetup();
    run.PressOK();
    run.Tick(3);
    ASSERT_EQ(run.world.App().InitialSettingState, InitialSettingPhase::kWaitingForToolDisk);
    // The drive is back on the bus but has left the device tree.
    fs::remove_all(run.world.Host().SysfsRoot());
    fs::create_directories(run.world.Host().SysfsRoot());

    run.Tick(59);
    EXPECT_THAT(run.world.AlertMessages(), IsEmpty());
    run.Tick();
    EXPECT_THAT(run.world.AlertMessages(),
                ElementsAre(run.world.Text("IDS_ERR_NOT_FOUND_TOVAK") + "\n\n" +
                            run.world.Text("IDS_ERR_SETUP_DONE_TOOL_VOLUME_MISSING")));
    EXPECT_TRUE(run.world.Loop().QuitCalled());
}

TEST(FirstSetupTest, AFirstSetupOnTheSimulatedHostUnlocksWithTheNewPasswordsNextTime) {
    SetupRun run;
    auto& drive = run.Start();
    run.ChooseUsualSetup();
    run.PressOK();
    run.Tick(6);
    ASSERT_EQ(run.ProgressText(), run.world.Text("IDS_SETTING_COMPLETE"));
    EXPECT_EQ(drive.State().securityState, tovak::kStateLockedFirstStage);
    EXPECT_EQ(drive.State().time.erasePeriod, 3u * 86400u);
    EXPECT_EQ(drive.State().time.idleLockPeriod, 1800);
    EXPECT_EQ(drive.State().passwords.trials, 5);

    // The next start asks for the two passwords and unlocks with them.
    const auto first = tovak::AuthenticatePayload::Make(true, testing_support::BlockOf("first pw").data());
    const auto second = tovak::AuthenticatePayload::Make(false, testing_support::BlockOf("second pw").data());
    auto handle = run.world.App().Devices.CurrentUsbIntf;
    EXPECT_EQ(XDEV07_Authenticate(handle.get(), first.bytes.data(), 0), platform::kStatusSuccess);
    EXPECT_EQ(XDEV07_Authenticate(handle.get(), second.bytes.data(), 0), platform::kStatusSuccess);
    EXPECT_EQ(drive.State().securityState, tovak::kStateUnlocked);
}

TEST(FirstSetupTest, TheTextKeepsBlinkingAndQuittingIsRefusedWhileTheToolDiskIsFormatted) {
    SetupRun run;
    run.Start();
    run.ChooseUsualSetup();
    run.PressOK();
    std::vector<std::string> texts;
    bool quitRefused = false;
    run.disks.erase = [&run, &texts, &quitRefused](const std::string& name, const std::string& label) {
        // The disk service takes its time; the loop runs meanwhile and delivers the ticks.
        for (int second = 0; second < 4; ++second) {
            run.world.Loop().AdvanceSeconds(1);
            texts.push_back(run.ProgressText());
        }
        quitRefused = !run.world.Loop().RequestQuitByOwner();
        return run.world.Host().EraseToolDisk(name, label);
    };

    run.RunToTheEnd();

    const auto now = run.world.Text("IDS_NOW_SETTING");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_EQ(texts[0], texts[2]);
    EXPECT_EQ(texts[1], texts[3]);
    EXPECT_THAT(texts, Contains(now));
    EXPECT_TRUE(quitRefused);
    EXPECT_EQ(run.ProgressText(), run.world.Text("IDS_SETTING_COMPLETE"));
    EXPECT_TRUE(run.world.Loop().RequestQuitByOwner()) << "done: the owner may quit";
}

TEST(FirstSetupTest, AFormatThatFailsOrNeverAnswersEndsWithTheFormatAlert) {
    const platform::DiskResult failures[] = {
        platform::DiskResult::Failure(platform::kDiskErrorTimedOut,
                                      "UDisks2 did not answer Block.Format within 60000 ms"),
        platform::DiskResult::Failure("org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", "Not authorized"),
    };
    for (const auto& failure : failures) {
        SetupRun run;
        run.Start();
        run.ChooseUsualSetup();
        run.PressOK();
        run.disks.erase = [&failure](const std::string&, const std::string&) { return failure; };

        run.RunToTheEnd();

        ASSERT_EQ(run.world.AlertMessages().size(), 1u) << failure.errorName;
        EXPECT_THAT(run.world.AlertMessages()[0], testing::StartsWith(run.world.Text("IDS_ERR_FORMAT")));
        EXPECT_THAT(run.world.AlertMessages()[0], HasSubstr(failure.errorMessage));
        EXPECT_THAT(run.world.AlertMessages()[0], HasSubstr("/dev/sdd"));
        EXPECT_TRUE(run.world.Loop().QuitCalled());
        EXPECT_FALSE(run.Progress()->IsEnabled("TovakSettingOKButton"));
    }
}

// The drive is set up by now: the owner must hear that only its tool volume is missing.
TEST(FirstSetupTest, AToolVolumeThatIsNotMountedSaysTheSettingsAreInForce) {
    SetupRun run;
    run.Start();
    run.ChooseUsualSetup();
    run.PressOK();
    run.disks.erase = [](const std::string&, const std::string&) { return platform::DiskResult::Success(); };

    run.RunToTheEnd();

    EXPECT_THAT(run.world.AlertMessages(),
                ElementsAre(run.world.Text("IDS_ERR_TOOL_VOLUME_NOT_MOUNTED") + "\n\n" +
                            run.world.Text("IDS_ERR_SETUP_DONE_TOOL_VOLUME_MISSING")));
    EXPECT_TRUE(run.world.Loop().QuitCalled());
    EXPECT_FALSE(run.Progress()->IsEnabled("TovakSettingOKButton"));
}

TEST(FirstSetupTest, ACopyThatFailsNamesTheBundleAndTheDestination) {
    SetupRun run;
    run.Start();
    run.ChooseUsualSetup();
    run.PressOK();
    run.disks.erase = [&run](const std::string& name, const std::string& label) {
        const auto result = run.world.Host().EraseToolDisk(name, label);
        std::ofstream(run.ToolVolume() / "TovakAppMac.app") << "in the way";
        return result;
    };

    run.RunToTheEnd();

    const std::string destination = (run.ToolVolume() / "TovakAppMac.app").string();
    EXPECT_THAT(run.world.AlertMessages(),
                ElementsAre(FormatText(run.world.Text("IDS_ERR_FILE_COPY"), {run.Bundle(), destination}) + "\n\n" +
                            run.world.Text("IDS_ERR_SETUP_DONE_TOOL_VOLUME_MISSING")));
    EXPECT_TRUE(run.world.Loop().QuitCalled());
}

// A program too big for the tool volume is not copied at all; the notice gives both sizes.
TEST(FirstSetupTest, ABundleThatDoesNotFitTheToolVolumeIsNotCopiedAndBothSizesAreNamed) {
    SetupRun run;
    run.Start();
    run.ChooseUsualSetup();
    run.PressOK();
    run.Files().freeSpace = 1'250'000;
    run.disks.erase = [&run](const std::string& name, const std::string& label) {
        // The bundle takes whole allocation units of the volume, a few MB in all.
        std::ofstream(fs::path(run.Bundle()) / "bin/tovak") << std::string(2'000'000, 'x');
        return run.world.Host().EraseToolDisk(name, label);
    };

    run.RunToTheEnd();

    const auto needed = run.Files().BundleSizeOnVolume(run.Bundle(), run.ToolVolume().string()).value();
    const std::string megabytes =
        std::to_string((needed + 50'000) / 1'000'000) + "." + std::to_string((needed + 50'000) / 100'000 % 10);
    EXPECT_THAT(run.world.AlertMessages(),
                ElementsAre(FormatText(run.world.Text("IDS_ERR_TOOL_VOLUME_TOO_SMALL"),
                                       {megabytes, run.ToolVolume().string(), "1.3"}) +
                            "\n\n" + run.world.Text("IDS_ERR_SETUP_DONE_TOOL_VOLUME_MISSING")));
    EXPECT_FALSE(fs::exists(run.ToolVolume() / "TovakAppMac.app"));
    EXPECT_TRUE(run.world.Loop().QuitCalled());
}

// Without the list of the drive's disks nothing tells whether one of its volumes is in use: the notice names
// the scan, as the log-off's and the clear-all's do, and nothing reaches the drive.
TEST(FirstSetupTest, ADriveWhoseDisksAreNotFoundIsNotSetUp) {
    SetupRun run;
    auto& drive = run.Start();
    run.ChooseUsualSetup();
    fs::remove_all(run.world.Host().SysfsRoot() / "pci0000:00");

    run.PressOK();

    EXPECT_THAT(run.world.AlertMessages(), ElementsAre(run.world.Text("IDS_ERR_MEDIA_SCAN_NOT_SET_UP")));
    EXPECT_THAT(AppWorld::Requests(drive), ElementsAre(kStatusRead)) << "only the read that tells a drive gone";
    EXPECT_TRUE(run.Main().IsEnabled("MainSettingsOKButton"));
    EXPECT_EQ(run.world.App().InitialSettingState, InitialSettingPhase::kNone);
}

// Another drive of the same model is on the bus too, with a tool volume of its own.
TEST(FirstSetupTest, OnlyTheToolDiskOfThisDriveIsErased) {
    SetupRun run;
    run.Start();
    run.world.AddDrive(sim::MakeOnePasswordDrive("TVK0200", testing_support::BlockOf("other"), AppWorld::kStart));
    run.world.Loop().RunPending();
    const fs::path otherTool = run.world.Host().VolumesFolder() / "TVK0200 TOVAK TOOL";
    std::ofstream(otherTool / "kept") << "the other drive's";
    run.ChooseUsualSetup();
    run.PressOK();

    run.RunToTheEnd();

    ASSERT_EQ(run.disks.erased.size(), 1u);
    EXPECT_EQ(run.disks.erased[0], g_BsdNameList.front() + " TOVAK TOOL");
    EXPECT_TRUE(fs::exists(otherTool / "kept"));
    EXPECT_TRUE(fs::exists(run.ToolVolume() / "TovakAppMac.app/bin/tovak"));
    EXPECT_EQ(run.ProgressText(), run.world.Text("IDS_SETTING_COMPLETE"));
}

TEST(FirstSetupTest, ANameThatIsNotThisDrivesToolDiskIsNeverErased) {
    SetupRun run;
    run.Start();
    run.ChooseUsualSetup();
    run.PressOK();
    run.Tick(5);
    ASSERT_EQ(run.world.App().InitialSettingState, InitialSettingPhase::kRebuildingToolVolume);
    // The list names another disk of the drive by the time the format runs.
    g_BsdNameList = {"sdb"};
    run.world.Loop().RunPending();

    EXPECT_THAT(run.disks.erased, IsEmpty());
    ASSERT_EQ(run.world.AlertMessages().size(), 1u);
    EXPECT_THAT(run.world.AlertMessages()[0], testing::StartsWith(run.world.Text("IDS_ERR_FORMAT")));
    EXPECT_TRUE(run.world.Loop().QuitCalled());
}

// Types the passwords into the authentication window, stage by stage.
void UnlockThroughTheWindow(platform::HeadlessToolkit& toolkit) {
    for (const char* password : {"first pw", "second pw"}) {
        ASSERT_NE(toolkit.FindWindow("AuthenticateWindow"), nullptr);
        toolkit.FindWindow("AuthenticateWindow")->TypeText("AuthenticateTextField", password);
        toolkit.FindWindow("AuthenticateWindow")->Click("AuthenticateSubmit");
    }
}

// The whole first setup as the owner goes through it, in the windows and dialogs, and the next start.
TEST(FirstSetupTest, ThroughTheWindowsFromABlankDriveToUnlockingWithTheNewPasswords) {
    SetupRun run;
    auto& drive = run.Start();
    auto& toolkit = run.world.Toolkit();
    PlanUsualSetupThroughTheWindows(toolkit, run.Main());
    run.Main().Click("MainSettingsOKButton");
    run.RunToTheEnd();

    EXPECT_THAT(run.world.AlertMessages(), IsEmpty());
    EXPECT_EQ(run.ProgressText(), run.world.Text("IDS_SETTING_COMPLETE"));
    EXPECT_TRUE(fs::exists(run.ToolVolume() / "TovakAppMac.app/bin/tovak"));
    const auto& state = drive.State();
    ASSERT_EQ(state.areas.size(), 3u);
    EXPECT_EQ(tovak::AreaEntryView(const_cast<std::uint8_t*>(state.areas[2].data())).SectorCount(), 40960u);
    EXPECT_EQ(state.encryption->keyBytes[3], 0x33);
    EXPECT_EQ(state.passwords.trials, 5);
    EXPECT_EQ(state.time.erasePeriod, 3u * 86400u);
    EXPECT_EQ(state.time.idleLockPeriod, 1800);
    EXPECT_EQ(state.hint[tovak::kHintFlagsOffset] & tovak::kHintShowRemainingTime, tovak::kHintShowRemainingTime);
    run.Progress()->Click("TovakSettingOKButton");
    EXPECT_TRUE(run.world.Loop().QuitCalled());

    // The next start asks for the first password, then the second, and unlocks with them.
    run.world.App().opened.clear();
    run.world.App().DispatchCurrentDrive();
    UnlockThroughTheWindow(toolkit);
    EXPECT_EQ(drive.State().securityState, tovak::kStateUnlocked);
    EXPECT_THAT(run.world.AlertMessages(), IsEmpty());

    // No password text reached a file of the computer or of the simulated drives.
    for (const auto& entry : fs::recursive_directory_iterator(run.world.Folder().Path())) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), {}};
        EXPECT_THAT(content, testing::Not(HasSubstr("first pw"))) << entry.path();
        EXPECT_THAT(content, testing::Not(HasSubstr("second pw"))) << entry.path();
    }
}

// A first setup stops at one of its requests to the drive: the drive refuses it, or carries it out and its
// answer is lost, or it is pulled out. The notice says what a drive that took part of the setup is left with.
// The drive is then unplugged and plugged in again, and the program started afresh: through the windows the
// owner reaches a blank drive (with Clear All, where the drive kept part of the setup) or a set-up one (that
// its new passwords unlock), whatever request stopped the setup.
TEST(FirstSetupTest, ASetupStoppedAtAnyRequestLeavesADriveTheNextRunClearsOrUnlocks) {
    enum class Stop { kRefused, kAnswerLost, kPulled };
    // The requests of the setup after the spin-up poll: areas, key, two password blocks, two periods.
    for (std::uint64_t failing = 2; failing <= 7; ++failing) {
        for (const Stop stop : {Stop::kRefused, Stop::kAnswerLost, Stop::kPulled}) {
            SCOPED_TRACE(testing::Message() << "request " << failing << ", stop " << static_cast<int>(stop));
            SetupRun run;
            auto& drive = run.Start();
            PlanUsualSetupThroughTheWindows(run.world.Toolkit(), run.Main());
            const std::uint64_t at = drive.RequestCount() + failing;
            if (stop == Stop::kPulled) {
                drive.LeaveBusAtRequest(at);
            } else {
                drive.FailRequest(at,
                                  stop == Stop::kRefused
                                      ? sim::Fault{platform::kStatusStall, sim::Sense{0x05, 0x24, 0x00}}
                                      : sim::Fault{platform::kStatusTimeout, std::nullopt, true});
            }
            run.Main().Click("MainSettingsOKButton");

            ASSERT_FALSE(run.world.AlertMessages().empty());
            const bool tookAreas = failing > 2;
            EXPECT_EQ(
                run.world.AlertMessages().back().find(run.world.Text("IDS_ERR_SETUP_PARTLY_DONE")) != std::string::npos,
                tookAreas);
            EXPECT_EQ(run.world.App().InitialSettingState, InitialSettingPhase::kNone);

            // The drive loses power, keeping what it took; the next start finds it so.
            run.world.Bus().Unplug(kSerial);
            drive.PowerOff();
            AppWorld next{AppWorld::DiskService::kSimulatedHost};
            auto& again = next.AddDrive(drive.State());
            next.Host().Refresh();
            next.App().showRealWindows = true;
            next.App().ApplicationDidFinishLaunching();
            auto& toolkit = next.Toolkit();
            const bool locked = toolkit.FindWindow("AuthenticateWindow") != nullptr;
            if (locked) {
                UnlockThroughTheWindow(toolkit);
                EXPECT_EQ(again.State().securityState, tovak::kStateUnlocked);
                EXPECT_EQ(again.State().passwords.first, testing_support::BlockOf("first pw"));
                continue;
            }
            auto* settings = toolkit.FindWindow("MainSettingsWindow");
            ASSERT_NE(settings, nullptr);
            if (!settings->IsEnabled("AreaSettingsButton")) {
                // Part of a setup: Clear All, confirmed, and once more where the drive holds a key.
                toolkit.AnswerNextAlert(platform::kAlertAlternate);
                toolkit.AnswerNextAlert(platform::kAlertAlternate);
                settings->Click("MainSettingsClearAllButton");
                EXPECT_TRUE(next.Loop().QuitCalled());
            }
            EXPECT_TRUE(sim::IsFactoryLayout(again.State().areas));
            EXPECT_FALSE(again.State().encryption.has_value());
            EXPECT_EQ(again.State().securityState, tovak::kStateNotLocked);
        }
    }
}

// A blank drive on port 1 of the simulated bus, and the computer's device tree with its three disks (the tool
// disk 20 MB, as its area) and those of a twin of it, with the same serial number, on port 2; the twin itself
// is not on the bus yet. The main settings window is open with a plan of two normal areas.
struct TwinWorld {
    TwinWorld() {
        world.AddDrive(sim::MakeBlankDrive(kSerial));
        testing_support::SysfsFixture sysfs(world.SysfsRoot());
        for (const auto& [port, names] :
             {std::pair{1, std::array{"sdb", "sdc", "sdd"}}, std::pair{2, std::array{"sde", "sdf", "sdg"}}}) {
            const auto usb =
                sysfs.AddUsbDevice(sim::SimBus::kBusNumber, port, build::kVendorId, build::kProductId, kSerial);
            for (std::size_t area = 0; area < 3; ++area) {
                const auto disk = sysfs.AddUsbDisk(
                    usb, static_cast<int>(area), {names[area], "ZOLMERA", "TOVAK DISK" + std::to_string(area + 1), 1});
                disks.push_back(disk);
                testing_support::SysfsFixture::WriteAttribute(disk / "size",
                                                              std::to_string(area == 2 ? 40960 : 100 * kMb));
            }
        }
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        auto& table = world.App().Plan.AreaInfos;
        std::memset(table.Entries(), 0, table.bytes.size() - tovak::AreaInfosRecord::kHeaderLength);
        table.Entry(0).SetAreaFlags(0x01);
        table.Entry(0).SetSectorCount(100 * kMb);
        table.Entry(1).SetAreaFlags(0x01);
        table.Entry(1).SetStartSector(100 * kMb);
        table.Entry(1).SetSectorCount(100 * kMb);
        table.SetAreaCount(2);
    }

    void Tick(int seconds) {
        for (int second = 0; second < seconds; ++second) {
            world.Loop().AdvanceSeconds(1);
            world.Bus().Poll();
        }
        world.Loop().RunPending();
    }

    AppWorld world;
    std::vector<fs::path> disks;
};

// While the drive reconnects, a twin of it arrives elsewhere on the bus. The twin is not taken for the drive:
// the drive is awaited at its own place, and only its own tool disk is erased; when it does not come back,
// the wait ends as it does without a twin, and nothing is erased.
TEST(FirstSetupTest, ATwinArrivingElsewhereDuringTheReconnectIsNotTakenForTheDrive) {
    for (const bool driveReturns : {true, false}) {
        TwinWorld run;
        auto& world = run.world;
        world.App().MainSettingsOKAction();
        if (!driveReturns) {
            world.Bus().Unplug(kSerial);
        }
        auto& twin =
            world.AddDrive(sim::MakeOnePasswordDrive(kSerial, testing_support::BlockOf("other"), AppWorld::kStart));
        ASSERT_EQ(world.Bus().LocationOf(kSerial)->portPath, "1");
        world.Loop().RunPending();
        EXPECT_TRUE(world.App().Devices.WaitReconnectTovak) << driveReturns;

        run.Tick(driveReturns ? 6 : 60);

        EXPECT_THAT(AppWorld::Requests(twin), ElementsAre(testing_support::kSerialRead)) << driveReturns;
        if (driveReturns) {
            EXPECT_THAT(world.Disks().Calls(), ElementsAre("erase sdd TOVAK TOOL"));
        } else {
            EXPECT_THAT(world.Disks().Calls(), IsEmpty());
            EXPECT_THAT(world.AlertMessages(),
                        ElementsAre(world.Text("IDS_ERR_NOT_FOUND_TOVAK") + "\n\n" +
                                    world.Text("IDS_ERR_SETUP_DONE_TOOL_VOLUME_MISSING")));
        }
        EXPECT_TRUE(world.Loop().QuitCalled()) << driveReturns;
    }
}

// The tool area's disk is known by its size as well: a disk of the drive that is found under the tool area's
// number but is not 20 MB (or whose size the computer does not tell) is not erased.
TEST(FirstSetupTest, AToolDiskOfAnotherSizeIsNeverErased) {
    for (const std::string size : {"40961", "81920", ""}) {
        TwinWorld run;
        auto& world = run.world;
        if (size.empty()) {
            fs::remove(run.disks[2] / "size");
        } else {
            testing_support::SysfsFixture::WriteAttribute(run.disks[2] / "size", size);
        }
        world.App().MainSettingsOKAction();

        run.Tick(6);

        EXPECT_THAT(world.Disks().Calls(), IsEmpty()) << size;
        ASSERT_EQ(world.AlertMessages().size(), 1u) << size;
        EXPECT_THAT(world.AlertMessages()[0], testing::StartsWith(world.Text("IDS_ERR_FORMAT")));
        EXPECT_THAT(world.AlertMessages()[0], HasSubstr("/dev/sdd"));
        EXPECT_TRUE(world.Loop().QuitCalled());
    }
}

// The computer as the kernel shows it once the drive is back: the computer's own disk, another drive of the
// same model (with the same serial number, so that only where it hangs on the bus tells them apart) on the
// port before this one, and a USB disk of another maker behind it. The format goes to this drive's tool disk.
TEST(FirstSetupTest, AmongOtherDisksTheFormatReachesOnlyThisDrivesToolDisk) {
    AppWorld world;
    // A drive left unplugged takes port 1 of the simulated bus: this test's drive hangs on port 2.
    world.Bus().Attach(sim::MakeBlankDrive("UNPLUGGED"), false);
    world.AddDrive(sim::MakeBlankDrive(kSerial));
    ASSERT_EQ(world.Bus().LocationOf(kSerial)->portPath, "2");
    testing_support::SysfsFixture sysfs(world.SysfsRoot());
    sysfs.AddSystemDisk(0, {"sda", "ATA", "TOVAK DISK3", 3});
    const auto twin = sysfs.AddUsbDevice(sim::SimBus::kBusNumber, 1, build::kVendorId, build::kProductId, kSerial);
    sysfs.AddUsbDisk(twin, 0, {"sdb", "ZOLMERA", "TOVAK DISK1", 1});
    sysfs.AddUsbDisk(twin, 1, {"sdc", "ZOLMERA", "TOVAK DISK2", 1});
    sysfs.AddUsbDisk(twin, 2, {"sdd", "ZOLMERA", "TOVAK DISK3", 1, 40960});
    const auto own = sysfs.AddUsbDevice(sim::SimBus::kBusNumber, 2, build::kVendorId, build::kProductId, kSerial);
    sysfs.AddUsbDisk(own, 0, {"sde", "ZOLMERA", "TOVAK DISK1", 1});
    sysfs.AddUsbDisk(own, 1, {"sdf", "ZOLMERA", "TOVAK DISK2", 1});
    sysfs.AddUsbDisk(own, 2, {"sdg", "ZOLMERA", "TOVAK DISK3", 0, 40960});
    const auto stick = sysfs.AddUsbDevice(sim::SimBus::kBusNumber, 3, 0x0781, 0x5567, std::string("4C53000"));
    sysfs.AddUsbDisk(stick, 0, {"sdh", "SanDisk", "TOVAK DISK3", 1});
    world.App().showRealWindows = true;
    world.App().ApplicationDidFinishLaunching();
    auto& table = world.App().Plan.AreaInfos;
    std::memset(table.Entries(), 0, table.bytes.size() - tovak::AreaInfosRecord::kHeaderLength);
    table.Entry(0).SetAreaFlags(0x01);
    table.Entry(0).SetSectorCount(100 * kMb);
    table.Entry(1).SetAreaFlags(0x01);
    table.Entry(1).SetStartSector(100 * kMb);
    table.Entry(1).SetSectorCount(50 * kMb);
    table.SetAreaCount(2);

    world.App().MainSettingsOKAction();
    for (int second = 0; second < 6; ++second) {
        world.Loop().AdvanceSeconds(1);
        world.Bus().Poll();
    }
    world.Loop().RunPending();

    EXPECT_EQ(world.App().ReservedAreaDiskNumber, 3);
    EXPECT_THAT(world.Disks().Calls(), ElementsAre("erase sdg TOVAK TOOL"));
    // Nothing mounted it: the copy finds no volume, which the run's end says.
    EXPECT_THAT(world.AlertMessages(),
                ElementsAre(world.Text("IDS_ERR_TOOL_VOLUME_NOT_MOUNTED") + "\n\n" +
                            world.Text("IDS_ERR_SETUP_DONE_TOOL_VOLUME_MISSING")));
    EXPECT_TRUE(world.Loop().QuitCalled());
}

}  // namespace
