// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimDrive.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "BuildConstants.h"
#include "device/TOVAKctrl.h"
#include "platform/Calendar.h"

namespace sim {
namespace {

using platform::ControlSetup;
using tovak::AreaEntryView;

// The one kind of standard USB request answered here is a read of a string descriptor. Its fields
// are matched by IsDescriptorRequest and GetDescriptor, apart from the command table below.
constexpr std::uint8_t kStandardRequestIn = 0x80;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kStringDescriptorType = 3;
constexpr std::uint16_t kLanguageUsEnglish = 0x0409;

// Values of byte 7 of the device status record. The two ready values differ only in whether the
// media was seen to spin up since the last power-down.
constexpr std::uint8_t kMediaReady = 0x80;
constexpr std::uint8_t kMediaReadyAfterSpinUp = 0xFF;
constexpr std::uint8_t kMediaSpinningUp = 0x00;

// What the ignored bytes and bits of the records hold in the test mode that fills them.
constexpr std::uint8_t kIgnoredFill = 0xA5;
// These masks are ORed into bytes that also carry meaning, so the other bits survive: a security
// byte of 0x41 becomes 0x79, with bits 0-2, 6 and 7 as they were.
constexpr std::uint8_t kIgnoredSecurityFlagBits = 0x38;  // bits 3-5
constexpr std::uint8_t kIgnoredTimeFlagBits = 0x3F;      // bits 0-5
constexpr std::uint8_t kIgnoredAreaFlagBits = 0x3E;      // bits 1-5
constexpr std::uint8_t kIgnoredHintFlagBits = 0xFE;      // bits 1-7

// AuthFlags of the password-setting forms.
constexpr std::uint8_t kAuthSetPassword = 0x02;
constexpr std::uint8_t kAuthSetBothPasswords = 0x0B;
constexpr std::uint8_t kAuthChangePassword = 0x06;
constexpr std::uint8_t kAuthChangeBothPasswords = 0x0F;
constexpr std::uint16_t kWithCurrentPassword = 0;  // wValue of a change
constexpr std::uint16_t kFirstSetup = 2;           // wValue of a first setup

struct CommandShape {
    std::uint8_t code;
    std::uint8_t requestType;
};

// Each command with the one direction it may be sent in. A new command needs a row here as well as
// a case in Dispatch, because Dispatch refuses what is not in this table before it reaches its
// switch.
constexpr CommandShape kCommands[] = {
    {tovak::kCmdSetEncryptionInfo, tovak::kRequestTypeOut},
    {tovak::kCmdSetAuthInfo, tovak::kRequestTypeOut},
    {tovak::kCmdAuthenticate, tovak::kRequestTypeOut},
    {tovak::kCmdLogout, tovak::kRequestTypeOut},
    {tovak::kCmdReadHintData, tovak::kRequestTypeIn},
    {tovak::kCmdWriteHintData, tovak::kRequestTypeOut},
    {tovak::kCmdGetTimeStatus, tovak::kRequestTypeIn},
    {tovak::kCmdSetCurrentTime, tovak::kRequestTypeOut},
    {tovak::kCmdSetErasePeriod, tovak::kRequestTypeOut},
    {tovak::kCmdSetIdleLockPeriod, tovak::kRequestTypeOut},
    {tovak::kCmdGetDeviceStatus, tovak::kRequestTypeIn},
    {tovak::kCmdReconnect, tovak::kRequestTypeOut},
    {tovak::kCmdGetAreaInfos, tovak::kRequestTypeIn},
    {tovak::kCmdSetAreaInfos, tovak::kRequestTypeOut},
    {tovak::kCmdResetAreaInfos, tovak::kRequestTypeOut},
};

// Code and direction must both match, so a known code sent with the wrong request type is refused
// as an invalid command.
bool IsKnownShape(const ControlSetup& setup) {
    return std::any_of(std::begin(kCommands), std::end(kCommands), [&](const CommandShape& command) {
        return command.code == setup.bRequest && command.requestType == setup.bmRequestType;
    });
}

bool IsDescriptorRequest(const ControlSetup& setup) {
    return setup.bmRequestType == kStandardRequestIn && setup.bRequest == kGetDescriptor;
}

// Reads that do not count as use of the drive for the idle lock, and that leave the sense data alone.
bool IsPassive(const ControlSetup& setup) {
    if (IsDescriptorRequest(setup)) {
        return true;
    }
    // Reading the area table is not in this list: it restarts the idle count and, when it
    // succeeds, clears the sense data.
    return setup.bmRequestType == tovak::kRequestTypeIn &&
           (setup.bRequest == tovak::kCmdGetDeviceStatus || setup.bRequest == tovak::kCmdGetTimeStatus ||
            setup.bRequest == tovak::kCmdReadHintData);
}

bool AllZero(const std::uint8_t* bytes, std::size_t length) {
    return std::all_of(bytes, bytes + length, [](std::uint8_t b) { return b == 0; });
}

// Digests are numbered from 1 and lie 32 bytes apart after an 8-byte header: number 1 at byte 8,
// number 2 at 40, number 3 at 72. The block length is not checked here, so number 3 may be asked
// for only once the long form is established.
PasswordBlock DigestAt(const std::uint8_t* block, int number) {
    PasswordBlock digest{};
    std::memcpy(digest.data(), block + 8 + 32 * (number - 1), digest.size());
    return digest;
}

// A password that was never set matches nothing, not even a digest of zeros.
bool Matches(const std::optional<PasswordBlock>& stored, const PasswordBlock& given) {
    return stored.has_value() && *stored == given;
}

// An entry of a layout the drive takes: defined and committed, of type normal or secure with the secure flag
// agreeing, with no other flag bit and zero in its unused bytes.
bool IsAcceptableEntry(AreaEntryBytes bytes) {
    const AreaEntryView entry(bytes.data());
    const std::uint8_t required = AreaEntryView::kFlagDefined | AreaEntryView::kFlagCommit;
    const std::uint8_t known = required | AreaEntryView::kFlagSecure;
    const bool secure = entry.AreaType() == AreaEntryView::kTypeSecure;
    const bool flaggedSecure = (entry.AreaFlags() & AreaEntryView::kFlagSecure) != 0;
    // A type that is neither secure nor normal leaves secure false, so it could pass the
    // comparison with the flag; the separate test for the normal type refuses it.
    return (entry.AreaFlags() & required) == required && (entry.AreaFlags() & ~known) == 0 && secure == flaggedSecure &&
           (secure || entry.AreaType() == AreaEntryView::kTypeNormal) && bytes[2] == 0 && bytes[3] == 0;
}

// The flags are compared for equality, so the tool area can never be a secure one.
bool IsToolAreaEntry(AreaEntryBytes bytes) {
    const AreaEntryView entry(bytes.data());
    return entry.AreaType() == AreaEntryView::kTypeNormal &&
           entry.AreaFlags() == (AreaEntryView::kFlagDefined | AreaEntryView::kFlagCommit) &&
           entry.SectorCount() == kToolAreaSectors;
}

// A layout the drive takes: one to three owner areas with at most one secure area, then the tool area, one
// after the other from sector 0, within the drive.
bool IsAcceptableLayout(const std::vector<AreaEntryBytes>& entries, std::uint64_t totalSectors) {
    constexpr std::size_t kMaxOwnerAreas = 3;
    // The size tests must come first, since back() on an empty vector is undefined. The total is
    // two to four entries, the last being the tool area.
    if (entries.size() < 2 || entries.size() > kMaxOwnerAreas + 1 || !IsToolAreaEntry(entries.back())) {
        return false;
    }
    // Invariant of the loop: next is the first sector not yet covered, so comparing it with
    // StartSector refuses both gaps and overlaps.
    std::uint64_t next = 0;
    int secureAreas = 0;
    for (auto bytes : entries) {
        const AreaEntryView entry(bytes.data());
        // The count is compared with the room left rather than added first, so a huge count cannot
        // wrap around 64 bits. With 1000 sectors in total and next at 900, a count of 100 fits and
        // 101 is refused.
        if (!IsAcceptableEntry(bytes) || entry.StartSector() != next || entry.SectorCount() == 0 ||
            next > totalSectors || entry.SectorCount() > totalSectors - next) {
            return false;
        }
        next += entry.SectorCount();
        secureAreas += entry.AreaType() == AreaEntryView::kTypeSecure ? 1 : 0;
    }
    return secureAreas <= 1;
}

// The range tests set no upper limit for the day, because that depends on the month and the leap
// year. The round trip at the end supplies it: 31 April passes the first test but comes back as 1
// May and is refused.
bool IsValidClockBlock(const platform::CalendarFields& fields) {
    if (fields.year < 1970 || fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.hour > 23 ||
        fields.minute > 59 || fields.second > 59) {
        return false;
    }
    // A day past the end of its month comes back as another date.
    return platform::UtcFieldsFromUnixSeconds(platform::UnixSecondsFromUtc(fields)) == fields;
}

}  // namespace

struct SimDrive::Outcome {
    platform::RequestStatus status = platform::kStatusSuccess;
    Reply reply;  // the bytes returned by a read
};

SimDrive::SimDrive(DriveState state, const platform::Clock& clock) : state_(std::move(state)), clock_(clock) {}

// For callers that need only the status; the request takes the same path as in Transfer, with its
// count, log entry and observers.
platform::RequestStatus SimDrive::HandleRequest(const ControlSetup& setup, std::uint8_t* data) {
    return Transfer(setup, data).status;
}

// One request from arrival to answer. Clock events come first, then a departure from the bus, an
// injected fault or normal execution, of which only one applies. The activity time, the log, the
// state observer and the connection observer follow in that order, so an observer sees a drive
// that has finished with the request.
platform::ControlResult SimDrive::Transfer(const ControlSetup& setup, std::uint8_t* data) {
    // A request to a drive off the bus is neither counted nor logged, so the numbers given to
    // FailRequest and LeaveBusAtRequest cover only requests that arrive.
    if (!onBus_) {
        return {platform::kStatusNoDevice, 0};
    }
    // Taken before the clock events, so that a lock or key erasure they cause is reported together
    // with what the request itself changes.
    const DriveState before = state_;
    ++requestCount_;
    // An overdue idle lock or key erasure has to take effect before the request is looked at.
    // Otherwise a command sent long after the idle period would still find the drive unlocked and
    // would then refresh lastActivity.
    RunClockEvents();
    Outcome outcome;
    // The comparison is not for equality, so a number that has already gone by takes effect at the
    // next request. That request is not executed, and a fault waiting for it stays in its list.
    if (leaveBusAt_ && requestCount_ >= *leaveBusAt_) {
        leaveBusAt_.reset();
        outcome.status = platform::kStatusNoDevice;
        PowerDown();
        pendingConnectionChange_ = ConnectionChange::kLeftBus;
    } else if (const auto fault = TakeInjectedFault(setup)) {
        // Carrying out the request comes before the status and sense are set, because Execute
        // writes sense_ itself and the values of the fault must win. A fault without sense data
        // keeps whatever is there by then.
        if (fault->carriedOut) {
            CarryOutWithoutAnswer(setup, data);
        }
        outcome.status = fault->status;
        sense_ = fault->sense.value_or(sense_);
    } else {
        outcome = Execute(setup, data);
    }
    // Refused and failed requests count as activity too; only the passive reads let the idle time
    // run on.
    if (!IsPassive(setup)) {
        state_.time.lastActivity = clock_.Now();
    }
    // Logged after execution, since the entry of a read holds the bytes that were returned.
    Record(setup, data, outcome);
    ReportStateChange(before);
    if (pendingConnectionChange_) {
        const auto change = *pendingConnectionChange_;
        // Cleared before the observer is called, so an observer that sends another request does
        // not have the same change delivered again.
        pendingConnectionChange_.reset();
        if (connectionObserver_) {
            connectionObserver_(change);
        }
    }
    const bool moved = outcome.status == platform::kStatusSuccess;
    // A read reports the bytes it returned, which is 0 after a refusal or an injected fault
    // because the reply is then empty. A write reports its full wLength on success and 0
    // otherwise.
    const std::size_t transferred = setup.IsDeviceToHost() ? outcome.reply.size() : moved ? setup.wLength : 0;
    return {outcome.status, static_cast<std::uint16_t>(transferred)};
}

// The drive acts on the request, but what it would send back never reaches the caller.
void SimDrive::CarryOutWithoutAnswer(const ControlSetup& setup, std::uint8_t* data) {
    // A write can use the caller's buffer, as Execute only reads from it. A read goes to a scratch
    // buffer that is thrown away, so the caller's memory stays untouched while side effects, such
    // as the countdown of not-ready reads, still happen.
    if (!setup.IsDeviceToHost()) {
        Execute(setup, data);
        return;
    }
    std::vector<std::uint8_t> lost(setup.wLength);
    Execute(setup, lost.data());
}

SimDrive::Outcome SimDrive::Execute(const ControlSetup& setup, std::uint8_t* data) {
    Outcome outcome;
    // The handlers read data without testing it, so a null buffer with a non-zero length has to be
    // turned away before Dispatch.
    const Refusal refusal =
        setup.wLength > 0 && data == nullptr ? Refusal(kSenseInvalidField) : Dispatch(setup, data, outcome.reply);
    if (refusal) {
        // Any refusal sets the sense data, even that of a passive read.
        sense_ = *refusal;
        outcome.status = platform::kStatusStall;
        outcome.reply.clear();
        return outcome;
    }
    // The status read must not clear the sense data, or a caller could not read why its last
    // command failed twice in a row. After a failed Authenticate the sense stays until another
    // non-passive command succeeds or something replaces it.
    if (!IsPassive(setup)) {
        sense_ = kSenseNone;
    }
    // This has to precede the shortening below, because FillIgnoredBits recognises a record by its
    // full length.
    if (fillIgnored_) {
        FillIgnoredBits(setup, outcome.reply);
    }
    if (setup.IsDeviceToHost()) {
        // The reply may be longer than the caller asked for, as with a descriptor: 26 bytes for a
        // wLength of 4 give 4 bytes. A read limit, when set, shortens it further, and the smaller
        // length is also what Transfer reports.
        std::size_t length = std::min<std::size_t>(outcome.reply.size(), setup.wLength);
        length = std::min<std::size_t>(length, readLimit_.value_or(setup.wLength));
        outcome.reply.resize(length);
        std::copy(outcome.reply.begin(), outcome.reply.end(), data);
    }
    return outcome;
}

// Picks the handler and decides which refusal wins when several would apply. A returned sense
// value means refused and nullopt means done; the handlers test their fields before they change
// any state.
SimDrive::Refusal SimDrive::Dispatch(const ControlSetup& setup, const std::uint8_t* data, Reply& reply) {
    // Ahead of the readiness test, so the serial number can be read while the media still spins
    // up.
    if (IsDescriptorRequest(setup)) {
        return GetDescriptor(setup, reply);
    }
    // Ahead of the readiness test, so an unknown command gets the same answer whether or not the
    // media is ready.
    if (!IsKnownShape(setup)) {
        return kSenseInvalidCommand;
    }
    if (!MediaReady() && !AnswersWhileSpinningUp(setup)) {
        return kSenseBecomingReady;
    }
    switch (setup.bRequest) {
        case tovak::kCmdGetDeviceStatus:
            return GetDeviceStatus(setup, reply);
        case tovak::kCmdGetTimeStatus:
            return GetTimeStatus(setup, reply);
        case tovak::kCmdReadHintData:
            return ReadHintData(setup, reply);
        case tovak::kCmdWriteHintData:
            return WriteHintData(setup, data);
        case tovak::kCmdGetAreaInfos:
            return GetAreaInfos(setup, reply);
        case tovak::kCmdSetAreaInfos:
            return SetAreaInfos(setup, data);
        case tovak::kCmdResetAreaInfos:
            return ResetAreaInfos(setup);
        case tovak::kCmdReconnect:
            return Reconnect(setup);
        case tovak::kCmdSetEncryptionInfo:
            return EncryptionCommand(setup, data);
        case tovak::kCmdSetAuthInfo:
            return SetAuthInfo(setup, data);
        case tovak::kCmdAuthenticate:
            return Authenticate(setup, data);
        case tovak::kCmdLogout:
            return Logout(setup);
        case tovak::kCmdSetErasePeriod:
            return SetErasePeriod(setup);
        case tovak::kCmdSetIdleLockPeriod:
            return SetIdleLockPeriod(setup);
        case tovak::kCmdSetCurrentTime:
            return SetCurrentTime(setup, data);
        // Reached only if a command is listed in kCommands without a case here.
        default:
            return kSenseInvalidCommand;
    }
}

// Only the drive's controller answers while its media spins up: the status records, nothing stored on the media.
bool SimDrive::AnswersWhileSpinningUp(const ControlSetup& setup) const {
    // The status read must stay in this list: it is what counts down mediaNotReadyReads, so
    // without it the media would never become ready.
    return setup.bRequest == tovak::kCmdGetDeviceStatus || setup.bRequest == tovak::kCmdGetTimeStatus;
}

// Overwrites only what a reader is meant to ignore, to show up callers that depend on those bits
// being zero. The length tests keep the fixed offsets within the reply.
void SimDrive::FillIgnoredBits(const ControlSetup& setup, Reply& reply) const {
    // Both bounds are inclusive, hence the + 1: fill(8, 12) writes five bytes.
    const auto fill = [&reply](std::size_t first, std::size_t last) {
        std::fill(reply.begin() + static_cast<std::ptrdiff_t>(first),
                  reply.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                  kIgnoredFill);
    };
    // Bytes 7 and 13 to 15 are left out because they carry the media state and the sense data;
    // byte 33 only has its unused bits set.
    if (setup.bRequest == tovak::kCmdGetDeviceStatus && reply.size() == tovak::DeviceStatusRecord::kLength) {
        fill(0, 6);
        fill(8, 12);
        fill(16, 32);
        fill(34, 35);
        reply[33] |= kIgnoredSecurityFlagBits;
    } else if (setup.bRequest == tovak::kCmdGetTimeStatus && reply.size() == tovak::TimeStatusRecord::kLength) {
        reply[0] |= kIgnoredTimeFlagBits;
        fill(1, 1);
        fill(9, 17);
    } else if (setup.bRequest == tovak::kCmdGetAreaInfos && reply.size() == tovak::AreaInfosRecord::kLength) {
        fill(2, 2);
        // Goes only as far as the areas in use; entry slots beyond them keep their contents.
        for (std::size_t i = 0; i < state_.areas.size(); ++i) {
            const std::size_t entry = tovak::AreaInfosRecord::kHeaderLength + AreaEntryView::kLength * i;
            reply[entry + 1] |= kIgnoredAreaFlagBits;
            fill(entry + 2, entry + 3);
        }
    } else if (setup.bRequest == tovak::kCmdReadHintData && setup.wIndex <= tovak::kHintFlagsOffset &&
               tovak::kHintFlagsOffset < setup.wIndex + reply.size()) {
        // A hint read may start anywhere, so the position of the flags byte is relative to wIndex:
        // a read that starts 4 bytes before it finds it at reply[4]. A read that does not cover it
        // is left alone.
        reply[tovak::kHintFlagsOffset - setup.wIndex] |= kIgnoredHintFlagBits;
    }
}

// Finds at most one fault for the request and removes it, so each fault is used once. A fault set
// for the request number goes before one set for the command code, and the latter then waits for
// the next request with that code. Transfer has already counted the current request.
std::optional<Fault> SimDrive::TakeInjectedFault(const ControlSetup& setup) {
    const auto byNumber = std::find_if(numberedFaults_.begin(), numberedFaults_.end(), [&](const auto& entry) {
        return entry.first == requestCount_;
    });
    if (byNumber != numberedFaults_.end()) {
        // Copied before the erase, which destroys the entry it comes from.
        const Fault fault = byNumber->second;
        numberedFaults_.erase(byNumber);
        return fault;
    }
    // Only the code is compared, not the direction, and the first match wins, so faults for the
    // same command are used in the order they were added.
    const auto byCommand = std::find_if(
        commandFaults_.begin(), commandFaults_.end(), [&](const auto& entry) { return entry.first == setup.bRequest; });
    if (byCommand != commandFaults_.end()) {
        const Fault fault = byCommand->second;
        commandFaults_.erase(byCommand);
        return fault;
    }
    return std::nullopt;
}

// Writes are logged with the data sent, even when refused; reads with only the bytes returned.
void SimDrive::Record(const ControlSetup& setup, const std::uint8_t* data, const Outcome& outcome) {
    LoggedRequest entry{clock_.Now(), setup, {}, outcome.status};
    if (setup.IsDeviceToHost()) {
        // The null test below still matters here, because requests that fail by injection or by
        // leaving the bus get this far without the buffer check in Execute.
        entry.data = outcome.reply;
    } else if (data != nullptr) {
        entry.data.assign(data, data + setup.wLength);
    }
    log_.push_back(entry);
    if (requestObserver_) {
        requestObserver_(log_.back());
    }
}

// Compares the whole state with the earlier copy, so several changes made by one request reach the
// observer as a single report.
void SimDrive::ReportStateChange(const DriveState& before) {
    if (stateObserver_ && state_ != before) {
        stateObserver_(state_);
    }
}

// Lets time take effect while no request arrives. It counts and logs nothing and does not restart
// the idle count.
void SimDrive::ApplyTimeEvents() {
    const DriveState before = state_;
    RunClockEvents();
    ReportStateChange(before);
}

// Applies what has become due by now: first the key erasure, then the idle lock. After EraseKey
// the state is no longer unlocked, so the second test fails and Lock cannot replace the full lock.
void SimDrive::RunClockEvents() {
    const auto now = clock_.Now();
    const auto& time = state_.time;
    const bool setUp = state_.securityState == tovak::kStateLockedFirstStage ||
                       state_.securityState == tovak::kStateLockedFinalStage ||
                       state_.securityState == tovak::kStateUnlocked;
    // Requiring a key that is still present makes the erasure happen once only.
    const bool keyPresent = state_.encryption && !state_.encryption->keyErased;
    // A period of 0 turns the erasure off, and it does not run while the drive has no valid time.
    // With a period of 3600 and a count started at 1000, nothing happens at 4599 and the key is
    // erased at 4600.
    if (setUp && keyPresent && time.clockValid && time.erasePeriod != 0 &&
        now - time.eraseCountStart >= time.erasePeriod) {
        state_.time.eraseExpired = true;
        EraseKey();
    }
    if (state_.securityState == tovak::kStateUnlocked && time.idleLockPeriod != 0 &&
        now - time.lastActivity >= time.idleLockPeriod) {
        Lock();
    }
}

// Reports the changed state but no connection change, unlike Reconnect and a departure set by
// LeaveBusAtRequest.
void SimDrive::PowerOff() {
    const DriveState before = state_;
    PowerDown();
    ReportStateChange(before);
}

// Only puts the drive back on the bus; PowerDown has already reset the volatile state. The request
// count carries on from where it was.
void SimDrive::PowerOn() {
    onBus_ = true;
}

// Shared by PowerOff, Reconnect and a departure from the bus. It does not notify anyone itself, so
// each caller has to see to the reports.
void SimDrive::PowerDown() {
    onBus_ = false;
    sense_ = kSenseNone;
    spunUp_ = false;
    // A layout accepted by SetAreaInfos takes effect here. This must happen before the test below,
    // which looks for the secure area in the table now in force.
    if (state_.pendingAreas) {
        state_.areas = std::move(*state_.pendingAreas);
        state_.pendingAreas.reset();
    }
    // A first setup stays unlocked until this point and locks only when a secure area, a key and a
    // first password are all in place. If only the second password of two has been set, the drive
    // remains not locked.
    const bool secureSetUp = SecureAreaIndex(state_.areas) && state_.encryption && state_.passwords.first;
    if (state_.securityState == tovak::kStateUnlocked ||
        (state_.securityState == tovak::kStateNotLocked && secureSetUp)) {
        Lock();
    }
}

// An entry fires only when the count equals its number, so one whose number has already passed
// stays unused. Passive reads count too.
void SimDrive::FailRequest(std::uint64_t number, Fault fault) {
    numberedFaults_.emplace_back(number, fault);
}

void SimDrive::FailNextCommand(std::uint8_t commandCode, Fault fault) {
    commandFaults_.emplace_back(commandCode, fault);
}

// Only one departure can wait at a time; a later call replaces the earlier number.
void SimDrive::LeaveBusAtRequest(std::uint64_t number) {
    leaveBusAt_ = number;
}

// neverReady_ overrides the countdown: the media stays not ready even when no reads are left to
// wait for.
bool SimDrive::MediaReady() const {
    return !neverReady_ && state_.mediaNotReadyReads == 0;
}

// The encryption record is kept and only marked. This is how SetCurrentTime knows not to lift the
// full lock and ResetAreaInfos knows to refuse; ClearEncryptionInfo is what removes the record and
// frees the drive.
void SimDrive::EraseKey() {
    if (state_.encryption) {
        state_.encryption->keyErased = true;
    }
    state_.securityState = tovak::kStateFullLock;
}

// Has no guard of its own and would replace even a full lock, so each caller tests the state
// first.
void SimDrive::Lock() {
    state_.securityState = LockedState(state_.passwords);
}

// Seconds counted towards the erasure, for the time status record. After expiry the value stands
// still at the period; before that it is held between 0, should the clock lie before the start,
// and the largest 32-bit value.
std::uint32_t SimDrive::EraseElapsed() const {
    const auto& time = state_.time;
    if (time.erasePeriod == 0) {
        return 0;
    }
    if (time.eraseExpired) {
        return time.erasePeriod;
    }
    const auto elapsed = std::max<std::int64_t>(clock_.Now() - time.eraseCountStart, 0);
    return static_cast<std::uint32_t>(std::min<std::int64_t>(elapsed, std::numeric_limits<std::uint32_t>::max()));
}

// Requests that always answer.

SimDrive::Refusal SimDrive::GetDescriptor(const ControlSetup& setup, Reply& reply) const {
    // The high byte of wValue is the descriptor type and the low byte the string index, so 0x0300
    // asks for string 0.
    if ((setup.wValue >> 8) != kStringDescriptorType) {
        return kSenseInvalidField;
    }
    const auto index = static_cast<std::uint8_t>(setup.wValue & 0xFF);
    // String 0 is the list of languages. It holds one entry, low byte first, so the reply is 4, 3,
    // 0x09, 0x04.
    if (index == 0 && setup.wIndex == 0) {
        reply = {4, kStringDescriptorType, kLanguageUsEnglish & 0xFF, kLanguageUsEnglish >> 8};
        return std::nullopt;
    }
    if (index != kSerialStringIndex || setup.wIndex != kLanguageUsEnglish) {
        return kSenseInvalidField;
    }
    // The length byte covers the two header bytes and two bytes for each character, so 12
    // characters give 26. It has to fit in one byte, which limits the serial to 126 characters.
    // Each character goes out as UTF-16 with a zero high byte, which suits plain ASCII.
    reply = {static_cast<std::uint8_t>(2 + 2 * state_.serial.size()), kStringDescriptorType};
    for (const char c : state_.serial) {
        reply.push_back(static_cast<std::uint8_t>(c));
        reply.push_back(0);
    }
    return std::nullopt;
}

// With wValue 1 the read also moves the simulated spin-up on by one step; with wValue 0 it only
// looks.
SimDrive::Refusal SimDrive::GetDeviceStatus(const ControlSetup& setup, Reply& reply) {
    if (setup.wValue > 1 || setup.wIndex != 0 || setup.wLength != tovak::DeviceStatusRecord::kLength) {
        return kSenseInvalidField;
    }
    tovak::DeviceStatusRecord record;
    // Media that has just spun up reports itself ready with 0xFF, as the drive does.
    record.bytes[7] = !MediaReady() ? kMediaSpinningUp : spunUp_ ? kMediaReadyAfterSpinUp : kMediaReady;
    // The count drops after byte 7 has been filled in, so the read that brings it to 0 still
    // reports spinning up. With two reads left, two reads with wValue 1 give 0x00 and the next
    // gives 0xFF. It stays 0xFF until a power-down clears spunUp_.
    if (setup.wValue == 1 && state_.mediaNotReadyReads > 0) {
        --state_.mediaNotReadyReads;
        spunUp_ = state_.mediaNotReadyReads == 0;
    }
    // This is the sense left by earlier requests, since the read itself sets none unless it is
    // refused.
    record.bytes[13] = sense_.key;
    record.bytes[14] = sense_.code;
    record.bytes[15] = sense_.qualifier;
    const bool autoKey = state_.encryption && state_.encryption->autoKey;
    // Three values share the byte: the state in bits 0-2, two passwords in use in bit 6, a key
    // made by the drive in bit 7. A state numbered 3 with both flags would give 0xC3.
    record.bytes[33] = static_cast<std::uint8_t>((state_.securityState & 0x07) |
                                                 (state_.passwords.secondEnabled ? 0x40 : 0) | (autoKey ? 0x80 : 0));
    reply.assign(record.bytes.begin(), record.bytes.end());
    return std::nullopt;
}

SimDrive::Refusal SimDrive::GetTimeStatus(const ControlSetup& setup, Reply& reply) const {
    if (setup.wValue != 0 || setup.wIndex != 0 || setup.wLength != tovak::TimeStatusRecord::kLength) {
        return kSenseInvalidField;
    }
    const auto& time = state_.time;
    tovak::TimeStatusRecord record;
    // Bit 6 is inverted against the field: it is set when the drive has no valid time, and the
    // clock bytes are then not filled in.
    record.bytes[0] = static_cast<std::uint8_t>((time.clockValid ? 0 : 0x40) | (time.eraseExpired ? 0x80 : 0));
    if (time.clockValid) {
        const auto fields = platform::UtcFieldsFromUnixSeconds(clock_.Now() + time.offsetSeconds);
        const auto block = tovak::ClockBlock::FromFields(
            fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second);
        std::copy(block.bytes.begin(), block.bytes.end(), record.bytes.begin() + 2);
    }
    tovak::WriteBigEndian32(&record.bytes[18], EraseElapsed());
    tovak::WriteBigEndian32(&record.bytes[22], time.erasePeriod);
    tovak::WriteBigEndian16(&record.bytes[26], time.idleLockPeriod);
    reply.assign(record.bytes.begin(), record.bytes.end());
    return std::nullopt;
}

// There is no test of the security state, so the hint can be read from a locked drive. wIndex is
// the byte offset, and the range may end exactly at the end of the hint but not beyond it.
SimDrive::Refusal SimDrive::ReadHintData(const ControlSetup& setup, Reply& reply) const {
    if (setup.wValue != 0 || setup.wLength == 0 || std::size_t{setup.wIndex} + setup.wLength > state_.hint.size()) {
        return kSenseInvalidField;
    }
    const auto first = state_.hint.begin() + setup.wIndex;
    reply.assign(first, first + setup.wLength);
    return std::nullopt;
}

// Takes the same kind of range as ReadHintData but needs wValue 1 instead of 0. Bytes outside the
// range keep their values.
SimDrive::Refusal SimDrive::WriteHintData(const ControlSetup& setup, const std::uint8_t* data) {
    if (setup.wValue != 1 || setup.wLength == 0 || std::size_t{setup.wIndex} + setup.wLength > state_.hint.size()) {
        return kSenseInvalidField;
    }
    std::copy(data, data + setup.wLength, state_.hint.begin() + setup.wIndex);
    return std::nullopt;
}

SimDrive::Refusal SimDrive::SetCurrentTime(const ControlSetup& setup, const std::uint8_t* data) {
    if (setup.wValue != 0 || setup.wIndex != 0 || setup.wLength != tovak::ClockBlock::kLength) {
        return kSenseInvalidField;
    }
    const platform::CalendarFields fields{tovak::ReadBigEndian16(data), data[2], data[3], data[4], data[5], data[6]};
    if (!IsValidClockBlock(fields)) {
        return kSenseInvalidParameter;
    }
    state_.time.clockValid = true;
    // Only the difference from the simulator's clock is kept, so the drive's time runs on by
    // itself. If the clock reads 1000 and the block means 5000, the offset is 4000, and ten
    // seconds later the status shows 5010. The erase and idle counts use the clock without this
    // offset, so setting the time does not shift them.
    state_.time.offsetSeconds = platform::UnixSecondsFromUtc(fields) - clock_.Now();
    // A drive locked only because it had no time is locked as before; an erased key stays erased.
    const bool keyPresent = state_.encryption && !state_.encryption->keyErased;
    if (state_.securityState == tovak::kStateFullLock && keyPresent) {
        Lock();
    }
    return std::nullopt;
}

// The area table.

SimDrive::Refusal SimDrive::GetAreaInfos(const ControlSetup& setup, Reply& reply) const {
    // Reports the table in force. A layout just accepted by SetAreaInfos does not show until the
    // next power-down.
    if (setup.wValue != 0 || setup.wIndex != 0 || setup.wLength != tovak::AreaInfosRecord::kLength) {
        return kSenseInvalidField;
    }
    tovak::AreaInfosRecord record;
    const auto count = static_cast<std::uint8_t>(state_.areas.size());
    // Ten bytes of the record beyond any entry plus 20 for each area: three areas give 70.
    tovak::WriteBigEndian16(&record.bytes[0], static_cast<std::uint16_t>(10 + 20 * count));
    record.SetAreaCount(count);
    record.SetTotalSectors(state_.totalSectors);
    for (std::size_t i = 0; i < state_.areas.size(); ++i) {
        std::copy(state_.areas[i].begin(), state_.areas[i].end(), record.Entries() + AreaEntryView::kLength * i);
    }
    reply.assign(record.bytes.begin(), record.bytes.end());
    return std::nullopt;
}

// Checks the whole layout before anything is stored, so a refused one leaves an earlier pending
// layout in place, while an accepted one replaces it.
SimDrive::Refusal SimDrive::SetAreaInfos(const ControlSetup& setup, const std::uint8_t* data) {
    const std::size_t count = setup.wLength / AreaEntryView::kLength;
    if (setup.wValue != 0 || setup.wIndex != 0 || setup.wLength % AreaEntryView::kLength != 0 || count == 0 ||
        count > tovak::AreaInfosRecord::kMaxEntries) {
        return kSenseInvalidField;
    }
    if (state_.securityState != tovak::kStateNotLocked) {
        return kSenseSecurityError;
    }
    std::vector<AreaEntryBytes> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::copy(data + AreaEntryView::kLength * i, data + AreaEntryView::kLength * (i + 1), entries[i].begin());
    }
    if (!IsAcceptableLayout(entries, state_.totalSectors)) {
        return kSenseInvalidParameter;
    }
    // Held back until PowerDown moves it into the table in force. SetEncryptionInfo depends on it
    // still being pending.
    state_.pendingAreas = std::move(entries);
    return std::nullopt;
}

