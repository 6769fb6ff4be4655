/*
 * Turns C++ source into a flat token list and picks out the literals passed as first argument to
 * the lookup functions. The lexer drops comments and character literals, decodes string literals
 * and merges adjacent ones, so the scan that follows only has to match a name, an opening bracket
 * and the nesting depth. The folder version feeds each source file through the same scan and
 * gathers the results in a stable order.
 */
#include "LookupTexts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>

namespace norlo::test {

namespace {

// Punctuation is one character per token, so an arrow arrives as "-" and then ">". The line is
// where the token starts, and for joined literals where the first piece starts.
struct Token {
    enum Kind { identifier, literal, punctuation } kind;
    std::string text;
    int line;
};

// The cast matters: the ctype functions are undefined for negative values, which bytes of UTF-8
// text become where char is signed.
bool identStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Returns -1 for anything else, which the escape loops use as their stop sign.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The first byte carries the length mark and the top bits, each later byte six more bits. U+00FC
// gives C3 BC, and U+20AC gives E2 82 AC.
void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Walks the source once with a single position, i_. Each skip or body method starts at the opening
// mark and leaves i_ just past the closing one. The source is only viewed and must outlive the
// lexer, but the tokens own their text.
class Lexer {
public:
    explicit Lexer(std::string_view src) : s_(src) {}

    std::vector<Token> tokens() {
        std::vector<Token> out;
        bool lastWasLiteral = false;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++i_;
            } else if (starts("//")) {
                while (i_ < s_.size() && s_[i_] != '\n') {
                    ++i_;
                }
            } else if (starts("/*")) {
                skipBlockComment();
            } else if (c == '\'') {
                // No token is made for a character literal, so a bracket or quote inside one
                // cannot upset the depth count or open a string.
                skipQuoted('\'');
                lastWasLiteral = false;
            } else if (identStart(c)) {
                size_t start = i_;
                while (i_ < s_.size() && identChar(s_[i_])) {
                    ++i_;
                }
                std::string word(s_.substr(start, i_ - start));
                // The quote must follow the word directly. This is also what tells the prefix in
                // L"text" from the lookup call L("text").
                if (i_ < s_.size() && s_[i_] == '"' && isLiteralPrefix(word)) {
                    // Taken before the body is read, because a raw literal can move line_ on.
                    int line = line_;
                    std::string text = word.back() == 'R' ? rawBody() : body();
                    add(out, lastWasLiteral, std::move(text), line);
                    lastWasLiteral = true;
                    continue;
                }
                if (i_ < s_.size() && s_[i_] == '\'' && isLiteralPrefix(word)) {
                    skipQuoted('\'');
                    lastWasLiteral = false;
                    continue;
                }
                out.push_back({Token::identifier, std::move(word), line_});
                lastWasLiteral = false;
            } else if (c == '"') {
                int line = line_;
                std::string text = body();
                add(out, lastWasLiteral, std::move(text), line);
                lastWasLiteral = true;
            } else {
                out.push_back({Token::punctuation, std::string(1, c), line_});
                ++i_;
                lastWasLiteral = false;
            }
        }
        return out;
    }

private:
    static bool isLiteralPrefix(const std::string& w) {
        static const std::array<std::string_view, 9> prefixes = {"u8",  "u",  "U",  "L", "R",
                                                                 "u8R", "uR", "UR", "LR"};
        return std::find(prefixes.begin(), prefixes.end(), w) != prefixes.end();
    }

    // Joins texts that are already decoded, so an escape at the end of one piece cannot swallow
    // digits from the next: "\x04" "A" stays two characters.
    static void add(std::vector<Token>& out, bool join, std::string text, int line) {
        if (join && !out.empty() && out.back().kind == Token::literal) {
            out.back().text += text;
        } else {
            out.push_back({Token::literal, std::move(text), line});
        }
    }

    bool starts(std::string_view p) const { return s_.substr(i_, p.size()) == p; }

    void skipBlockComment() {
        i_ += 2;
        while (i_ < s_.size() && !starts("*/")) {
            // Newlines are counted here because the main loop does not see them; otherwise later
            // tokens would report lines too small.
            line_ += s_[i_] == '\n' ? 1 : 0;
            ++i_;
        }
        i_ = std::min(s_.size(), i_ + 2);
    }

    void skipQuoted(char quote) {
        ++i_;
        while (i_ < s_.size() && s_[i_] != quote && s_[i_] != '\n') {
            // A backslash takes the next character with it, so '\'' does not end at its middle
            // quote.
            i_ += s_[i_] == '\\' ? 2 : 1;
        }
        ++i_;
    }

