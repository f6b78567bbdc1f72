// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/VirtualClock.h"
#include "sim/DriveStateFile.h"
#include "sim/SimBus.h"
#include "sim/SimStore.h"
#include "support/DriveRecords.h"
#include "support/TempDir.h"

namespace {

using namespace sim_test;
using testing::ElementsAre;
using testing::IsEmpty;

// Checks a folder-backed store of simulated drives, by itself and as the backing of a simulated
// USB bus, inside a temporary directory. The usual path is to fill the folder, attach the store to
// the bus and then register the listener, which notes arrivals and removals in order and keeps the
// opened handles so that tests can send requests through them. Later changes to the folder reach
// the listener through a poll of the bus followed by a run of the event loop. Time comes from a
// virtual clock that a test moves by hand.
class CountingListener : public platform::UsbListener {
public:
    void UsbDeviceArrived(platform::UsbArrival& arrival) override {
        platform::OpenFailure failure = platform::OpenFailure::kNone;
        // One handle is added per arrival and none is dropped on removal, so handles.at(0) belongs
        // to the first drive that arrived.
        handles.push_back(arrival.Open(failure));
        events.push_back("arrived");
    }
    void UsbDeviceRemoved() override { events.push_back("removed"); }
    std::vector<std::string> events;
    std::vector<platform::UsbDeviceHandle> handles;
};

// A file that cannot be opened gives an empty list, because the first getline fails at once. A
// newline at the end of the file adds no empty last line.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class SimStoreTest : public testing::Test {
protected:
    // A failed ASSERT leaves only this helper, not the test that called it.
    void Put(const sim::DriveState& state, bool plugged) {
        std::string error;
        ASSERT_TRUE(store_.Save(state, error)) << error;
        ASSERT_TRUE(store_.SetPlugged(state.serial, plugged, error)) << error;
    }
    // Reads the drive's file afresh, so a test can compare the disk with the bus. EXPECT is used
    // because ASSERT needs a function returning void.
    sim::DriveState Stored(const std::string& serial) {
        sim::DriveState state;
        std::string error;
        EXPECT_TRUE(store_.Load(serial, state, error)) << error;
        return state;
    }
    // Attaching comes first so that the drives are on the bus when the listener registers; plugged
    // ones are then announced without a run of the loop.
    void AttachAndRegister() {
        ASSERT_THAT(bus_.AttachStore(store_), IsEmpty());
        ASSERT_EQ(bus_.Register(build::kVendorId, build::kProductId, listener_), 0);
    }

    testing_support::TempDir dir_;
    // Members are built in this order: the store needs dir_, the loop needs the clock, and the bus
    // needs both loop and clock. The listener goes first on destruction, releasing its handles
    // while the bus still exists.
    sim::SimStore store_{dir_ / "drives"};
    platform::VirtualClock clock_{kStart};
    platform::HeadlessEventLoop loop_{clock_};
    sim::SimBus bus_{loop_, clock_};
    CountingListener listener_;
};

TEST_F(SimStoreTest, ANewFolderStartsWithOneBlankPluggedDrive) {
    AttachAndRegister();
    EXPECT_THAT(store_.Serials(), ElementsAre("SIM00000001"));
    EXPECT_TRUE(store_.IsPlugged("SIM00000001"));
    EXPECT_EQ(Stored("SIM00000001"), sim::MakeBlankDrive("SIM00000001"));
    EXPECT_THAT(listener_.events, ElementsAre("arrived"));
    EXPECT_EQ(store_.FreshSerial(), "SIM00000002");
}

TEST_F(SimStoreTest, LoadsTheDrivesInSerialOrderPluggedAsMarked) {
    std::filesystem::create_directories(store_.Directory());
    Put(sim::MakeBlankDrive("SIM00000007"), true);
    Put(sim::MakeOnePasswordDrive("ALPHA", kFirst, kStart), true);
    Put(sim::MakeBlankDrive("BETA"), false);
    AttachAndRegister();
    // The order is by serial number, not by the order of the Put calls, and a folder filled
    // beforehand gets no starter drive.
    EXPECT_THAT(bus_.Serials(), ElementsAre("ALPHA", "BETA", "SIM00000007"));
    EXPECT_TRUE(bus_.IsPlugged("ALPHA"));
    EXPECT_FALSE(bus_.IsPlugged("BETA"));
    // Three drives but two arrivals: BETA is known to the bus, yet an unplugged drive is not
    // announced.
    EXPECT_EQ(listener_.events.size(), 2u);
    // The next serial follows SIM00000007 even though 1 to 6 are free.
    EXPECT_EQ(store_.FreshSerial(), "SIM00000008");
}

