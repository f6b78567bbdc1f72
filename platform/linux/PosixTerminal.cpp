// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PosixTerminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

namespace platform {

namespace {

// The terminal's settings while a prompt has its echo off, for the signal handler to put back.
termios savedSettings;
// Nonzero from just before the echo goes off until it is back. savedSettings is filled before this
// is set, so a handler that sees 1 has settings to restore.
volatile std::sig_atomic_t echoOff = 0;

// write may take only part of the text: if 4 of 10 bytes go out, the loop sends the other 6. An
// interrupted call is repeated; after any other failure the rest is dropped and the caller is not
// told.
void WriteAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::optional<tovak::Secret> ReadLine(int descriptor) {
    std::vector<char, tovak::WipingAllocator<char>> line;
    bool readAnything = false;
    for (;;) {
        char byte = 0;
        const ssize_t count = ::read(descriptor, &byte, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A failed read discards what was gathered, so half a line is never returned as a whole
        // one.
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        readAnything = true;
        if (byte == '\n') {
            break;
        }
        line.push_back(byte);
    }
    // End of input before any byte means there is no line. A bare newline still counts as an empty
    // line, and a last line without a newline is accepted.
    if (!readAnything) {
        return std::nullopt;
    }
    // One carriage return is dropped, so "abc\r\n" yields "abc".
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    auto secret = tovak::Secret::FromBytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    tovak::SecureWipe(line.data(), line.size());
    return secret;
}

}  // namespace

bool PosixTerminal::InputIsTerminal() const {
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<tovak::Secret> PosixTerminal::ReadSecretLine(const std::string& prompt) {
    if (!InputIsTerminal()) {
        return ReadLine(STDIN_FILENO);
    }
    // The echo goes off before the prompt shows, so that nothing typed after it is echoed.
    termios settings{};
    const bool haveSettings = ::tcgetattr(STDIN_FILENO, &settings) == 0;
    if (haveSettings) {
        savedSettings = settings;
        settings.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // ECHONL still echoes the newline in line mode, so the cursor moves on when Enter is
        // pressed.
        settings.c_lflag |= ECHONL;
        echoOff = 1;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &settings);
    }
    // Prompts go to standard error, which keeps them out of redirected output.
    WriteAll(STDERR_FILENO, prompt + " ");
    auto line = ReadLine(STDIN_FILENO);
    // The settings go back even when no line was read. The flag is cleared last, so a signal in
    // between merely restores them a second time.
    if (haveSettings) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);
        echoOff = 0;
    }
    return line;
}

std::optional<tovak::Secret> PosixTerminal::ReadSecretLineFrom(int descriptor) {
    return ReadLine(descriptor);
}

bool PosixTerminal::IsOpenDescriptor(int descriptor) const {
    // F_GETFD only queries the descriptor's flags, so the check consumes no input.
    return descriptor >= 0 && ::fcntl(descriptor, F_GETFD) != -1;
}

std::optional<std::string> PosixTerminal::Ask(const std::string& question) {
    WriteAll(STDERR_FILENO, question + " ");
    // The answer passes through the same line reader, but the echo is left as it is and the result
    // is an ordinary string.
    auto answer = ReadLine(STDIN_FILENO);
    if (!answer) {
        return std::nullopt;
    }
    return std::string(answer->Text());
}

void PosixTerminal::WriteOutput(std::string_view text) {
    WriteAll(STDOUT_FILENO, text);
}

void PosixTerminal::WriteError(std::string_view text) {
    WriteAll(STDERR_FILENO, text);
}

void PosixTerminal::RestoreEchoAfterSignal() {
    // Without a pending prompt, or on a second call, this leaves the terminal alone.
    if (echoOff != 0) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);
        echoOff = 0;
    }
}

}  // namespace platform
