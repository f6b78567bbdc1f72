// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "BuildConstants.h"
#include "device/TOVAKctrl.h"
#include "device/UsbDiscovery.h"
#include "platform/headless/VirtualClock.h"
#include "sim/SimDrive.h"

namespace {

using platform::ControlSetup;

// Hands requests straight to one simulated drive, so its request log shows what went on the wire, and keeps
// the time limit each request was given.
class DirectHandle : public platform::UsbDevice {
public:
    // The drive is held by reference, so it must outlive the handle. The tests declare the drive
    // first, which destroys it last. Another serial index is given only where a test must show
    // that the index is really asked for.
    explicit DirectHandle(sim::SimDrive& drive, std::uint8_t serialIndex = sim::SimDrive::kSerialStringIndex)
        : drive_(drive), serialIndex_(serialIndex) {}
    platform::ControlResult ControlRequest(const ControlSetup& setup,
                                           std::uint8_t* data,
                                           platform::RequestTimeout timeout) override {
        // Recorded before the transfer, so the limit is kept even when the drive refuses the
        // request or has gone. The simulated drive itself is never told the limit, so this list is
        // the one place where a test can check it.
        timeouts.push_back(timeout);
        return drive_.Transfer(setup, data);
    }
    platform::UsbLocation Location() const override { return {}; }
    std::uint8_t SerialNumberStringIndex() const override { return serialIndex_; }

