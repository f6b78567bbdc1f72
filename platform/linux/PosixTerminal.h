// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Terminal.h"

namespace platform {

// Standard input, output and error of this process. Lines are read a byte at a time with read(2), so that
// nothing beyond a line is taken from a shared input and no buffer of the C library keeps a password.
class PosixTerminal : public Terminal {
public:
    bool InputIsTerminal() const override;
    std::optional<tovak::Secret> ReadSecretLine(const std::string& prompt) override;
    std::optional<tovak::Secret> ReadSecretLineFrom(int descriptor) override;
    bool IsOpenDescriptor(int descriptor) const override;
    std::optional<std::string> Ask(const std::string& question) override;
    void WriteOutput(std::string_view text) override;
    void WriteError(std::string_view text) override;

    // Puts the terminal's echo back if a password prompt had turned it off. Safe in a signal handler.
    static void RestoreEchoAfterSignal();
};

}  // namespace platform
