#pragma once
// Whole-file writes that never leave a half-written file behind.

#include <string>
#include <string_view>

namespace norlo {

// Creates a folder and its missing parents (new ones with mode 0700).
bool makeDirectories(const std::string& dir, std::string& error);

// Writes text to a temporary file in the same folder (mode 0600), syncs it and renames it over path,
// creating the folder when needed. On failure the old file is untouched and error says why.
bool writeFileAtomically(const std::string& path, std::string_view text, std::string& error);

// Reads a whole file. ENOENT and other failures are told apart through errnoOut (0 on success).
bool readWholeFile(const std::string& path, std::string& text, int& errnoOut);

// "what: " and the system's text for an errno value.
std::string errnoText(const std::string& what, int err);

} // namespace norlo
