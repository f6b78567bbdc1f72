#include "app/PasswordRules.h"

#include <limits>
#include <string>

#include "app/AppDelegate.h"
#include "app/SecretFields.h"
#include "digest/PasswordBlock.h"

namespace password_rules {
namespace {

constexpr std::int32_t kMinTrials = 1;
constexpr std::int32_t kMaxTrials = 99;

std::int32_t LeadingDigitsValue(std::string_view text) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (const char character : text) {
        if (character < '0' || character > '9') {
            break;
        }
        value = std::min<std::int64_t>(value * 10 + (character - '0'), kMax);
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool IsSingleByteText(std::string_view text) {
    return tovak::EncodedPasswordLength(text).has_value();
}

bool IsPasswordText(std::string_view text) {
    return AppDelegate::IsAcceptablePassword(text);
}

bool IsConfirmed(const platform::Window& window, std::string_view entry, std::string_view again) {
    const tovak::Secret password = TakeSecretText(window, entry);
    const tovak::Secret confirmation = TakeSecretText(window, again);
    return IsPasswordText(password.Text()) && IsSingleByteText(confirmation.Text()) && password == confirmation;
}

bool HoldsPassword(const platform::Window& window, std::string_view field) {
    return IsPasswordText(TakeSecretText(window, field).Text());
}

std::int32_t TrialsValue(const platform::Window& window, std::string_view field) {
    const std::string text = window.Text(field);
    return AppDelegate::NumericCheck(text, false) ? LeadingDigitsValue(text) : 0;
}

bool TrialsInRange(const platform::Window& window, std::string_view field) {
    const std::int32_t trials = TrialsValue(window, field);
    return trials >= kMinTrials && trials <= kMaxTrials;
}

std::int32_t LeadingNumber(const platform::Window& window, std::string_view field) {
    return LeadingDigitsValue(window.Text(field));
}

}  // namespace password_rules
