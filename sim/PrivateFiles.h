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
// was there before loses any wider permission.
bool WritePrivateFile(const std::filesystem::path& file, std::string_view text, bool append, std::string& error);

}  // namespace sim
