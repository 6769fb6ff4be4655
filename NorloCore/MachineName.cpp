/*
 * Shortens the processor brand to a display name, falling back to the model and then to a
 * localised text when the preferred one is absent or blank.
 */
#include "NorloCore/MachineName.h"

#include <sstream>
#include <vector>

#include "NorloCore/Localization.h"
#include "NorloCore/TextTrim.h"

namespace norlo {

namespace {

void eraseAll(std::string& s, const std::string& what) {
    // The search resumes at pos, where the rest of the text has moved up, so adjacent marks go
    // too.
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos)) {
        s.erase(pos, what.size());
    }
}

} // namespace

std::string MachineName::shortName(const std::optional<std::string>& brand,
                                   const std::optional<std::string>& model) {
    std::string b(trimWhitespace(brand.value_or("")));
    std::string m(trimWhitespace(model.value_or("")));
    if (!b.empty()) {
        eraseAll(b, "(R)");
        eraseAll(b, "(TM)");
        // The longer mark is tried first, since cutting at " @" would leave "CPU" behind: "A7 CPU
        // @ 2.60GHz" becomes "A7".
        if (auto at = b.find(" CPU @"); at != std::string::npos) {
            b.resize(at);
        } else if (auto at2 = b.find(" @"); at2 != std::string::npos) {
            b.resize(at2);
        }
        std::string out;
        std::string word;
        // The added space flushes the last word; runs of spaces shrink to one.
        for (char ch : b + " ") {
            if (ch == ' ') {
                if (!word.empty()) {
                    out += out.empty() ? "" : " ";
                    out += word;
                    word.clear();
                }
            } else {
                word += ch;
            }
        }
        return out;
    }
    if (!m.empty()) {
        return m;
    }
    return L("This Mac");
}

} // namespace norlo
