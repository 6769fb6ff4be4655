#include "NorloCore/MachineName.h"

#include <sstream>
#include <vector>

namespace norlo {

namespace {

std::string trim(const std::string& s) {
    const char* ws = " \t\n\r\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) {
        return {};
    }
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

void eraseAll(std::string& s, const std::string& what) {
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos)) {
        s.erase(pos, what.size());
    }
}

} // namespace

std::string MachineName::shortName(const std::optional<std::string>& brand, const std::optional<std::string>& model) {
    std::string b = trim(brand.value_or(""));
    std::string m = trim(model.value_or(""));
    if (!b.empty()) {
        eraseAll(b, "(R)");
        eraseAll(b, "(TM)");
        if (auto at = b.find(" CPU @"); at != std::string::npos) {
            b.resize(at);
        } else if (auto at2 = b.find(" @"); at2 != std::string::npos) {
            b.resize(at2);
        }
        std::string out;
        std::string word;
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
    return "This Mac";
}

} // namespace norlo
