// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "digest/Secret.h"
#include "platform/Toolkit.h"

// Moving a secret between the controller and a window's field, without leaving a copy behind.

inline void SetSecretText(platform::Window& window, std::string_view field, const tovak::Secret& secret) {
    std::string text(secret.Text());
    window.SetText(field, text);
    tovak::WipeString(text);
}

inline tovak::Secret TakeSecretText(const platform::Window& window, std::string_view field) {
    std::string text = window.Text(field);
    return tovak::Secret::TakeText(text);
}

// Empties the fields once their dialog is done, so that the secrets stay with the controller only.
inline void EmptySecretFields(platform::Window& window, std::span<const std::string_view> fields) {
    for (const auto field : fields) {
        window.SetText(field, "");
    }
}
