#pragma once
// Finds the texts that C++ sources hand to the string lookup: the literal first argument of L(), Lcount()
// and Lkey(). A literal counts when it stands directly in that argument (a ternary's two texts both
// count); literals inside a nested call belong to that call. Adjacent literals are one text.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace norlo::test {

struct LookupText {
    std::string function; // "L", "Lcount" or "Lkey"
    std::string text;     // the decoded UTF-8 text
    std::string where;    // file:line
};

// The lookup texts of one source file's contents.
std::vector<LookupText> lookupTexts(std::string_view source, const std::string& file);

// The lookup texts of every .cpp and .h file under each folder.
std::vector<LookupText> lookupTextsUnder(const std::vector<std::filesystem::path>& folders);

} // namespace norlo::test
