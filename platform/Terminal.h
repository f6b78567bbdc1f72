// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "digest/Secret.h"

namespace platform {

// The standard streams of a command-line run, and the terminal behind standard input where there is one.
class Terminal {
public:
    virtual ~Terminal() = default;

    // Standard input is a terminal, where a person can answer.
    virtual bool InputIsTerminal() const = 0;
    // One line: typed on the terminal without echo after `prompt` (shown on standard error), or else read from
    // standard input. None at the end of the input or on a read error. The line ending is not kept.
    virtual std::optional<tovak::Secret> ReadSecretLine(const std::string& prompt) = 0;
    // One line from the open descriptor `descriptor`, which stays open; none when it cannot be read.
    virtual std::optional<tovak::Secret> ReadSecretLineFrom(int descriptor) = 0;
    // True when `descriptor` is open in this process.
    virtual bool IsOpenDescriptor(int descriptor) const = 0;
    // Shows `question` on standard error and reads the answer typed on the terminal.
    virtual std::optional<std::string> Ask(const std::string& question) = 0;

    virtual void WriteOutput(std::string_view text) = 0;
    virtual void WriteError(std::string_view text) = 0;
};

}  // namespace platform
