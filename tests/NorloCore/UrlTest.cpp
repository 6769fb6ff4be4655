/*
 * Checks that a URL is split into scheme, host, path and query items, and that malformed text
 * gives no URL at all. Percent escapes are decoded in the parts, while user info, port and
 * fragment are dropped from the result.
 */
#include <gtest/gtest.h>

#include "NorloCore/Url.h"

using namespace norlo;

namespace {

using Item = Url::QueryItem;

TEST(UrlTest, SplitsSchemeHostPathAndQuery) {
    struct Case {
        const char* text;
        std::string scheme;
        std::optional<std::string> host;
        std::string path;
        std::vector<Item> items;
    };
    // A key without "=" has no value, whereas "c=" has an empty one, and an empty item as in "&&"
    // is skipped. Items are split at the first "=", so "a=x=y" keeps "x=y". A plus sign stays a
    // plus: "1%2B2+3" becomes "1+2+3".
    const Case cases[] = {
        {"norlo://boost?for=5s", "norlo", "boost", "", {{"for", "5s"}}},
        {"NORLO://Boost/x/y?a=1&b&c=",
         "NORLO",
         "Boost",
         "/x/y",
         {{"a", "1"}, {"b", std::nullopt}, {"c", ""}}},
        {"norlo:boost", "norlo", std::nullopt, "boost", {}},
        {"norlo:///boost?", "norlo", std::nullopt, "/boost", {}},
        {"norlo://user:pw@boost:8080/p", "norlo", "boost", "/p", {}},
        {"norlo://boost?a=1&&b=2#frag", "norlo", "boost", "", {{"a", "1"}, {"b", "2"}}},
        {"norlo://boost?a=x=y&%66or=1%2B2+3", "norlo", "boost", "", {{"a", "x=y"}, {"for", "1+2+3"}}},
        {"norlo:/%62oost", "norlo", std::nullopt, "/boost", {}},
        {"norlo://%E2%80%94?n=%c3%a9", "norlo", "\xe2\x80\x94", "", {{"n", "\xc3\xa9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = Url::parse(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->queryItems(), c.items);
    }
}

TEST(UrlTest, RefusesWhatIsNoUrl) {
    // Dropped parts are still checked, as the port "80x" and the fragment "%" show. "%+1" and
    // "%-1" guard against a number parser that accepts a sign where two hex digits must stand.
    const char* cases[] = {
        "",
        "boost",
        ":boost",
        "1norlo://boost",
        "nor lo://boost",
        "norlo://bo ost",
        "norlo://b\tx",
        "norlo://boost?for=%",
        "norlo://boost?for=%4",
        "norlo://boost?for=%zz",
        "norlo://b%g1",
        "norlo:/%",
        "norlo://boost:80x",
        "norlo://boost#%",
        "norlo://boost?for=%+1",
        "norlo://b%-1",
    };
    for (const char* text : cases) {
        EXPECT_EQ(Url::parse(text), std::nullopt) << text;
    }
}

} // namespace