SimDrive::Refusal SimDrive::ResetAreaInfos(const ControlSetup& setup) {
    if (setup.wValue != 3 || setup.wIndex != 0 || setup.wLength != 0) {
        return kSenseInvalidField;
    }
    const bool takenWhenUnlocked = resetTakenWhenUnlocked_ && state_.securityState == tovak::kStateUnlocked;
    // While encryption information exists, even with an erased key, the reset is refused, so
    // ClearEncryptionInfo normally comes first. A test mode lets an unlocked drive take the reset
    // directly.
    if (state_.encryption && !takenWhenUnlocked) {
        return kSenseSecurityError;
    }
    // Unlike SetAreaInfos, this takes effect at once and drops any pending layout. The hint and
    // the two periods are kept.
    state_.areas = FactoryAreas();
    state_.pendingAreas.reset();
    state_.encryption.reset();
    state_.passwords = PasswordInfo{};
    state_.time.eraseExpired = false;
    state_.securityState = tovak::kStateNotLocked;
    return std::nullopt;
}

SimDrive::Refusal SimDrive::Reconnect(const ControlSetup& setup) {
    if (setup.wValue != 1 || setup.wIndex != 1 || setup.wLength != 0) {
        return kSenseInvalidField;
    }
    // The drive is off the bus from here on, yet this request still succeeds. Transfer tells the
    // connection observer after logging it, and further requests get kStatusNoDevice until
    // PowerOn.
    PowerDown();
    pendingConnectionChange_ = ConnectionChange::kReconnecting;
    return std::nullopt;
}