    std::vector<platform::RequestTimeout> timeouts;

private:
    sim::SimDrive& drive_;
    std::uint8_t serialIndex_;
};

// An arrival that opens one handle.
class DirectArrival : public platform::UsbArrival {
public:
    explicit DirectArrival(platform::UsbDeviceHandle handle) : handle_(std::move(handle)) {}
    // Both ids come from the build constants, so this arrival carries the same ids that the
    // program is built with and needs no change when they do.
    std::uint16_t VendorId() const override { return build::kVendorId; }
    std::uint16_t ProductId() const override { return build::kProductId; }
    std::uint16_t ReleaseNumber() const override { return 0x0100; }
    platform::UsbDeviceHandle Open(platform::OpenFailure& failure) override {
        // The out parameter is written on success too, so a caller never reads a value left over
        // from an earlier attempt.
        failure = platform::OpenFailure::kNone;
        // Every call gives out the same device, so whatever is opened here still reaches the one
        // drive whose log the test reads.
        return handle_;
    }

private:
    platform::UsbDeviceHandle handle_;
};

constexpr platform::RequestTimeout kRead = tovak::kReadTimeout;
constexpr platform::RequestTimeout kSetting = tovak::kSettingTimeout;
constexpr platform::RequestTimeout kRebuild = tovak::kRebuildTimeout;

// One row of the command table: the call is made on a fresh handle, and the other fields are what
// must then be seen on the wire. A new command needs only a new row.
struct CommandCase {
    // This also becomes the last part of the googletest name, so it must be unique among all rows
    // and hold only letters, digits and underscores.
    std::string name;
    std::function<void(platform::UsbDevice*)> call;
    ControlSetup setup;
    // The data stage sent (host to device); for reads only its length counts.
    std::vector<std::uint8_t> sent;
    // The limit is part of the expectation because a request with the right bytes but the wrong
    // limit would either give up on a slow rebuild or wait too long for a drive that is silent.
    platform::RequestTimeout timeout;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandCase. Without it, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandSetTest : public testing::TestWithParam<CommandCase> {};

// The bytes not listed are zero. The array has the full 34 bytes because the command takes no
// length from its caller and reads that many whatever it is handed.
const std::uint8_t kPayload[34] = {1, 0, 0xAA, 0xBB};
// At 60 bytes this covers the longest data stage sent from it. The case with length 0x10014 reads
// only 20 bytes, because the length is cut to 16 bits first.
const std::uint8_t kEntries[60] = {0x00, 0x41};
const std::uint8_t kClock[7] = {0x07, 0xEA, 3, 5, 14, 7, 9};
const std::uint8_t kHintOn = 1;
// Static storage lets the lambdas without captures name it, and 256 bytes hold the longest read
// asked for. What one case leaves here is still present in the next, so no test may judge a read
// by this buffer's content.
std::uint8_t gReadBuffer[256];

// The caller of XDEV07_ClearEncryptionInfo passes no data, so these four bytes must come from the
// command itself. Taking them from the build constants keeps the expectation in step with the
// build.
const auto marker = std::vector<std::uint8_t>(build::kClearMarker, build::kClearMarker + 4);

std::vector<std::uint8_t> Bytes(const std::uint8_t* data, std::size_t length) {
    return std::vector<std::uint8_t>(data, data + length);
}

// The flag pairs and the wValue that each packs into: bit 1 is A, bit 0 is B, any non-zero byte counts as set.
struct FlagPair {
    const char* name;
    std::uint8_t a;
    std::uint8_t b;
    std::uint16_t wValue;
};
// The set flags are deliberately not 1. For "Both", 6 becomes 1 in bit 1 and 9 becomes 1 in bit 0,
// which gives 3; packing the raw bytes would give 6 x 2 | 9 = 13. OnlyA and OnlyB differ, so
// swapped flags are caught as well.
constexpr FlagPair kFlagPairs[] = {
    {"Neither", 0, 0, 0}, {"OnlyB", 0, 0x80, 1}, {"OnlyA", 0x40, 0, 2}, {"Both", 6, 9, 3}};

// One case for each flag pair of every command with two flags.
std::vector<CommandCase> TwoFlagCases() {
    std::vector<CommandCase> cases;
    for (const FlagPair& f : kFlagPairs) {
        const std::string pair = f.name;
        // The pair's name is appended to keep the test names unique, as in ResetAreaInfosOnlyA.
        // The lambda copies the pair, so the stored case does not depend on the loop variable.
        cases.push_back({"ResetAreaInfos" + pair,
                         [f](auto* d) { XDEV07_ResetAreaInfos(d, f.a, f.b); },
                         {0x40, 0xC5, f.wValue, 0, 0},
                         {},
                         kRebuild});
        cases.push_back({"SetEncryptionInfo" + pair,
                         [f](auto* d) { XDEV07_SetEncryptionInfo(d, kEntries, 4, f.a, f.b); },
                         {0x40, 0xB0, f.wValue, 0, 4},
                         Bytes(kEntries, 4),
                         kRebuild});
        // This command takes its length before the data pointer, whereas SetEncryptionInfo takes
        // it after.
        cases.push_back({"SetAuthInfo" + pair,
                         [f](auto* d) { XDEV07_SetAuthInfo(d, 20, kEntries, f.a, f.b); },
                         {0x40, 0xB1, f.wValue, 0, 20},
                         Bytes(kEntries, 20),
                         kRebuild});
        // This is the same request, 0xB0, with the same length as SetEncryptionInfo above; only
        // the data stage tells the two apart, so the marker must be compared byte for byte.
        cases.push_back({"ClearEncryptionInfo" + pair,
                         [f](auto* d) { XDEV07_ClearEncryptionInfo(d, f.a, f.b); },
                         {0x40, 0xB0, f.wValue, 0, 4},
                         marker,
                         kRebuild});
    }
    return cases;
}

// A flag is 0 or 1 on the wire whatever byte the caller gives; bytes passed through keep every bit.
std::vector<CommandCase> OtherCases() {
    // Each setup lists request type, request, wValue, wIndex and wLength. Type 0xC0 is a vendor
    // read, 0x40 a vendor write and 0x80 a standard read. The erase period is split low half
    // first: 30 x 86400 = 2592000 = 0x278D00, so wValue is 0x8D00 and wIndex 0x0027. For the
    // serial number, the high byte 3 of wValue means a string descriptor, the low byte is its
    // index, and 0x0409 is US English.
    return {
        {"GetDeviceStatus",
         [](auto* d) { XDEV07_GetDeviceStatus(d, gReadBuffer, 36, 0); },
         {0xC0, 0xC0, 0, 0, 36},
         std::vector<std::uint8_t>(36),
         kRead},
        {"GetDeviceStatusPassesValueAndLengthThrough",
         [](auto* d) { XDEV07_GetDeviceStatus(d, gReadBuffer, 20, 0xA503); },
         {0xC0, 0xC0, 0xA503, 0, 20},
         {},
         kRead},
        {"AuthenticateHas34BytesWhateverTheBuffer",
         [](auto* d) { XDEV07_Authenticate(d, kPayload, 0); },
         {0x40, 0xB3, 0, 0, 34},
         Bytes(kPayload, 34),
         kSetting},
        {"AuthenticatePassesTheSelectorThrough",
         [](auto* d) { XDEV07_Authenticate(d, kPayload, 0xA5); },
         {0x40, 0xB3, 0xA5, 0, 34},
         Bytes(kPayload, 34),
         kSetting},
        {"GetAreaInfos",
         [](auto* d) { XDEV07_GetAreaInfos(d, gReadBuffer, 256); },
         {0xC0, 0xC2, 0, 0, 256},
         std::vector<std::uint8_t>(256),
         kRead},
        {"SetAreaInfosKeepsTheLow16BitsOfTheLength",
         [](auto* d) { XDEV07_SetAreaInfos(d, kEntries, 0x10014, 0); },
         {0x40, 0xC4, 0, 0, 20},
         Bytes(kEntries, 20),
         kRebuild},
        {"SetAreaInfosNormalisesItsFlag",
         [](auto* d) { XDEV07_SetAreaInfos(d, kEntries, 60, 0x80); },
         {0x40, 0xC4, 1, 0, 60},
         Bytes(kEntries, 60),
         kRebuild},
        {"Reconnect", [](auto* d) { XDEV07_Reconnect(d, 1, 1); }, {0x40, 0xC1, 1, 1, 0}, {}, kSetting},
        {"ReconnectPassesValueAndIndexThrough",
         [](auto* d) { XDEV07_Reconnect(d, 0x96, 0x3456); },
         {0x40, 0xC1, 0x96, 0x3456, 0},
         {},
         kSetting},
        {"Logout", [](auto* d) { XDEV07_Logout(d, 0); }, {0x40, 0xB4, 0, 0, 0}, {}, kSetting},
        {"LogoutPassesTheValueThrough",
         [](auto* d) { XDEV07_Logout(d, 0x7E); },
         {0x40, 0xB4, 0x7E, 0, 0},
         {},
         kSetting},
        {"ErasePeriodOf30DaysSplitsOverValueAndIndex",
         [](auto* d) { XDEV07_TOVAK_SetErasePeriod(d, 30 * 86400); },
         {0x40, 0xBC, 0x8D00, 0x0027, 0},
         {},
         kSetting},
        {"ErasePeriodKeepsEveryBitOfBothHalves",
         [](auto* d) { XDEV07_TOVAK_SetErasePeriod(d, 0xFEDC8001); },
         {0x40, 0xBC, 0x8001, 0xFEDC, 0},
         {},
         kSetting},
        {"ErasePeriodOfOneSecond",
         [](auto* d) { XDEV07_TOVAK_SetErasePeriod(d, 1); },
         {0x40, 0xBC, 1, 0, 0},
         {},
         kSetting},
        {"ErasePeriodOff", [](auto* d) { XDEV07_TOVAK_SetErasePeriod(d, 0); }, {0x40, 0xBC, 0, 0, 0}, {}, kSetting},
        {"IdleLockPeriod",
         [](auto* d) { XDEV07_TOVAK_SetIdleLockPeriod(d, 0xE10F); },
         {0x40, 0xBD, 0xE10F, 0, 0},
         {},
         kSetting},
        {"GetTimeStatus",
         [](auto* d) { XDEV07_TOVAK_GetTimeStatus(d, gReadBuffer, 28, 0); },
         {0xC0, 0xBA, 0, 0, 28},
         std::vector<std::uint8_t>(28),
         kRead},
        {"GetTimeStatusNormalisesItsFlag",
         [](auto* d) { XDEV07_TOVAK_GetTimeStatus(d, gReadBuffer, 28, 0x40); },
         {0xC0, 0xBA, 1, 0, 28},
         {},
         kRead},
        {"SetCurrentTime",
         [](auto* d) { XDEV07_TOVAK_SetCurrentTime(d, kClock, 7); },
         {0x40, 0xBB, 0, 0, 7},
         Bytes(kClock, 7),
         kSetting},
        {"ReadHintDataPassesTheOptionThrough",
         [](auto* d) { XDEV07_TOVAK_ReadHintData(d, 4095, gReadBuffer, 1, 2); },
         {0xC0, 0xB6, 2, 4095, 1},
         std::vector<std::uint8_t>(1),
         kRead},
        {"ReadHintDataPassesEveryBitThrough",
         [](auto* d) { XDEV07_TOVAK_ReadHintData(d, 0x0123, gReadBuffer, 3, 0x81); },
         {0xC0, 0xB6, 0x81, 0x0123, 3},
         {},
         kRead},
        {"WriteHintDataNormalisesItsFlag",
         [](auto* d) { XDEV07_TOVAK_WriteHintData(d, 4095, &kHintOn, 1, 2); },
         {0x40, 0xB7, 1, 4095, 1},
         {1},
         kSetting},
        {"WriteHintDataWithoutItsFlag",
         [](auto* d) { XDEV07_TOVAK_WriteHintData(d, 0x0456, &kHintOn, 1, 0); },
         {0x40, 0xB7, 0, 0x0456, 1},
         {1},
         kSetting},
        {"SerialNumberString",
         [](auto* d) { USB_GetSerialNumberString(d, 3, gReadBuffer, 128); },
         {0x80, 6, 0x0303, 0x0409, 128},
         {},
         kRead},
        {"SerialNumberStringTakesTheIndexItIsGiven",
         [](auto* d) { USB_GetSerialNumberString(d, 0xE7, gReadBuffer, 40); },
         {0x80, 6, 0x03E7, 0x0409, 40},
         {},
         kRead},
    };
}

std::vector<CommandCase> AllCases() {
    std::vector<CommandCase> cases = OtherCases();
    const std::vector<CommandCase> flags = TwoFlagCases();
    cases.insert(cases.end(), flags.begin(), flags.end());
    return cases;
}

// The last argument names each test after its row instead of its position, so adding a row does
// not rename the others.
INSTANTIATE_TEST_SUITE_P(EveryCommand,
                         CommandSetTest,
                         testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<CommandCase>& param) { return param.param.name; });

TEST_P(CommandSetTest, SendsExactlyTheSetupPacketAndDataStage) {
    platform::VirtualClock clock(1767225600);
    sim::SimDrive drive(sim::MakeBlankDrive("TVK0001"), clock);
    DirectHandle handle(drive);
    // The command's own status is dropped on purpose: a blank drive may refuse a request, and that
    // does not matter here, since the request is logged as it was sent.
    GetParam().call(&handle);

    // Reads and settings are soon reported when the drive does not answer; rebuilding requests are given
    // the time they take.
    EXPECT_EQ(handle.timeouts, std::vector<platform::RequestTimeout>{GetParam().timeout});
    // Exactly one entry means that the command neither retries nor adds a request of its own. It
    // is an ASSERT because the next line indexes the log.
    ASSERT_EQ(drive.RequestLog().size(), 1u);
    const auto& logged = drive.RequestLog()[0];
    EXPECT_EQ(logged.setup, GetParam().setup);
    if (logged.setup.IsDeviceToHost()) {
        // The data logged for a read is the drive's answer, so only its length is compared, and
        // only if the drive answered. A row with an empty list leaves this check out.
        if (logged.status == platform::kStatusSuccess && !GetParam().sent.empty()) {
            EXPECT_EQ(logged.data.size(), GetParam().sent.size());
        }
    } else {
        // Rows with an empty list are compared too, which proves that commands such as Logout send
        // no data stage at all.
        EXPECT_EQ(logged.data, GetParam().sent);
    }
}

TEST(CommandSet, AReadFromAnUnpluggedDriveReturnsNoDeviceAndLeavesTheBuffer) {
    platform::VirtualClock clock(1767225600);
    sim::SimDrive drive(sim::MakeBlankDrive("TVK0001"), clock);
    DirectHandle handle(drive);
    drive.PowerOff();
    std::uint8_t buffer[36];
    // A pattern other than zero shows any write to the buffer, even one that merely clears it.
    std::fill(std::begin(buffer), std::end(buffer), 0x5A);

    EXPECT_EQ(XDEV07_GetDeviceStatus(&handle, buffer, 36, 0), platform::kStatusNoDevice);
    EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](std::uint8_t b) { return b == 0x5A; }));
}

