// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PasswordRules.h"

#include <limits>
#include <string>

#include "app/AppDelegate.h"
#include "app/DecimalText.h"
#include "app/SecretFields.h"

namespace password_rules {
namespace {

constexpr std::int32_t kMinTrials = 1;
constexpr std::int32_t kMaxTrials = 99;

// Capping the value here keeps the cast to 32 bits below from overflowing: "99999999999" becomes
// 2147483647.
constexpr std::uint64_t kLargestNumber = std::numeric_limits<std::int32_t>::max();

std::int32_t LeadingInt32Value(std::string_view text) {
    return static_cast<std::int32_t>(LeadingDigitsValue(text, kLargestNumber));
}

// The trials field's text as a number when it is decimal digits only, else 0.
std::int32_t TrialsValue(const platform::Window& window, std::string_view field) {
    // The whole text is checked first, so "12a" gives 0 and not 12. As 0 is below kMinTrials,
    // TrialsInRange then refuses it.
    const std::string text = window.Text(field);
    return AppDelegate::NumericCheck(text, false) ? LeadingInt32Value(text) : 0;
}

}  // namespace

// A confirmation equal to password text is password text too.
bool IsConfirmed(const platform::Window& window, std::string_view entry, std::string_view again) {
    // Equality alone is not enough: two empty fields match, but empty text is no password.
    const tovak::Secret password = TakeSecretText(window, entry);
    const tovak::Secret confirmation = TakeSecretText(window, again);
    return password == confirmation && AppDelegate::IsAcceptablePassword(password.Text());
}

bool HoldsPassword(const platform::Window& window, std::string_view field) {
    return AppDelegate::IsAcceptablePassword(TakeSecretText(window, field).Text());
}

bool TrialsInRange(const platform::Window& window, std::string_view field) {
    return TrialsAllowed(TrialsValue(window, field));
}

// The 64-bit parameter lets a wider number be compared before anything narrows it.
bool TrialsAllowed(std::int64_t trials) {
    return trials >= kMinTrials && trials <= kMaxTrials;
}

// Unlike TrialsInRange this takes "12a" as 12, so a caller that needs a clean number must check
// the field first.
std::int32_t LeadingNumber(const platform::Window& window, std::string_view field) {
    return LeadingInt32Value(window.Text(field));
}

}  // namespace password_rules