// Encryption information.

SimDrive::Refusal SimDrive::EncryptionCommand(const ControlSetup& setup, const std::uint8_t* data) {
    // Setting and clearing share one command code and one wValue; only the length of the data
    // tells them apart.
    if (setup.wValue != 2 || setup.wIndex != 0) {
        return kSenseInvalidField;
    }
    if (setup.wLength == tovak::EncryptionBlock::kLength) {
        return SetEncryptionInfo(data);
    }
    if (setup.wLength == tovak::kClearMarkerLength) {
        return ClearEncryptionInfo(data);
    }
    return kSenseInvalidField;
}

SimDrive::Refusal SimDrive::SetEncryptionInfo(const std::uint8_t* data) {
    if (state_.securityState != tovak::kStateNotLocked) {
        return kSenseSecurityError;
    }
    // The key belongs to a layout that is still pending and has a secure area. SetAreaInfos must
    // therefore come first, with no power-down in between, as that would use up the pending
    // layout.
    if (!state_.pendingAreas || !SecureAreaIndex(*state_.pendingAreas)) {
        return kSenseSequenceError;
    }
    const auto* key = data + tovak::EncryptionBlock::kKeyOffset;
    // An equality and not a bit test: any further bit in byte 5 makes this false, and the value is
    // then refused because it is not 0 either.
    const bool autoKey = data[5] == tovak::EncryptionBlock::kAutoKeyBit;
    // A key the drive makes comes with no key bytes; a typed key is never all zero.
    if (std::memcmp(data, build::kEncryptionTag, 4) != 0 || data[4] != tovak::EncryptionBlock::kModeValue ||
        (data[5] != 0 && !autoKey) || data[6] != 0 || data[7] != 0 ||
        autoKey != AllZero(key, tovak::EncryptionBlock::kMaxKeyBytes)) {
        return kSenseInvalidParameter;
    }
    EncryptionInfo encryption;
    encryption.autoKey = autoKey;
    std::copy(key, key + tovak::EncryptionBlock::kMaxKeyBytes, encryption.keyBytes.begin());
    state_.encryption = encryption;
    // Passwords belong to a key: a new key waits for its own.
    state_.passwords = PasswordInfo{};
    return std::nullopt;
}

