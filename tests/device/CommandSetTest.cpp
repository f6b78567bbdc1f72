#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "BuildConstants.h"
#include "device/TOVAKctrl.h"
#include "platform/headless/VirtualClock.h"
#include "sim/SimDrive.h"

namespace {

using platform::ControlSetup;

// Hands requests straight to one simulated drive, so its request log shows what went on the wire.
class DirectHandle : public platform::UsbDevice {
public:
    explicit DirectHandle(sim::SimDrive& drive) : drive_(drive) {}
    platform::RequestStatus ControlRequest(const ControlSetup& setup, std::uint8_t* data) override {
        return drive_.HandleRequest(setup, data);
    }
    std::uint8_t SerialNumberStringIndex() const override { return sim::SimDrive::kSerialStringIndex; }

private:
    sim::SimDrive& drive_;
};

struct CommandCase {
    const char* name;
    std::function<void(platform::UsbDevice*)> call;
    ControlSetup setup;
    // The data stage sent (host to device); for reads only its length counts.
    std::vector<std::uint8_t> sent;
};

class CommandSetTest : public testing::TestWithParam<CommandCase> {};

const std::uint8_t kPayload[34] = {1, 0, 0xAA, 0xBB};
const std::uint8_t kEntries[60] = {0x00, 0x41};
const std::uint8_t kClock[7] = {0x07, 0xEA, 3, 5, 14, 7, 9};
const std::uint8_t kHintOn = 1;
std::uint8_t gReadBuffer[256];

const auto marker = std::vector<std::uint8_t>(build::kClearMarker, build::kClearMarker + 4);

INSTANTIATE_TEST_SUITE_P(
    EveryCommand,
    CommandSetTest,
    testing::Values(
        CommandCase{"GetDeviceStatus",
                    [](auto* d) { XDEV07_GetDeviceStatus(d, gReadBuffer, 36, 0); },
                    {0xC0, 0xC0, 0, 0, 36},
                    std::vector<std::uint8_t>(36)},
        CommandCase{"GetDeviceStatusPassesTheValueThrough",
                    [](auto* d) { XDEV07_GetDeviceStatus(d, gReadBuffer, 36, 1); },
                    {0xC0, 0xC0, 1, 0, 36},
                    std::vector<std::uint8_t>(36)},
        CommandCase{"AuthenticateHas34BytesWhateverTheBuffer",
                    [](auto* d) { XDEV07_Authenticate(d, kPayload, 0); },
                    {0x40, 0xB3, 0, 0, 34},
                    std::vector<std::uint8_t>(kPayload, kPayload + 34)},
        CommandCase{"GetAreaInfos",
                    [](auto* d) { XDEV07_GetAreaInfos(d, gReadBuffer, 256); },
                    {0xC0, 0xC2, 0, 0, 256},
                    std::vector<std::uint8_t>(256)},
        CommandCase{"SetAreaInfosKeepsTheLow16BitsOfTheLength",
                    [](auto* d) { XDEV07_SetAreaInfos(d, kEntries, 0x10014, 0); },
                    {0x40, 0xC4, 0, 0, 20},
                    std::vector<std::uint8_t>(kEntries, kEntries + 20)},
        CommandCase{"SetAreaInfosNormalisesItsFlag",
                    [](auto* d) { XDEV07_SetAreaInfos(d, kEntries, 60, 7); },
                    {0x40, 0xC4, 1, 0, 60},
                    std::vector<std::uint8_t>(kEntries, kEntries + 60)},
        CommandCase{"Reconnect", [](auto* d) { XDEV07_Reconnect(d, 1, 1); }, {0x40, 0xC1, 1, 1, 0}, {}},
        CommandCase{
            "ResetAreaInfosPacksTwoFlags", [](auto* d) { XDEV07_ResetAreaInfos(d, 1, 1); }, {0x40, 0xC5, 3, 0, 0}, {}},
        CommandCase{"SetEncryptionInfo",
                    [](auto* d) { XDEV07_SetEncryptionInfo(d, kEntries, 4, 1, 0); },
                    {0x40, 0xB0, 2, 0, 4},
                    std::vector<std::uint8_t>(kEntries, kEntries + 4)},
        CommandCase{"SetAuthInfoNormalisesFlagsNotCopiesThem",
                    [](auto* d) { XDEV07_SetAuthInfo(d, 20, kEntries, 5, 0); },
                    {0x40, 0xB1, 2, 0, 20},
                    std::vector<std::uint8_t>(kEntries, kEntries + 20)},
        CommandCase{"SetAuthInfoBFlagIsBitZero",
                    [](auto* d) { XDEV07_SetAuthInfo(d, 20, kEntries, 0, 9); },
                    {0x40, 0xB1, 1, 0, 20},
                    std::vector<std::uint8_t>(kEntries, kEntries + 20)},
        CommandCase{"Logout", [](auto* d) { XDEV07_Logout(d, 0); }, {0x40, 0xB4, 0, 0, 0}, {}},
        CommandCase{"ClearEncryptionInfoSendsTheFourByteMarker",
                    [](auto* d) { XDEV07_ClearEncryptionInfo(d, 1, 0); },
                    {0x40, 0xB0, 2, 0, 4},
                    marker},
        CommandCase{"ErasePeriodOf30DaysSplitsOverValueAndIndex",
                    [](auto* d) { XDEV07_TOVAK_SetErasePeriod(d, 30 * 86400); },
                    {0x40, 0xBC, 0x8D00, 0x0027, 0},
                    {}},
        CommandCase{
            "ErasePeriodOfOneSecond", [](auto* d) { XDEV07_TOVAK_SetErasePeriod(d, 1); }, {0x40, 0xBC, 1, 0, 0}, {}},
        CommandCase{"ErasePeriodOff", [](auto* d) { XDEV07_TOVAK_SetErasePeriod(d, 0); }, {0x40, 0xBC, 0, 0, 0}, {}},
        CommandCase{
            "IdleLockPeriod", [](auto* d) { XDEV07_TOVAK_SetIdleLockPeriod(d, 1800); }, {0x40, 0xBD, 1800, 0, 0}, {}},
        CommandCase{"GetTimeStatus",
                    [](auto* d) { XDEV07_TOVAK_GetTimeStatus(d, gReadBuffer, 28, 0); },
                    {0xC0, 0xBA, 0, 0, 28},
                    std::vector<std::uint8_t>(28)},
        CommandCase{"SetCurrentTime",
                    [](auto* d) { XDEV07_TOVAK_SetCurrentTime(d, kClock, 7); },
                    {0x40, 0xBB, 0, 0, 7},
                    std::vector<std::uint8_t>(kClock, kClock + 7)},
        CommandCase{"ReadHintDataPassesTheOptionThrough",
                    [](auto* d) { XDEV07_TOVAK_ReadHintData(d, 4095, gReadBuffer, 1, 2); },
                    {0xC0, 0xB6, 2, 4095, 1},
                    std::vector<std::uint8_t>(1)},
        CommandCase{"WriteHintDataNormalisesItsFlag",
                    [](auto* d) { XDEV07_TOVAK_WriteHintData(d, 4095, &kHintOn, 1, 2); },
                    {0x40, 0xB7, 1, 4095, 1},
                    {1}},
        CommandCase{"SerialNumberString",
                    [](auto* d) { USB_GetSerialNumberString(d, 3, gReadBuffer, 128); },
                    {0x80, 6, 0x0303, 0x0409, 128},
                    {}}),
    [](const testing::TestParamInfo<CommandCase>& param) { return std::string(param.param.name); });

TEST_P(CommandSetTest, SendsExactlyTheSetupPacketAndDataStage) {
    platform::VirtualClock clock(1767225600);
    sim::SimDrive drive(sim::MakeBlankDrive("TVK0001"), clock);
    DirectHandle handle(drive);
    GetParam().call(&handle);

    ASSERT_EQ(drive.RequestLog().size(), 1u);
    const auto& logged = drive.RequestLog()[0];
    EXPECT_EQ(logged.setup, GetParam().setup);
    if (logged.setup.IsDeviceToHost()) {
        if (logged.status == platform::kStatusSuccess && !GetParam().sent.empty()) {
            EXPECT_EQ(logged.data.size(), GetParam().sent.size());
        }
    } else {
        EXPECT_EQ(logged.data, GetParam().sent);
    }
}

TEST(CommandSet, AReadFromAnUnpluggedDriveReturnsNoDeviceAndLeavesTheBuffer) {
    platform::VirtualClock clock(1767225600);
    sim::SimDrive drive(sim::MakeBlankDrive("TVK0001"), clock);
    DirectHandle handle(drive);
    drive.PowerOff();
    std::uint8_t buffer[36];
    std::fill(std::begin(buffer), std::end(buffer), 0x5A);

    EXPECT_EQ(XDEV07_GetDeviceStatus(&handle, buffer, 36, 0), platform::kStatusNoDevice);
    EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](std::uint8_t b) { return b == 0x5A; }));
}

TEST(CommandSet, NoCurrentDriveIsADriveThatHasGone) {
    std::uint8_t buffer[36] = {};
    EXPECT_EQ(XDEV07_GetDeviceStatus(nullptr, buffer, 36, 0), platform::kStatusNoDevice);
}

}  // namespace
