// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The simulated drives' folder holds password blocks and typed keys: it and its files are the user's alone.
namespace sim {

// Creates `folder` (and its parents) when it is missing; the folder itself gets mode 0700.
bool MakePrivateFolder(const std::filesystem::path& folder, std::string& error);

// Writes `text` to `file` with mode 0600, replacing its content or, with `append`, adding to it. A file that
// was there before loses any wider permission. A symbolic link in the file's place is refused, never followed.
bool WritePrivateFile(const std::filesystem::path& file, std::string_view text, bool append, std::string& error);

// Reads the whole of `file`; a symbolic link in its place is refused, never followed.
bool ReadPrivateFile(const std::filesystem::path& file, std::string& text, std::string& error);

// A line of a file for an error message: at most a short part of it, every byte that is not printable ASCII
// shown as "?", in quotes, so that a message neither spills a file's content nor writes control characters.
std::string QuotedExcerpt(std::string_view line);

// True when `path` lies under `folder` and neither `path` nor any folder between them is a symbolic link, so
// that what is made, written or removed there stays in the folder. Parts that do not exist yet pass: they are
// made fresh.
bool IsLinkFree(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace sim