// A read that brings fewer bytes than its record needs fails on its own status, so that no caller takes the
// unfilled rest for the drive's answer. The area table needs its header and the entries that it counts.
TEST(CommandSet, AShortReadIsAFailedRead) {
    using Read = std::function<RequestStatus(platform::UsbDevice*)>;
    const Read status = [](auto* d) { return XDEV07_GetDeviceStatus(d, gReadBuffer, 36, 0); };
    const Read timeStatus = [](auto* d) { return XDEV07_TOVAK_GetTimeStatus(d, gReadBuffer, 28, 0); };
    const Read hint = [](auto* d) { return XDEV07_TOVAK_ReadHintData(d, 4095, gReadBuffer, 1, 0); };
    const Read areas = [](auto* d) { return XDEV07_GetAreaInfos(d, gReadBuffer, 256); };
    const Read serial = [](auto* d) { return USB_GetSerialNumberString(d, 3, gReadBuffer, 128); };
    struct Case {
        const char* name;
        Read read;
        // The most that the drive will send, not what the command asks for; that length is fixed
        // in the lambdas above.
        std::uint16_t bytesSent;
        RequestStatus expected;
    };
    // Records of fixed size are tried just below and at their full length. The area table is
    // judged by its own count: 31 bytes cut the one entry and fail, while 32 are enough although
    // 256 were asked for. The serial number has no fixed length, so 10 of 128 bytes succeed.
    const Case cases[] = {
        {"status, one byte short", status, 35, platform::kStatusShortRead},
        {"status, 20 bytes", status, 20, platform::kStatusShortRead},
        {"status, whole", status, 36, platform::kStatusSuccess},
        {"time status, one byte short", timeStatus, 27, platform::kStatusShortRead},
        {"time status, whole", timeStatus, 28, platform::kStatusSuccess},
        {"hint byte, none", hint, 0, platform::kStatusShortRead},
        {"area table, no length field", areas, 1, platform::kStatusShortRead},
        {"area table, part of the header", areas, 11, platform::kStatusShortRead},
        // The factory table counts one entry: 12 + 20 bytes.
        {"area table, its entry cut", areas, 31, platform::kStatusShortRead},
        {"area table, header and entry", areas, 32, platform::kStatusSuccess},
        {"area table, whole", areas, 256, platform::kStatusSuccess},
        {"serial number, as long as its text", serial, 10, platform::kStatusSuccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::VirtualClock clock(1767225600);
        sim::SimDrive drive(sim::MakeBlankDrive("TVK0001"), clock);
        DirectHandle handle(drive);
        // The limit stays with the drive, so each case builds a new one; otherwise a short case
        // would spoil those after it.
        drive.LimitReadLength(c.bytesSent);
        EXPECT_EQ(c.read(&handle), c.expected);
    }
}

// Answers every read with the same bytes.
class FixedReply : public platform::UsbDevice {
public:
    explicit FixedReply(std::vector<std::uint8_t> reply) : reply_(std::move(reply)) {}
    platform::ControlResult ControlRequest(const ControlSetup& setup,
                                           std::uint8_t* data,
                                           platform::RequestTimeout) override {
        // The copy is bounded by wLength as well as by the reply, so a long reply cannot run past
        // the buffer the caller offered.
        const auto length = std::min<std::size_t>(reply_.size(), setup.wLength);
        std::copy_n(reply_.begin(), length, data);
        // The transfer itself always succeeds, so a short-read status can come only from the
        // command's own check of the length.
        return {platform::kStatusSuccess, static_cast<std::uint16_t>(length)};
    }
    platform::UsbLocation Location() const override { return {}; }
    std::uint8_t SerialNumberStringIndex() const override { return 3; }

private:
    std::vector<std::uint8_t> reply_;
};

// However little its length field claims, the area table is never complete without its 12-byte header.
TEST(CommandSet, AnAreaTableNeedsItsHeaderWhateverItsLengthClaims) {
    // The first two replies hold at least as many bytes as their length fields claim, 0 and 2, and
    // still fail because 5 and 11 bytes are less than a header. The last has its whole header but
    // claims 256 bytes.
    const struct {
        std::vector<std::uint8_t> reply;
        RequestStatus expected;
    } cases[] = {
        {{0x00, 0x00, 0, 0, 0}, platform::kStatusShortRead},
        {{0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0}, platform::kStatusShortRead},
        {std::vector<std::uint8_t>(12, 0), platform::kStatusSuccess},
        {{0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, platform::kStatusShortRead},  // claims more than it sent
    };
    for (const auto& c : cases) {
        FixedReply drive(c.reply);
        EXPECT_EQ(XDEV07_GetAreaInfos(&drive, gReadBuffer, 256), c.expected) << c.reply.size();
    }
}

TEST(CommandSet, TheSerialNumberReadTellsHowManyBytesCame) {
    platform::VirtualClock clock(1767225600);
    sim::SimDrive drive(sim::MakeBlankDrive("TVK0001"), clock);
    DirectHandle handle(drive);
    // Neither call may leave this value, so a count that was never written shows up as 99.
    std::uint16_t received = 99;
    EXPECT_EQ(USB_GetSerialNumberString(&handle, 3, gReadBuffer, 128, &received), platform::kStatusSuccess);
    // A string descriptor has two header bytes and two for each character: the 7 characters of
    // TVK0001 make 16, although 128 were asked for.
    EXPECT_EQ(received, 2 + 2 * 7);
    drive.PowerOff();
    EXPECT_EQ(USB_GetSerialNumberString(&handle, 3, gReadBuffer, 128, &received), platform::kStatusNoDevice);
    // A failed read must overwrite the 16 left by the first call, or the caller would take old
    // bytes in its buffer for a new answer.
    EXPECT_EQ(received, 0);
}

// Discovery asks for the string that the device's descriptor names as its serial number, whichever it is.
TEST(CommandSet, TheSerialNumberIsReadFromTheDevicesOwnStringIndex) {
    // Index 3 alone would also pass if discovery used a constant. With 0x2C, the expected wValue
    // is 0x0300 | 0x2C = 0x032C.
    for (const std::uint8_t index : {std::uint8_t{3}, std::uint8_t{0x2C}}) {
        platform::VirtualClock clock(1767225600);
        sim::SimDrive drive(sim::MakeBlankDrive("TVK0001"), clock);
        DirectArrival arrival(std::make_shared<DirectHandle>(drive, index));
        DeviceTable table;
        UsbDeviceAdded(table, arrival);

        // Adding a device costs one request only. This fails if discovery starts to send anything
        // more to a drive on its arrival.
        ASSERT_EQ(drive.RequestLog().size(), 1u);
        EXPECT_EQ(drive.RequestLog()[0].setup,
                  (ControlSetup{0x80, 6, static_cast<std::uint16_t>(0x0300 | index), 0x0409, 128}));
    }
}

// Callers may pass a null device when no drive is selected. They get the same status as for an
// unplugged drive and need no check of their own.
TEST(CommandSet, NoCurrentDriveIsADriveThatHasGone) {
    std::uint8_t buffer[36] = {};
    EXPECT_EQ(XDEV07_GetDeviceStatus(nullptr, buffer, 36, 0), platform::kStatusNoDevice);
}

}  // namespace
