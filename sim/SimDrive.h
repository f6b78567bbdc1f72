// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "platform/UsbDevice.h"
#include "sim/DriveState.h"
#include "sim/RequestLog.h"

namespace sim {

// Sense data of a refused request, reported in bytes 13-15 of the next status record.
struct Sense {
    std::uint8_t key = 0;
    std::uint8_t code = 0;
    std::uint8_t qualifier = 0;
    friend bool operator==(const Sense&, const Sense&) = default;
};

inline constexpr Sense kSenseNone{0x00, 0x00, 0x00};
inline constexpr Sense kSenseInvalidCommand{0x05, 0x20, 0x00};    // unknown request, or wrong request type
inline constexpr Sense kSenseInvalidField{0x05, 0x24, 0x00};      // wValue, wIndex or wLength, or the stage
inline constexpr Sense kSenseInvalidParameter{0x05, 0x26, 0x00};  // the data stage's content
inline constexpr Sense kSenseSequenceError{0x05, 0x2C, 0x00};     // a setup step before the one it needs
inline constexpr Sense kSenseSecurityError{0x05, 0x74, 0x00};     // not allowed in the security state
inline constexpr Sense kSenseAuthenticationFailed{0x05, 0x74, 0x40};
inline constexpr Sense kSenseBecomingReady{0x02, 0x04, 0x01};  // the media is still spinning up

// What the drive answers when a wrong second password uses up the last trial and the key with it.
enum class LastTrialAnswer {
    kSecurityError,         // 05/74/00: the request is refused as not allowed any more
    kAuthenticationFailed,  // 05/74/40, as for any wrong password, the drive already in the full-lock state
};

// An injected failure: the request returns `status`; with `sense`, that becomes the drive's sense data. With
// `carriedOut` the answer is lost after the drive acted: the drive carries the request out as it would (its
// sense data is then what the request left), but the caller gets `status` and no data.
struct Fault {
    platform::RequestStatus status = platform::kStatusStall;
    std::optional<Sense> sense;
    bool carriedOut = false;
};

// How the drive's connection to the bus changes on its own.
enum class ConnectionChange {
    kReconnecting,  // the reconnect command: off the bus now, back on after a couple of seconds
    kLeftBus,       // an injected fault: gone until plugged again
};

// The drive's firmware: answers control requests with its records, statuses and sense data, and changes
// state as the drive does. Strict: a malformed request or one not allowed in the current state is refused
// (kStatusStall and sense data), never silently taken. As a UsbDevice it is the drive wired straight to its
// user, without a bus (SimBus hands out handles that end with the connection).
class SimDrive : public platform::UsbDevice {
public:
    static constexpr std::uint8_t kSerialStringIndex = 3;

    SimDrive(DriveState state, const platform::Clock& clock);

    // One control request on endpoint 0. `data` holds wLength bytes (may be null when wLength is 0).
    platform::RequestStatus HandleRequest(const platform::ControlSetup& setup, std::uint8_t* data);
    // The same, with the number of bytes that moved.
    platform::ControlResult Transfer(const platform::ControlSetup& setup, std::uint8_t* data);

    // The drive answers at once: no request ever runs out of time.
    platform::ControlResult ControlRequest(const platform::ControlSetup& setup,
                                           std::uint8_t* data,
                                           platform::RequestTimeout) override {
        return Transfer(setup, data);
    }
    // Without a bus the drive hangs nowhere.
    platform::UsbLocation Location() const override { return {}; }
    std::uint8_t SerialNumberStringIndex() const override { return kSerialStringIndex; }

    const DriveState& State() const { return state_; }
    // For tests that need a state no request leads to (states 1, 6 and 7, odd clocks). Not reported to the
    // state observer.
    DriveState& MutableState() { return state_; }
    // Lets the erase period and the idle lock catch up with the clock; every request does it first.
    void ApplyTimeEvents();
    Sense LastSense() const { return sense_; }

    // Power and bus presence, driven by the bus: off the bus every request returns kStatusNoDevice.
    // Losing power locks an unlocked drive and puts a written layout into force.
    bool OnBus() const { return onBus_; }
    void PowerOff();
    void PowerOn();

    const std::vector<LoggedRequest>& RequestLog() const { return log_; }
    void ClearRequestLog() { log_.clear(); }
    void SetRequestObserver(std::function<void(const LoggedRequest&)> observer) {
        requestObserver_ = std::move(observer);
    }
    // Called after a request or a power change that changed the state.
    void SetStateObserver(std::function<void(const DriveState&)> observer) { stateObserver_ = std::move(observer); }
    void SetConnectionObserver(std::function<void(ConnectionChange)> observer) {
        connectionObserver_ = std::move(observer);
    }

