#pragma once
// Whole-file writes that never leave a half-written file behind.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace norlo {

// Creates a folder and its missing parents (new ones with mode 0700).
bool makeDirectories(const std::string& dir, std::string& error);

// Writes text to a temporary file in the same folder (mode 0600), syncs it and renames it over path,
// creating the folder when needed. On failure the old file is untouched and error says why.
bool writeFileAtomically(const std::string& path, std::string_view text, std::string& error);

// The same for a file that others may replace at any moment (a hand edit saved by rename): the new file
// takes the old one's place only if the old one is the file the caller expects, as isExpected tells from
// the old file's path (or from nothing, when there was none). The test and the swap are one atomic
// exchange where the file system offers one: an edit that lands at the last moment is put back. Returns
// false with `replaced` set when the file was not the expected one (nothing written; read it again and
// retry), false with error on any other failure.
bool replaceFileIfUnchanged(const std::string& path, std::string_view text,
                            const std::function<bool(const std::string* oldFile)>& isExpected, bool& replaced,
                            std::string& error);

// readWholeFile's own refusals, told apart from errno values (which are positive).
inline constexpr int notARegularFile = -1;
inline constexpr int largerThanAllowed = -2;

// Reads a whole regular file of at most maxBytes. ENOENT and other failures are told apart through
// errnoOut (0 on success; notARegularFile or largerThanAllowed for the refusals). Never waits: a FIFO, a
// device or a folder in the file's place is refused unread.
bool readWholeFile(const std::string& path, std::string& text, int& errnoOut,
                   std::size_t maxBytes = std::size_t(-1));

// "what: " and the system's text for an errno value (or for one of the refusals above).
std::string errnoText(const std::string& what, int err);

} // namespace norlo