SimDrive::Refusal SimDrive::ClearEncryptionInfo(const std::uint8_t* data) {
    // The marker is checked before the state, so a wrong marker gets the same answer on every
    // drive.
    if (std::memcmp(data, build::kClearMarker, tovak::kClearMarkerLength) != 0) {
        return kSenseInvalidParameter;
    }
    // Only an unlocked drive refuses. A locked or fully locked one gives up its key and passwords
    // and returns to not locked, which is the way back after EraseKey. The area table stays as it
    // is.
    if (state_.securityState == tovak::kStateUnlocked) {
        return kSenseSecurityError;
    }
    state_.encryption.reset();
    state_.passwords = PasswordInfo{};
    state_.time.eraseExpired = false;
    state_.securityState = tovak::kStateNotLocked;
    return std::nullopt;
}

// Passwords.

SimDrive::Refusal SimDrive::SetAuthInfo(const ControlSetup& setup, const std::uint8_t* data) {
    // Checks what the password forms share, then lets wValue choose between a first setup and a
    // change. The 8-byte header holds the flags in byte 0 and the number of trials in byte 4; the
    // other header bytes are fixed.
    const bool knownLength = setup.wLength == tovak::PasswordSettingBlock::kShortLength ||
                             setup.wLength == tovak::PasswordSettingBlock::kLongLength;
    if (setup.wIndex != 0 || !knownLength || (setup.wValue != kFirstSetup && setup.wValue != kWithCurrentPassword)) {
        return kSenseInvalidField;
    }
    const std::uint8_t flags = data[0];
    const std::uint8_t trials = data[4];
    if ((flags & 0xF0) != 0 || data[1] != 0 || data[2] != 1 || data[3] != 0 || !AllZero(data + 5, 3)) {
        return kSenseInvalidParameter;
    }
    if (setup.wValue == kFirstSetup) {
        if (setup.wLength != tovak::PasswordSettingBlock::kShortLength) {
            return kSenseInvalidField;
        }
        return SetFirstPasswords(flags, trials, data);
    }
    return ChangePasswords(flags, trials, data, setup.wLength);
}

