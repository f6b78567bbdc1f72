// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/DriveStateFile.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "platform/Calendar.h"
#include "sim/Hex.h"
#include "sim/PrivateFiles.h"

namespace sim {
namespace {

// Turns a drive's state into lines of `name = value` and back, and keeps that text in a file.
// Reading hands each line, by its name, to a parser that fills in one field; once all lines are
// read, a table of rules checks that the fields fit together. The caller's state changes only when
// both steps succeed, and otherwise an error text says what failed. Saving writes a temporary file
// next to the target and renames it over the target, so the old text stays until the new one is
// complete.
constexpr std::size_t kHintRowLength = 32;
// The drive's clock counts years in 16 bits: no moment or clock offset of a drive lies further from 1970.
const std::int64_t kFarthestMoment = platform::UnixSecondsFromUtc({65535, 12, 31, 23, 59, 59});

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

std::string OptionalBlock(const std::optional<PasswordBlock>& block) {
    return block ? ToHex(*block) : "none";
}

std::string EncryptionText(const std::optional<EncryptionInfo>& encryption) {
    if (!encryption) {
        return "none";
    }
    return encryption->autoKey ? "auto" : "typed";
}

// Also strips '\r', so text with Windows line ends reads the same. For "  serial \r" the first
// kept character is at 2 and the last at 7, which gives the 6 characters of "serial".
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& out, int base = 10) {
    // The whole text must be one number that fits the type: "", "12x" and "+5" fail, and so does
    // "256" for an 8-bit field. from_chars takes no "0x" either, so hexadecimal fields are written
    // without it. `out` keeps its value on failure.
    Number value{};
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (failure != std::errc{} || end != text.data() + text.size()) {
        return false;
    }
    out = value;
    return true;
}

bool ParseYesNo(std::string_view text, bool& out) {
    if (text == "yes" || text == "no") {
        out = text == "yes";
        return true;
    }
    return false;
}

template <std::size_t N>
bool ParseBytes(std::string_view text, std::array<std::uint8_t, N>& out) {
    // The length must match exactly: a 32-byte password with one byte too few is an error and is
    // not padded.
    const auto bytes = FromHex(text);
    if (!bytes || bytes->size() != N) {
        return false;
    }
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return true;
}

bool ParseOptionalBlock(std::string_view text, std::optional<PasswordBlock>& out) {
    if (text == "none") {
        out.reset();
        return true;
    }
    PasswordBlock block{};
    if (!ParseBytes(text, block)) {
        return false;
    }
    out = block;
    return true;
}

// The drive's area record holds at most kMaxEntries entries.
bool ParseAreaInto(std::string_view text, std::vector<AreaEntryBytes>& areas) {
    // Every line adds one entry, so the order of the lines is the order of the area table.
    AreaEntryBytes entry{};
    if (areas.size() >= tovak::AreaInfosRecord::kMaxEntries || !ParseBytes(text, entry)) {
        return false;
    }
    areas.push_back(entry);
    return true;
}

bool ParseEncryption(std::string_view text, std::optional<EncryptionInfo>& out) {
    if (text == "none") {
        out.reset();
        return true;
    }
    if (text != "auto" && text != "typed") {
        return false;
    }
    // Information that is already there is kept, so a repeated line changes only who made the key
    // and leaves the key and its erased mark alone. "none" above drops them all.
    if (!out) {
        out = EncryptionInfo{};
    }
    out->autoKey = text == "auto";
    return true;
}

// The encryption's own fields need its line first.
bool WithEncryption(DriveState& state, const std::function<bool(EncryptionInfo&)>& parse) {
    // With no encryption line before it, or after "none", a key line is an error rather than being
    // ignored.
    return state.encryption && parse(*state.encryption);
}

bool ParseMoment(std::string_view text, std::int64_t& out) {
    std::int64_t moment = 0;
    // The limit holds on both sides of 1970, as offsets and moments may be negative. It is about
    // two million million seconds, so adding an offset to a moment stays far from the limits of 64
    // bits.
    if (!ParseNumber(text, moment) || moment > kFarthestMoment || moment < -kFarthestMoment) {
        return false;
    }
    out = moment;
    return true;
}

using FieldParser = std::function<bool(DriveState&, std::string_view)>;

const std::map<std::string_view, FieldParser>& FieldParsers() {
    // The keys view string literals, which live as long as the program. Names must match those
    // that FormatDriveState writes, or a saved file no longer loads. Each parser gets its value
    // already trimmed and returns false to refuse the line.
    static const std::map<std::string_view, FieldParser> parsers = {
        {"vendor-id", [](DriveState& s, std::string_view v) { return ParseNumber(v, s.vendorId, 16); }},
        {"product-id", [](DriveState& s, std::string_view v) { return ParseNumber(v, s.productId, 16); }},
        {"serial",
         [](DriveState& s, std::string_view v) {
             // Stored before it is checked, which does no harm: ParseDriveState throws the partly
             // read state away when a line is refused.
             s.serial = std::string(v);
             return IsValidSerial(v);
         }},
        {"total-sectors", [](DriveState& s, std::string_view v) { return ParseNumber(v, s.totalSectors); }},
        {"area", [](DriveState& s, std::string_view v) { return ParseAreaInto(v, s.areas); }},
        {"pending-layout",
         [](DriveState& s, std::string_view v) {
             bool pending = false;
             if (!ParseYesNo(v, pending)) {
                 return false;
             }
             // "yes" makes a list that is present but still empty, which the pending-area lines
             // then fill; without it they are refused. A "yes" that no entry follows is caught
             // later by the rules.
             s.pendingAreas = pending ? std::optional<std::vector<AreaEntryBytes>>(std::in_place) : std::nullopt;
             return true;
         }},
        {"pending-area",
         [](DriveState& s, std::string_view v) { return s.pendingAreas && ParseAreaInto(v, *s.pendingAreas); }},
        {"encryption", [](DriveState& s, std::string_view v) { return ParseEncryption(v, s.encryption); }},
        {"key",
         [](DriveState& s, std::string_view v) {
             return WithEncryption(s, [v](EncryptionInfo& e) { return ParseBytes(v, e.keyBytes); });
         }},
        {"key-erased",
         [](DriveState& s, std::string_view v) {
             return WithEncryption(s, [v](EncryptionInfo& e) { return ParseYesNo(v, e.keyErased); });
         }},
        {"first-password", [](DriveState& s, std::string_view v) { return ParseOptionalBlock(v, s.passwords.first); }},
        {"second-password",
         [](DriveState& s, std::string_view v) { return ParseOptionalBlock(v, s.passwords.second); }},
        {"second-enabled", [](DriveState& s, std::string_view v) { return ParseYesNo(v, s.passwords.secondEnabled); }},
        {"trials", [](DriveState& s, std::string_view v) { return ParseNumber(v, s.passwords.trials); }},
        {"trials-left", [](DriveState& s, std::string_view v) { return ParseNumber(v, s.passwords.trialsLeft); }},
        {"security-state",
         [](DriveState& s, std::string_view v) { return ParseNumber(v, s.securityState) && s.securityState <= 7; }},
        {"clock-valid", [](DriveState& s, std::string_view v) { return ParseYesNo(v, s.time.clockValid); }},
        {"clock-offset", [](DriveState& s, std::string_view v) { return ParseMoment(v, s.time.offsetSeconds); }},
        {"erase-period", [](DriveState& s, std::string_view v) { return ParseNumber(v, s.time.erasePeriod); }},
        {"erase-count-start", [](DriveState& s, std::string_view v) { return ParseMoment(v, s.time.eraseCountStart); }},
        {"erase-expired", [](DriveState& s, std::string_view v) { return ParseYesNo(v, s.time.eraseExpired); }},
        {"idle-lock-period", [](DriveState& s, std::string_view v) { return ParseNumber(v, s.time.idleLockPeriod); }},
        {"last-activity", [](DriveState& s, std::string_view v) { return ParseMoment(v, s.time.lastActivity); }},
        {"media-not-ready-reads",
         [](DriveState& s, std::string_view v) { return ParseNumber(v, s.mediaNotReadyReads); }},
    };
    return parsers;
}

// `hint OFFSET` names one 32-byte row of the hint store.
bool ParseHintRow(DriveState& state, std::string_view name, std::string_view value) {
    // The name "hint 64" leaves " 64" after its first four letters, which is row 64 to 95. An
    // offset of 40 is refused, since 40 % 32 is 8.
    std::size_t offset = 0;
    // Compared without adding to the offset, which may be close to the largest number.
    if (!ParseNumber(Trim(name.substr(4)), offset) || offset % kHintRowLength != 0 ||
        offset > state.hint.size() - kHintRowLength) {
        return false;
    }
    // Read into a row of its own first, so a value of the wrong length leaves the hint store as it
    // was.
    std::array<std::uint8_t, kHintRowLength> row{};
    if (!ParseBytes(value, row)) {
        return false;
    }
    std::copy(row.begin(), row.end(), state.hint.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

// Must cut and trim the name just as ParseLine does, because the rules look up their line numbers
// by it.
std::string_view FieldName(std::string_view line) {
    const auto equals = line.find('=');
    return equals == std::string_view::npos ? std::string_view{} : Trim(line.substr(0, equals));
}

bool ParseLine(DriveState& state, std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    // The first '=' divides the line, so a value may contain more of them.
    const auto name = Trim(line.substr(0, equals));
    const auto value = Trim(line.substr(equals + 1));
    // Hint rows carry their offset in the name, so the table of fixed names cannot find them. The
    // space in the prefix matters: a bare "hint" goes on to the table, where it is unknown and
    // refused.
    if (name.starts_with("hint ")) {
        return ParseHintRow(state, name, value);
    }
    const auto& parsers = FieldParsers();
    const auto parser = parsers.find(name);
    return parser != parsers.end() && parser->second(state, value);
}

bool IsSetUpState(std::uint8_t state) {
    return state == tovak::kStateLockedFirstStage || state == tovak::kStateLockedFinalStage ||
           state == tovak::kStateUnlocked || state == tovak::kStateFullLock;
}

// Leaves out full lock, unlike IsSetUpState: a drive in full lock needs its encryption information
// but may be without a first password.
bool IsLockedOrUnlocked(std::uint8_t state) {
    return state == tovak::kStateLockedFirstStage || state == tovak::kStateLockedFinalStage ||
           state == tovak::kStateUnlocked;
}

// A rule that ties fields together, checked once the whole text is read; `field` names the line that the
// error points to.
struct StateRule {
    // Has to be spelled as in the file; a name that no line has makes the error point to the end
    // of the text.
    std::string_view field;
    const char* problem;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    bool (*holds)(const DriveState&);
};

// The order decides which error is shown, as only the first broken rule is reported: a locked
// drive with neither encryption nor password is told about the encryption. Some rules repeat a
// check of the line parsers in order to catch a line that is absent, such as the serial number,
// whose default is empty.
constexpr StateRule kStateRules[] = {
    {"serial",
     "the serial number is missing or not 1 to 63 letters, digits, '-' or '_'",
     [](const DriveState& s) { return IsValidSerial(s.serial); }},
    {"area", "the area table is missing", [](const DriveState& s) { return !s.areas.empty(); }},
    {"pending-layout",
     "a pending layout has no pending-area line",
     [](const DriveState& s) { return !s.pendingAreas || !s.pendingAreas->empty(); }},
    {"total-sectors",
     "the drive has no room for its tool area",
     [](const DriveState& s) { return s.totalSectors > kToolAreaSectors; }},
    {"security-state",
     "a drive in this security state needs its encryption information",
     [](const DriveState& s) { return !IsSetUpState(s.securityState) || s.encryption.has_value(); }},
    {"security-state",
     "a locked or unlocked drive needs its first password",
     [](const DriveState& s) { return !IsLockedOrUnlocked(s.securityState) || s.passwords.first.has_value(); }},
    {"second-enabled",
     "a second password in use needs a first and a second password",
     [](const DriveState& s) { return !s.passwords.secondEnabled || (s.passwords.first && s.passwords.second); }},
    {"trials-left",
     "more trials are left than the second password allows",
     [](const DriveState& s) { return s.passwords.trialsLeft <= s.passwords.trials; }},
    {"key",
     "a typed key must not be all zero, and a key made by the drive is not given",
     [](const DriveState& s) {
         if (!s.encryption) {
             return true;
         }
         const auto& key = s.encryption->keyBytes;
         const bool allZero = std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; });
         // Holds for a key made by the drive with no bytes given, and for a typed key with some
         // byte set. "typed" without a key line fails here: `autoKey` is false while `allZero` is
         // true.
         return s.encryption->autoKey == allZero;
     }},
};

std::string LineError(std::size_t lineNumber, std::string_view problem) {
    return "line " + std::to_string(lineNumber) + " " + std::string(problem);
}

// The first rule that `state` breaks, with the line of its field (or the end of the text when the field is
// missing); none when every rule holds.
std::optional<std::string> BrokenRule(const DriveState& state,
                                      const std::map<std::string_view, std::size_t>& fieldLines,
                                      std::size_t lastLine) {
    for (const auto& rule : kStateRules) {
        if (!rule.holds(state)) {
            const auto line = fieldLines.find(rule.field);
            const auto number = line != fieldLines.end() ? line->second : lastLine;
            return LineError(number, std::string("(") + std::string(rule.field) + "): " + rule.problem);
        }
    }
    return std::nullopt;
}

void FormatAreas(std::ostringstream& out, const char* name, const std::vector<AreaEntryBytes>& areas) {
    for (const auto& entry : areas) {
        out << name << " = " << ToHex(entry) << '\n';
    }
}

void FormatHint(std::ostringstream& out, const DriveState& state) {
    // Each step reads a full row, so the size of the hint store must be a multiple of 32.
    for (std::size_t offset = 0; offset < state.hint.size(); offset += kHintRowLength) {
        const auto* row = &state.hint[offset];
        // Rows of zeros are left out. Parsing starts from a store of zeros, so they come back
        // unchanged.
        if (std::any_of(row, row + kHintRowLength, [](std::uint8_t b) { return b != 0; })) {
            out << "hint " << offset << " = " << ToHex(row, kHintRowLength) << '\n';
        }
    }
}

std::string Hex16(std::uint16_t value) {
    // High byte first, so that the digits read as the number: 0x1234 gives the bytes 12 and 34.
    // Both bytes are always written, which keeps leading zeros.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return ToHex(bytes, 2);
}

}  // namespace

