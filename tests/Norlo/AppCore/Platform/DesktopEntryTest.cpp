#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Platform/DesktopEntry.h"
#include "support/TempDir.h"

using namespace norlo;

TEST(DesktopEntryTest, HandlesTheSchemeAndRewritesOnlyWhenStale) {
    std::string t = DesktopEntry::text("/opt/norlo/norlo");
    EXPECT_NE(t.find("Exec=/opt/norlo/norlo %u\n"), std::string::npos);
    EXPECT_NE(t.find("MimeType=x-scheme-handler/norlo;\n"), std::string::npos);
    EXPECT_NE(t.find("Icon=norlo\n"), std::string::npos) << "the icon the application puts in the icon theme";
    EXPECT_NE(DesktopEntry::text("/opt/My Apps/100%/norlo").find("Exec=\"/opt/My Apps/100%%/norlo\" %u\n"),
              std::string::npos);

    test::TempDir dir;
    std::string path = dir.file("applications/norlo.desktop");
    ASSERT_TRUE(DesktopEntry::ensure(path, "/opt/norlo/norlo"));
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), t);
    ASSERT_TRUE(DesktopEntry::ensure(path, "/usr/bin/norlo"));
    std::ifstream again(path);
    std::stringstream ss2;
    ss2 << again.rdbuf();
    EXPECT_NE(ss2.str().find("Exec=/usr/bin/norlo %u"), std::string::npos);
}