// One password takes one block with 0 trials. Two passwords take two blocks: the first brings the
// second password with its trials, say 5, and the next brings the first password and repeats the
// second. Only then is secondEnabled set.
SimDrive::Refusal SimDrive::SetFirstPasswords(std::uint8_t flags, std::uint8_t trials, const std::uint8_t* block) {
    if (state_.securityState != tovak::kStateNotLocked) {
        return kSenseSecurityError;
    }
    if (!state_.encryption) {
        return kSenseSequenceError;
    }
    auto& passwords = state_.passwords;
    if (flags == kAuthSetPassword) {
        if (!AllZero(block + 40, 32)) {
            return kSenseInvalidParameter;
        }
        // With a number of trials this is the second password of a drive with two, else the only one.
        passwords = PasswordInfo{};
        if (trials == 0) {
            passwords.first = DigestAt(block, 1);
        } else {
            passwords.second = DigestAt(block, 1);
            passwords.trials = trials;
            passwords.trialsLeft = trials;
        }
        return std::nullopt;
    }
    if (flags == kAuthSetBothPasswords) {
        if (trials != 0) {
            return kSenseInvalidParameter;
        }
        // The second password must have been stored by an earlier block and not yet be in use, so
        // this form works once for each such block.
        if (!passwords.second || passwords.secondEnabled) {
            return kSenseSequenceError;
        }
        if (!Matches(passwords.second, DigestAt(block, 2))) {
            return kSenseInvalidParameter;
        }
        passwords.first = DigestAt(block, 1);
        passwords.secondEnabled = true;
        passwords.trialsLeft = passwords.trials;
        return std::nullopt;
    }
    return kSenseInvalidParameter;
}