std::string FormatDriveState(const DriveState& state) {
    std::ostringstream out;
    out << "# simulated drive\n";
    out << "vendor-id = " << Hex16(state.vendorId) << '\n';
    out << "product-id = " << Hex16(state.productId) << '\n';
    out << "serial = " << state.serial << '\n';
    out << "total-sectors = " << state.totalSectors << '\n';
    FormatAreas(out, "area", state.areas);
    // Must come before the pending-area lines, which the parser takes only once this line has said
    // "yes".
    out << "pending-layout = " << YesNo(state.pendingAreas.has_value()) << '\n';
    if (state.pendingAreas) {
        FormatAreas(out, "pending-area", *state.pendingAreas);
    }
    // Must come before the key lines for the same reason: they fill in the information that this
    // line creates.
    out << "encryption = " << EncryptionText(state.encryption) << '\n';
    if (state.encryption) {
        // The rules refuse key bytes beside "auto", so the key is written only when it was typed.
        if (!state.encryption->autoKey) {
            out << "key = " << ToHex(state.encryption->keyBytes) << '\n';
        }
        out << "key-erased = " << YesNo(state.encryption->keyErased) << '\n';
    }
    out << "first-password = " << OptionalBlock(state.passwords.first) << '\n';
    out << "second-password = " << OptionalBlock(state.passwords.second) << '\n';
    out << "second-enabled = " << YesNo(state.passwords.secondEnabled) << '\n';
    // Turned into int because a stream writes an 8-bit value as a character, not as digits.
    out << "trials = " << int{state.passwords.trials} << '\n';
    out << "trials-left = " << int{state.passwords.trialsLeft} << '\n';
    out << "security-state = " << int{state.securityState} << '\n';
    out << "clock-valid = " << YesNo(state.time.clockValid) << '\n';
    out << "clock-offset = " << state.time.offsetSeconds << '\n';
    out << "erase-period = " << state.time.erasePeriod << '\n';
    out << "erase-count-start = " << state.time.eraseCountStart << '\n';
    out << "erase-expired = " << YesNo(state.time.eraseExpired) << '\n';
    out << "idle-lock-period = " << state.time.idleLockPeriod << '\n';
    out << "last-activity = " << state.time.lastActivity << '\n';
    out << "media-not-ready-reads = " << state.mediaNotReadyReads << '\n';
    FormatHint(out, state);
    return out.str();
}