TEST_F(SimStoreTest, KeepsTheStateAndTheLogOfEveryRequest) {
    std::filesystem::create_directories(store_.Directory());
    Put(sim::MakeUnlockedDrive("ALPHA", {kFirst, std::nullopt, 0}, kStart), true);
    AttachAndRegister();
    auto& device = *listener_.handles.at(0);
    ReadStatus(device);
    ASSERT_EQ(XDEV07_Logout(&device, 0), 0);
    EXPECT_EQ(Stored("ALPHA").securityState, tovak::kStateLockedFinalStage);
    // Nothing here saves explicitly, so equality shows that the bus wrote the new state to the
    // file during the request.
    EXPECT_EQ(Stored("ALPHA"), bus_.Find("ALPHA")->State());

    const auto log = Lines(store_.LogFile("ALPHA"));
    // ReadStatus and the logout give one line each: time, then the USB setup fields in hex
    // (request type, request, value, index, length), data and status. Length 0024 is 36 bytes, and
    // data=- marks a request without data.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[0], testing::StartsWith("1700000000 C0 C0 0000 0000 0024 data="));
    EXPECT_EQ(log[1], "1700000000 40 B4 0000 0000 0000 data=- status=00000000");
}

TEST_F(SimStoreTest, PollFollowsThePlugMarkersAndNewDrives) {
    AttachAndRegister();
    std::string error;
    // The marker is changed through the store, not the bus, so the bus learns of it only from the
    // next Poll.
    ASSERT_TRUE(store_.SetPlugged("SIM00000001", false, error));
    bus_.Poll();
    loop_.RunPending();
    EXPECT_THAT(listener_.events, ElementsAre("arrived", "removed"));

    Put(sim::MakeBlankDrive("NEW"), true);
    ASSERT_TRUE(store_.SetPlugged("SIM00000001", true, error));
    bus_.Poll();
    loop_.RunPending();
    EXPECT_THAT(listener_.events, ElementsAre("arrived", "removed", "arrived", "arrived"));
    // NEW sorts before SIM00000001 but stands after it: a drive found by a poll is appended,
    // unlike those loaded on attaching.
    EXPECT_THAT(bus_.Serials(), ElementsAre("SIM00000001", "NEW"));
}

TEST_F(SimStoreTest, TheBusKeepsThePlugMarkersOfItsOwnChanges) {
    AttachAndRegister();
    // The opposite direction: changes made on the bus reach the markers at once, with no poll
    // between.
    bus_.Unplug("SIM00000001");
    EXPECT_FALSE(store_.IsPlugged("SIM00000001"));
    bus_.Plug("SIM00000001");
    EXPECT_TRUE(store_.IsPlugged("SIM00000001"));
}

TEST_F(SimStoreTest, AReconnectingDriveKeepsItsMarkerAndComesBack) {
    AttachAndRegister();
    ASSERT_EQ(XDEV07_Reconnect(listener_.handles.at(0).get(), 1, 1), 0);
    bus_.Poll();
    loop_.RunPending();
    // The listener sees a removal, but the marker stays, since it records the wish to be plugged
    // and not the short absence.
    EXPECT_TRUE(store_.IsPlugged("SIM00000001"));
    EXPECT_THAT(listener_.events, ElementsAre("arrived", "removed"));
    // The first poll came before the waiting time had passed and brought nothing back; this
    // advance makes the drive due.
    clock_.Advance(sim::SimBus::kReconnectSeconds);
    bus_.Poll();
    loop_.RunPending();
    EXPECT_THAT(listener_.events, ElementsAre("arrived", "removed", "arrived"));
}