SimDrive::Refusal SimDrive::ChangePasswords(std::uint8_t flags,
                                            std::uint8_t trials,
                                            const std::uint8_t* block,
                                            std::uint16_t length) {
    // Changes are taken only on an unlocked drive, and the current password must be given again.
    // With two passwords the second is changed first by a short block, then the first by a long
    // block that repeats the new second one.
    if (state_.securityState != tovak::kStateUnlocked) {
        return kSenseSecurityError;
    }
    auto& passwords = state_.passwords;
    const bool shortForm = length == tovak::PasswordSettingBlock::kShortLength;
    if (flags == kAuthChangePassword && shortForm) {
        // The one password, or the second of two (which carries its number of trials).
        if ((trials != 0) != passwords.secondEnabled) {
            return kSenseInvalidParameter;
        }
        // A reference, so the assignment below changes the drive's stored password directly.
        // Digest 2 is the current password and digest 1 the new one; a wrong current password is
        // refused without costing a trial.
        auto& changed = passwords.secondEnabled ? passwords.second : passwords.first;
        if (!Matches(changed, DigestAt(block, 2))) {
            return kSenseAuthenticationFailed;
        }
        changed = DigestAt(block, 1);
        if (passwords.secondEnabled) {
            passwords.trials = trials;
            passwords.trialsLeft = trials;
        }
        return std::nullopt;
    }
    // Digest 1 is the new first password, digest 2 the current first one and digest 3 the second
    // one as it now stands.
    if (flags == kAuthChangeBothPasswords && !shortForm) {
        if (!passwords.secondEnabled || trials != 0) {
            return kSenseInvalidParameter;
        }
        if (!Matches(passwords.first, DigestAt(block, 2))) {
            return kSenseAuthenticationFailed;
        }
        // The new second password was set by the block before this one.
        if (!Matches(passwords.second, DigestAt(block, 3))) {
            return kSenseInvalidParameter;
        }
        passwords.first = DigestAt(block, 1);
        return std::nullopt;
    }
    return kSenseInvalidParameter;
}

