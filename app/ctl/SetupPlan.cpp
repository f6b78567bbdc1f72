// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ctl/SetupPlan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>

#include "app/PasswordRules.h"

namespace ctl {
namespace {

// The area settings dialog plans at most three areas.
constexpr qsizetype kMaxAreas = 3;
// JSON numbers are doubles: whole numbers are exact up to 2^53.
constexpr double kLargestExactWhole = 9007199254740992.0;

// OnlyFields refuses any name not listed here, so a new plan field has to be added to this list as
// well as read below.
const QStringList kPlanFields{
    "areas", "passwords", "trials", "key", "erase_period", "idle_lock_period", "show_remaining_time"};
const QStringList kAreaFields{"size_mb", "secure"};

// A whole number from `smallest` to `largest`, or nullopt.
std::optional<std::uint64_t> WholeNumber(const QJsonValue& value, std::uint64_t smallest, std::uint64_t largest) {
    // A missing field is not a number either and gives nullopt, so callers with a default test
    // `contains` first. A number in quotes is refused too.
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The range is tested before the cast, because casting a double that does not fit the integer
    // type is undefined. The cast back finds fractions: 1.5 becomes 1, and 1.0 differs from 1.5.
    if (number < 0 || number > kLargestExactWhole ||
        number != static_cast<double>(static_cast<std::uint64_t>(number))) {
        return std::nullopt;
    }
    const auto whole = static_cast<std::uint64_t>(number);
    return whole >= smallest && whole <= largest ? std::optional<std::uint64_t>(whole) : std::nullopt;
}

bool OnlyFields(const QJsonObject& object, const QStringList& known, const QString& where, std::string& error) {
    // Stops at the first unknown name. `where` leads the message, as in: area 2: unknown field
    // "size".
    for (const QString& key : object.keys()) {
        if (!known.contains(key)) {
            error = (where + "unknown field \"" + key + "\"").toStdString();
            return false;
        }
    }
    return true;
}

bool ReadAreas(const QJsonObject& object, SetupPlan& plan, std::string& error) {
    const QJsonValue areas = object.value("areas");
    // A missing "areas" is no array and is refused with the same message.
    if (!areas.isArray() || areas.toArray().isEmpty() || areas.toArray().size() > kMaxAreas) {
        error = "\"areas\" must be a list of one to three areas";
        return false;
    }
    for (const QJsonValue& value : areas.toArray()) {
        // Counts from 1: each accepted area is already in the plan, so its size plus one is the
        // number of the area now being read.
        const QString where = "area " + QString::number(plan.areas.size() + 1) + ": ";
        const QJsonObject area = value.toObject();
        if (!value.isObject() || !OnlyFields(area, kAreaFields, where, error)) {
            // OnlyFields leaves its own message when it refuses. For a value that is no object it
            // is not called, and an `error` still empty selects the other text; `error` must
            // therefore be empty on entry.
            error = error.empty() ? (where + "must be an object").toStdString() : error;
            return false;
        }
        const auto size = WholeNumber(area.value("size_mb"), 1, std::numeric_limits<std::uint32_t>::max());
        if (!size) {
            error = (where + "\"size_mb\" must be a whole number of MB from 1").toStdString();
            return false;
        }
        // Tested on its own because toBool(false) would quietly read a value such as "yes" as
        // false.
        if (area.contains("secure") && !area.value("secure").isBool()) {
            error = (where + "\"secure\" must be true or false").toStdString();
            return false;
        }
        plan.areas.push_back({*size, area.value("secure").toBool(false)});
    }
    if (std::count_if(plan.areas.begin(), plan.areas.end(), [](const auto& area) { return area.secure; }) > 1) {
        error = "at most one area can be secure";
        return false;
    }
    return true;
}

// The passwords, the key and the periods protect the secure area: a plan without one has none of them.
bool ReadSecureAreaOptions(const QJsonObject& object, SetupPlan& plan, std::string& error) {
    // Looks at the areas already in the plan, so ReadAreas has to run first. "show_remaining_time"
    // is not in the list below and is allowed without a secure area.
    if (!plan.HasSecureArea()) {
        for (const char* field : {"passwords", "trials", "key", "erase_period", "idle_lock_period"}) {
            if (object.contains(field)) {
                error = std::string("\"") + field + "\" needs a secure area";
                return false;
            }
        }
        return true;
    }
    const auto passwords = object.contains("passwords") ? WholeNumber(object.value("passwords"), 1, 2) : 1;
    if (!passwords) {
        error = "\"passwords\" must be 1 or 2";
        return false;
    }
    plan.twoPasswords = *passwords == 2;
    // One comparison catches both mismatches: two passwords without "trials", and "trials" with
    // one password.
    if (plan.twoPasswords != object.contains("trials")) {
        error = plan.twoPasswords ? "two passwords need \"trials\"" : "\"trials\" needs two passwords";
        return false;
    }
    if (plan.twoPasswords) {
        // The limit of 255 makes the later cast to eight bits lossless; TrialsAllowed then decides
        // the narrower range.
        const auto trials = WholeNumber(object.value("trials"), 0, std::numeric_limits<std::uint8_t>::max());
        if (!trials || !password_rules::TrialsAllowed(static_cast<std::int64_t>(*trials))) {
            error = "\"trials\" must be a whole number from 1 to 99";
            return false;
        }
        plan.trials = static_cast<std::uint8_t>(*trials);
    }
    const QString key = object.value("key").toString("drive");
    if (key != "drive" && key != "typed") {
        error = "\"key\" must be \"drive\" or \"typed\"";
        return false;
    }
    plan.key = key == "drive" ? KeyChoice::kMadeByDrive : KeyChoice::kTyped;
    // An absent period counts as 0, which is off. Each upper limit is the largest value of the
    // plan's own field, so the casts below cannot cut anything off: 65536 for the idle period is
    // refused, not turned into 0.
    const auto erase = object.contains("erase_period")
                           ? WholeNumber(object.value("erase_period"), 0, std::numeric_limits<std::uint32_t>::max())
                           : 0;
    const auto idle = object.contains("idle_lock_period")
                          ? WholeNumber(object.value("idle_lock_period"), 0, std::numeric_limits<std::uint16_t>::max())
                          : 0;
    if (!erase || !idle) {
        error = !erase ? "\"erase_period\" must be a whole number of seconds from 0 to 4294967295"
                       : "\"idle_lock_period\" must be a whole number of seconds from 0 to 65535";
        return false;
    }
    plan.erasePeriodSeconds = static_cast<std::uint32_t>(*erase);
    plan.idleLockPeriodSeconds = static_cast<std::uint16_t>(*idle);
    return true;
}

}  // namespace

bool SetupPlan::HasSecureArea() const {
    // False for a plan without areas as well.
    return std::any_of(areas.begin(), areas.end(), [](const Area& area) { return area.secure; });
}

std::optional<SetupPlan> ParseSetupPlan(const std::string& document, std::string& error) {
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(document), &parseError);
    // Only a text that does not parse ends here, with the parser's reason and position; a valid
    // array goes on to the next check.
    if (json.isNull()) {
        error =
            "not JSON: " + parseError.errorString().toStdString() + " at offset " + std::to_string(parseError.offset);
        return std::nullopt;
    }
    if (!json.isObject()) {
        error = "the plan must be a JSON object";
        return std::nullopt;
    }
    const QJsonObject object = json.object();
    SetupPlan plan;
    // The steps stop at the first failure, so `error` holds the message of that one. Their order
    // matters: the secure area's options are judged by the areas read just before.
    if (!OnlyFields(object, kPlanFields, "", error) || !ReadAreas(object, plan, error) ||
        !ReadSecureAreaOptions(object, plan, error)) {
        return std::nullopt;
    }
    const QJsonValue show = object.value("show_remaining_time");
    // Absent means false, but an explicit null is not absent and is refused.
    if (!show.isUndefined() && !show.isBool()) {
        error = "\"show_remaining_time\" must be true or false";
        return std::nullopt;
    }
    plan.showRemainingTime = show.toBool(false);
    return plan;
}

}  // namespace ctl