TEST_F(SimStoreTest, ReportsABadDriveFileOnceAndTakesTheOthers) {
    std::filesystem::create_directories(store_.Directory());
    Put(sim::MakeBlankDrive("GOOD"), true);
    // BAD holds a line that does not parse. WRONG parses, but the serial number inside it, OTHER,
    // does not match the file's name.
    std::ofstream(store_.DriveFile("BAD")) << "serial = BAD\nnonsense\n";
    std::ofstream(store_.DriveFile("WRONG")) << sim::FormatDriveState(sim::MakeBlankDrive("OTHER"));
    const auto problems = bus_.AttachStore(store_);
    EXPECT_EQ(problems.size(), 2u);
    EXPECT_THAT(bus_.Serials(), ElementsAre("GOOD"));
    // Capturing starts after attaching, so output here could come only from the poll reporting the
    // same files again.
    testing::internal::CaptureStderr();
    bus_.Poll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(SimStoreTest, AFolderThatCannotBeMadeIsReported) {
    // A regular file stands where a parent directory is needed, so making the folder fails
    // whatever rights the user has.
    std::ofstream(dir_ / "file") << "x";
    sim::SimStore blocked(dir_ / "file" / "drives");
    EXPECT_EQ(bus_.AttachStore(blocked).size(), 1u);
}

std::filesystem::perms Permissions(const std::filesystem::path& path) {
    return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
}

// The folder holds password blocks, typed keys and the data stages of every request.
TEST_F(SimStoreTest, TheFolderAndItsFilesAreTheUsersAlone) {
    AttachAndRegister();
    const std::string serial = "SIM00000001";
    // One request is sent so that a log file exists to be checked along with the state and the
    // marker.
    ASSERT_EQ(XDEV07_TOVAK_SetIdleLockPeriod(listener_.handles.at(0).get(), 0), platform::kStatusSuccess);
    ASSERT_TRUE(std::filesystem::exists(store_.LogFile(serial)));

    using std::filesystem::perms;
    EXPECT_EQ(Permissions(store_.Directory()), perms::owner_all);
    for (const auto& file : {store_.DriveFile(serial), store_.PlugMarker(serial), store_.LogFile(serial)}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(Permissions(file), perms::owner_read | perms::owner_write);
    }
}

TEST_F(SimStoreTest, ASerialNumberThatIsNoFileNameNamesNoFile) {
    std::filesystem::create_directories(store_.Directory());
    sim::DriveState outside = sim::MakeBlankDrive("../outside");
    std::string error;
    EXPECT_FALSE(store_.Save(outside, error));
    EXPECT_THAT(error, testing::HasSubstr("../outside"));
    EXPECT_FALSE(store_.SetPlugged("../outside", true, error));
    EXPECT_FALSE(store_.AppendLog("../outside", {}, error));
    EXPECT_FALSE(store_.Load("../outside", outside, error));
    // A default-made iterator is the end, so this counts the entries beside the store's folder,
    // where "../outside" would have landed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1) << "only the store's folder";
    EXPECT_THAT(store_.Serials(), IsEmpty());
}

// A link planted among the drives' files leads nothing out of the folder: the marker, the log and the state are
// neither written nor read through it, and a file or a link target outside stays as it was.
TEST_F(SimStoreTest, ALinkAmongTheFilesLeadsNothingOutOfTheFolder) {
    const std::string serial = "SIM00000007";
    std::string error;
    ASSERT_TRUE(store_.CreateFolder(error)) << error;
    const auto outside = dir_ / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "kept") << "private key\n";
    const struct {
        const char* name;
        std::filesystem::path link;
        std::function<bool()> use;
    } cases[] = {
        {"plug marker", store_.PlugMarker(serial), [&] { return store_.SetPlugged(serial, true, error); }},
        {"log", store_.LogFile(serial), [&] { return store_.AppendLog(serial, {}, error); }},
    };
    for (const auto& c : cases) {
        // "kept" exists and could be overwritten or appended to; "made" does not, and would appear
        // if a file were created through the link.
        for (const char* target : {"kept", "made"}) {
            SCOPED_TRACE(std::string(c.name) + " to " + target);
            // Removes the link itself and not its target; without this the second create_symlink
            // would fail on the name in use.
            std::filesystem::remove(c.link);
            std::filesystem::create_symlink(outside / target, c.link);
            EXPECT_FALSE(c.use());
            EXPECT_EQ(Lines(outside / "kept"), std::vector<std::string>{"private key"});
            EXPECT_FALSE(std::filesystem::exists(outside / "made"));
        }
    }
    EXPECT_FALSE(store_.IsPlugged(serial)) << "a marker that is a link plugs nothing";

    std::filesystem::create_symlink(outside / "kept", store_.DriveFile(serial));
    sim::DriveState state;
    EXPECT_FALSE(store_.Load(serial, state, error));
    // The error must not quote the target's text, which would leak it even though loading fails.
    EXPECT_THAT(error, testing::Not(testing::HasSubstr("private")));
    EXPECT_THAT(store_.Serials(), IsEmpty());
}

}  // namespace
