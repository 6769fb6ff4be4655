#pragma once
// Text from outside (a command-line word, a decoded URL) made safe to print inside a message: control
// characters, which could cut the line at a NUL or steer the terminal, are shown as escapes.

#include <string>
#include <string_view>

namespace norlo {

// Every byte below 0x20 and 0x7F as "\xNN" ("\n", "\t" as themselves escaped: "\x0a", "\x09"); all else,
// UTF-8 included, unchanged.
std::string printableText(std::string_view text);

} // namespace norlo