// Locking and unlocking.

SimDrive::Refusal SimDrive::Authenticate(const ControlSetup& setup, const std::uint8_t* data) {
    if (setup.wValue != 0 || setup.wIndex != 0 || setup.wLength != tovak::kAuthenticatePayloadLength) {
        return kSenseInvalidField;
    }
    if (data[0] > 1 || data[1] != 0) {
        return kSenseInvalidParameter;
    }
    // Byte 0 names the stage the caller means: 1 for the first, 0 for the final. A stage that does
    // not fit the drive's state is refused before the password is compared, so it uses up no
    // trial.
    const bool firstStage = data[0] == 1;
    PasswordBlock digest{};
    std::copy(data + 2, data + 2 + digest.size(), digest.begin());
    if (state_.securityState == tovak::kStateLockedFirstStage) {
        if (!firstStage) {
            return kSenseInvalidField;
        }
        if (!Matches(state_.passwords.first, digest)) {
            return kSenseAuthenticationFailed;
        }
        // The first stage does not unlock anything; it only lets the final stage be tried. A wrong
        // first password costs no trial.
        state_.securityState = tovak::kStateLockedFinalStage;
        return std::nullopt;
    }
    if (state_.securityState == tovak::kStateLockedFinalStage) {
        return firstStage ? Refusal(kSenseInvalidField) : AuthenticateFinalStage(digest);
    }
    // Drives that are not set up, already unlocked or fully locked all end here.
    return kSenseSecurityError;
}