    // A raw literal R"delim( ... )delim", i_ at the opening quote.
    std::string rawBody() {
        size_t open = s_.find('(', i_);
        // For R"x(a)b)x" the closing mark is )x", so the first bracket after a stays part of the
        // text. Nothing in a raw body is decoded.
        std::string close = ")" + std::string(s_.substr(i_ + 1, open - i_ - 1)) + "\"";
        size_t end = s_.find(close, open);
        // Without a closing mark the text runs to the end of the source.
        end = end == std::string_view::npos ? s_.size() : end;
        std::string text(s_.substr(open + 1, end - open - 1));
        line_ += int(std::count(text.begin(), text.end(), '\n'));
        i_ = std::min(s_.size(), end + close.size());
        return text;
    }

    // An ordinary literal, i_ at the opening quote; escapes decoded, \u and \U written as UTF-8.
    std::string body() {
        std::string out;
        ++i_;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_];
            // A backslash that is the last character of the source has nothing to escape and is
            // kept as it is.
            if (c != '\\' || i_ + 1 >= s_.size()) {
                out += c;
                ++i_;
                continue;
            }
            char e = s_[i_ + 1];
            i_ += 2;
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case 'x': {
                unsigned long v = 0;
                // A hex escape has no length limit in C++, so it runs on while hex digits follow;
                // only the low byte is kept.
                while (i_ < s_.size() && hexDigit(s_[i_]) >= 0) {
                    v = v * 16 + unsigned(hexDigit(s_[i_++]));
                }
                out += char(v & 0xFF);
                break;
            }
            case 'u':
            case 'U': {
                unsigned long v = 0;
                for (int n = e == 'u' ? 4 : 8; n > 0 && i_ < s_.size() && hexDigit(s_[i_]) >= 0; --n) {
                    v = v * 16 + unsigned(hexDigit(s_[i_++]));
                }
                appendUtf8(out, v);
                break;
            }
            default:
                // An octal escape has at most three digits, the first already in e. \101 gives 1,
                // then 8, then 65, which is "A"; \0 comes through here too.
                if (e >= '0' && e <= '7') {
                    unsigned v = unsigned(e - '0');
                    for (int n = 2; n > 0 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; --n) {
                        v = v * 8 + unsigned(s_[i_++] - '0');
                    }
                    out += char(v & 0xFF);
                } else {
                    out += e; // \\ \" \' \?
                }
            }
        }
        ++i_;
        return out;
    }

    std::string_view s_;
    size_t i_ = 0;
    int line_ = 1;
};

bool isLookup(const std::string& name) {
    return name == "L" || name == "Lcount" || name == "Lkey";
}

} // namespace

std::vector<LookupText> lookupTexts(std::string_view source, const std::string& file) {
    std::vector<Token> tokens = Lexer(source).tokens();
    std::vector<LookupText> out;
    // Moves on by one token even after a match, so a lookup nested in another's argument is found
    // in its own turn.
    for (size_t t = 0; t + 1 < tokens.size(); ++t) {
        const Token& name = tokens[t];
        if (name.kind != Token::identifier || !isLookup(name.text) || tokens[t + 1].text != "(") {
            continue;
        }
        // A member called L (object.L(), pointer->L()) is some other function.
        if (t > 0 && (tokens[t - 1].text == "." || tokens[t - 1].text == ">")) {
            continue;
        }
        // The opening bracket at t + 1 raises this to 1, the level of the argument itself. L(on ?
        // "a" : "b") yields both texts, L(f("x")) yields none, and a comma at this level ends the
        // first argument.
        int depth = 0;
        for (size_t j = t + 1; j < tokens.size(); ++j) {
            const Token& tok = tokens[j];
            if (tok.kind == Token::punctuation && (tok.text == "(" || tok.text == "[" || tok.text == "{")) {
                ++depth;
            } else if (tok.kind == Token::punctuation &&
                       (tok.text == ")" || tok.text == "]" || tok.text == "}")) {
                if (--depth == 0) {
                    break;
                }
            } else if (depth == 1 && tok.text == ",") {
                break;
            } else if (depth == 1 && tok.kind == Token::literal) {
                out.push_back({name.text, tok.text, file + ":" + std::to_string(tok.line)});
            }
        }
    }
    return out;
}

std::vector<LookupText> lookupTextsUnder(const std::vector<std::filesystem::path>& folders) {
    std::vector<LookupText> out;
    for (const auto& folder : folders) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            auto ext = entry.path().extension();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) {
                files.push_back(entry.path());
            }
        }
        // Directory iteration has no set order; sorting makes the result the same on every run.
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream buffer;
            buffer << in.rdbuf();
            // Paths are given relative to the folder's parent, so they begin with the folder's own
            // name: src/App/x.cpp under src/App becomes App/x.cpp.
            auto found = lookupTexts(buffer.str(), path.lexically_relative(folder.parent_path()).string());
            out.insert(out.end(), found.begin(), found.end());
        }
    }
    return out;
}

} // namespace norlo::test