bool ParseDriveState(std::string_view text, DriveState& state, std::string& error) {
    // Starts from the defaults, so a field without a line keeps its default unless a rule asks for
    // it.
    DriveState parsed;
    // The names are views into the caller's text, which therefore has to outlive this map; cutting
    // `text` shorter below moves only the view.
    std::map<std::string_view, std::size_t> fieldLines;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = Trim(text.substr(0, end));
        // Moves on before the line is looked at, so that skipping a comment cannot loop forever.
        // The last line needs no '\n'.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Blank lines and comments count too, so the numbers in errors match what an editor shows.
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (!ParseLine(parsed, line)) {
            error = LineError(lineNumber, "is not understood: " + QuotedExcerpt(line));
            return false;
        }
        fieldLines[FieldName(line)] = lineNumber;
    }
    if (const auto broken = BrokenRule(parsed, fieldLines, lineNumber)) {
        error = *broken;
        return false;
    }
    // The only write to the caller's state, made after every line and every rule has passed.
    state = std::move(parsed);
    return true;
}

bool LoadDriveState(const std::filesystem::path& file, DriveState& state, std::string& error) {
    std::string text;
    if (!ReadPrivateFile(file, text, error)) {
        return false;
    }
    if (!ParseDriveState(text, state, error)) {
        // Parse errors know only the line, so the file's name is put in front. An error from
        // reading is passed on as it came.
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

bool SaveDriveState(const std::filesystem::path& file, const DriveState& state, std::string& error) {
    // The random number in the name keeps two saves of one drive at the same time from writing to
    // the same temporary file.
    std::random_device random;
    auto temporary = file;
    // Appended piece by piece: GCC 12 misreads `"." + std::to_string(...)` as an overlapping copy at -O3.
    temporary += ".";
    temporary += std::to_string(random());
    temporary += ".tmp";
    // A failed write may leave part of a file behind, so it is removed. The result of that is
    // ignored, to keep the error of the write itself.
    if (!WritePrivateFile(temporary, FormatDriveState(state), false, error)) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    std::error_code failure;
    // The temporary name only extends the target's path, so both are in one folder and the rename
    // need not copy. On POSIX it replaces an existing file in one step.
    std::filesystem::rename(temporary, file, failure);
    if (failure) {
        // The message is built before the removal, which overwrites `failure` with its own result.
        error = "cannot replace " + file.string() + ": " + failure.message();
        std::filesystem::remove(temporary, failure);
        return false;
    }
    return true;
}

}  // namespace sim