SimDrive::Refusal SimDrive::AuthenticateFinalStage(const PasswordBlock& digest) {
    auto& passwords = state_.passwords;
    // With two passwords in use the final stage asks for the second, as the first has been checked
    // already.
    const auto& expected = passwords.secondEnabled ? passwords.second : passwords.first;
    if (Matches(expected, digest)) {
        state_.securityState = tovak::kStateUnlocked;
        // Each unlock starts the erase period afresh and gives back all trials: with 5 trials, two
        // wrong passwords leave 3 and a right one restores 5.
        state_.time.eraseCountStart = clock_.Now();
        passwords.trialsLeft = passwords.trials;
        return std::nullopt;
    }
    // A drive with one password has no trial count, so wrong attempts never erase its key.
    if (!passwords.secondEnabled) {
        return kSenseAuthenticationFailed;
    }
    // Keeps the unsigned count from wrapping below 0. With 3 trials the count goes 2, 1, 0, and
    // the third wrong password erases the key.
    if (passwords.trialsLeft > 0) {
        --passwords.trialsLeft;
    }
    if (passwords.trialsLeft == 0) {
        // The last trial is gone and the key with it: the drive is lost.
        EraseKey();
        // The erasure is the same in both modes; only the sense that reports it differs.
        return lastTrialAnswer_ == LastTrialAnswer::kSecurityError ? kSenseSecurityError : kSenseAuthenticationFailed;
    }
    return kSenseAuthenticationFailed;
}

SimDrive::Refusal SimDrive::Logout(const ControlSetup& setup) {
    if (setup.wValue != 0 || setup.wIndex != 0 || setup.wLength != 0) {
        return kSenseInvalidField;
    }
    // Only an unlocked drive has anything to lock.
    if (state_.securityState != tovak::kStateUnlocked) {
        return kSenseSecurityError;
    }
    Lock();
    return std::nullopt;
}

// The two periods, set at a first setup or on an unlocked drive.

SimDrive::Refusal SimDrive::SetErasePeriod(const ControlSetup& setup) {
    if (setup.wLength != 0) {
        return kSenseInvalidField;
    }
    if (state_.securityState != tovak::kStateNotLocked && state_.securityState != tovak::kStateUnlocked) {
        return kSenseSecurityError;
    }
    // The period is 32 bits wide, with its high half in wIndex. One day, 86400 seconds or 0x15180,
    // is sent as wIndex 1 and wValue 0x5180. A period of 0 turns the erasure off.
    state_.time.erasePeriod = (std::uint32_t{setup.wIndex} << 16) | setup.wValue;
    // The count starts over, so time that passed under the old period does not count against the
    // new one.
    state_.time.eraseCountStart = clock_.Now();
    return std::nullopt;
}

SimDrive::Refusal SimDrive::SetIdleLockPeriod(const ControlSetup& setup) {
    if (setup.wIndex != 0 || setup.wLength != 0) {
        return kSenseInvalidField;
    }
    if (state_.securityState != tovak::kStateNotLocked && state_.securityState != tovak::kStateUnlocked) {
        return kSenseSecurityError;
    }
    // In seconds, so at most 65535, with 0 turning the idle lock off. No start time is needed
    // here, because Transfer sets lastActivity once this request is done.
    state_.time.idleLockPeriod = setup.wValue;
    return std::nullopt;
}

}  // namespace sim