    // Fault injection. Requests are numbered from 1 in the order the drive receives them.
    std::uint64_t RequestCount() const { return requestCount_; }
    void FailRequest(std::uint64_t number, Fault fault);
    void FailNextCommand(std::uint8_t commandCode, Fault fault);
    // That request and every later one return kStatusNoDevice: the drive drops off the bus.
    void LeaveBusAtRequest(std::uint64_t number);
    // Reads return at most this many bytes (the rest of the caller's buffer is left as it was).
    void LimitReadLength(std::optional<std::uint16_t> maxBytes) { readLimit_ = maxBytes; }
    void SetNeverReady(bool neverReady) { neverReady_ = neverReady; }
    // A second behaviour of the firmware: the area reset is taken from an unlocked drive too, and drops the
    // key and the passwords with the areas. By default a reset is refused while encryption information exists.
    void SetResetTakenWhenUnlocked(bool taken) { resetTakenWhenUnlocked_ = taken; }
    void SetLastTrialAnswer(LastTrialAnswer answer) { lastTrialAnswer_ = answer; }
    // Test mode: the bytes and bits of the records it returns that the application must ignore come back
    // non-zero, so that a reader that forgets a mask fails.
    void SetIgnoredBitsFilled(bool filled) { fillIgnored_ = filled; }

private:
    struct Outcome;

    // The sense data of a refusal; none when the request is taken.
    using Refusal = std::optional<Sense>;
    using Reply = std::vector<std::uint8_t>;

    Outcome Execute(const platform::ControlSetup& setup, std::uint8_t* data);
    void CarryOutWithoutAnswer(const platform::ControlSetup& setup, std::uint8_t* data);
    Refusal Dispatch(const platform::ControlSetup& setup, const std::uint8_t* data, Reply& reply);
    std::optional<Fault> TakeInjectedFault(const platform::ControlSetup& setup);
    void Record(const platform::ControlSetup& setup, const std::uint8_t* data, const Outcome& outcome);
    void ReportStateChange(const DriveState& before);
    void RunClockEvents();
    void PowerDown();

    Refusal GetDescriptor(const platform::ControlSetup& setup, Reply& reply) const;
    Refusal GetDeviceStatus(const platform::ControlSetup& setup, Reply& reply);
    Refusal GetTimeStatus(const platform::ControlSetup& setup, Reply& reply) const;
    Refusal ReadHintData(const platform::ControlSetup& setup, Reply& reply) const;
    Refusal WriteHintData(const platform::ControlSetup& setup, const std::uint8_t* data);
    Refusal GetAreaInfos(const platform::ControlSetup& setup, Reply& reply) const;
    Refusal SetAreaInfos(const platform::ControlSetup& setup, const std::uint8_t* data);
    Refusal ResetAreaInfos(const platform::ControlSetup& setup);
    Refusal Reconnect(const platform::ControlSetup& setup);
    Refusal EncryptionCommand(const platform::ControlSetup& setup, const std::uint8_t* data);
    Refusal SetEncryptionInfo(const std::uint8_t* data);
    Refusal ClearEncryptionInfo(const std::uint8_t* data);
    Refusal SetAuthInfo(const platform::ControlSetup& setup, const std::uint8_t* data);
    Refusal SetFirstPasswords(std::uint8_t flags, std::uint8_t trials, const std::uint8_t* block);
    Refusal ChangePasswords(std::uint8_t flags, std::uint8_t trials, const std::uint8_t* block, std::uint16_t length);
    Refusal Authenticate(const platform::ControlSetup& setup, const std::uint8_t* data);
    Refusal AuthenticateFinalStage(const PasswordBlock& digest);
    Refusal Logout(const platform::ControlSetup& setup);
    Refusal SetErasePeriod(const platform::ControlSetup& setup);
    Refusal SetIdleLockPeriod(const platform::ControlSetup& setup);
    Refusal SetCurrentTime(const platform::ControlSetup& setup, const std::uint8_t* data);

    bool MediaReady() const;
    bool AnswersWhileSpinningUp(const platform::ControlSetup& setup) const;
    void FillIgnoredBits(const platform::ControlSetup& setup, Reply& reply) const;
    std::uint32_t EraseElapsed() const;
    void EraseKey();
    void Lock();

    DriveState state_;
    const platform::Clock& clock_;
    Sense sense_ = kSenseNone;
    bool onBus_ = true;
    std::optional<ConnectionChange> pendingConnectionChange_;

    std::vector<LoggedRequest> log_;
    std::function<void(const LoggedRequest&)> requestObserver_;
    std::function<void(const DriveState&)> stateObserver_;
    std::function<void(ConnectionChange)> connectionObserver_;

    std::uint64_t requestCount_ = 0;
    std::vector<std::pair<std::uint64_t, Fault>> numberedFaults_;
    std::vector<std::pair<std::uint8_t, Fault>> commandFaults_;
    std::optional<std::uint64_t> leaveBusAt_;
    std::optional<std::uint16_t> readLimit_;
    bool neverReady_ = false;
    bool resetTakenWhenUnlocked_ = false;
    LastTrialAnswer lastTrialAnswer_ = LastTrialAnswer::kSecurityError;
    bool fillIgnored_ = false;
    bool spunUp_ = false;  // the media became ready after a spin-up since the drive came on the bus
};

}  // namespace sim
