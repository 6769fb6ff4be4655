/*
 * Checks that the launch-at-login setting and its XDG autostart entry stay in step. Two tests run
 * AppSettings over an XdgAutostart in a temporary folder, so setting changes create or remove a
 * real file and a failed write shows in the setting. The others call XdgAutostart directly, for
 * the Hidden key and the Exec value.
 */
#include <fstream>

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/AppCore/Settings/LoginItemService.h"
#include "support/SettingsFixture.h"

using namespace norlo;

namespace {

TEST(XdgAutostartTest, EntryAppearsAndDisappearsWithTheSetting) {
    QTemporaryDir dir;
    std::string path = dir.filePath("autostart/norlo.desktop").toStdString();
    XdgAutostart autostart(path, "/usr/bin/norlo");
    test::SettingsFixture f;
    // The fixture takes a bare pointer, so autostart is declared first and outlives the settings.
    f.loginItems = &autostart;
    auto owned = f.make();
    AppSettings& settings = *owned;
    EXPECT_FALSE(settings.launchAtLogin());

    settings.setLaunchAtLogin(true);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_TRUE(autostart.isEnabled());
    EXPECT_TRUE(settings.launchAtLogin());
    // The choice is not copied into the defaults, where it could come to disagree with the desktop
    // file.
    EXPECT_FALSE(f.defaults.contains("norlo.launchAtLogin"));

    settings.setLaunchAtLogin(false);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_TRUE(autostart.unregisterItem()); // already gone is not a failure
}

TEST(XdgAutostartTest, HiddenEntryIsNotEnabled) {
    QTemporaryDir dir;
    std::string path = dir.filePath("norlo.desktop").toStdString();
    {
        // The inner scope closes the stream, so the text is on disk before isEnabled reads it.
        std::ofstream out(path);
        out << "[Desktop Entry]\nType=Application\nExec=norlo\nHidden = true\n";
    }
    EXPECT_FALSE(XdgAutostart(path, "norlo").isEnabled());
    {
        std::ofstream out(path);
        out << "[Desktop Entry]\nType=Application\nExec=norlo\nHidden=false\n";
    }
    EXPECT_TRUE(XdgAutostart(path, "norlo").isEnabled());
}

TEST(XdgAutostartTest, FailedRegistrationFlipsTheSettingBack) {
    QTemporaryDir dir;
    // The entry's folder is a file: the write must fail.
    std::string blocker = dir.filePath("autostart").toStdString();
    std::ofstream(blocker) << "x";
    XdgAutostart autostart(blocker + "/norlo.desktop", "/usr/bin/norlo");
    test::SettingsFixture f;
    f.loginItems = &autostart;
    auto owned = f.make();
    AppSettings& settings = *owned;
    settings.setLaunchAtLogin(true);
    EXPECT_FALSE(settings.launchAtLogin());
    EXPECT_FALSE(autostart.lastError().empty());
}

TEST(XdgAutostartTest, ExecValueIsQuotedAndEscaped) {
    struct Case {
        std::string path;
        std::optional<std::string> exec;
    };
    // Two escapes stack up: quoting turns $ into \$, then the desktop file's string rule doubles
    // that backslash, giving \\$; a single backslash ends up as four. A percent sign is doubled
    // without quotes, since a lone one starts a field code.
    const std::vector<Case> cases = {
        {"/usr/bin/norlo", "/usr/bin/norlo"},
        {"/opt/My Apps/norlo", "\"/opt/My Apps/norlo\""},
        {"/opt/100%/norlo", "/opt/100%%/norlo"},
        {"/opt/a$b/norlo", "\"/opt/a\\\\$b/norlo\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/quo\"te", "\"/opt/quo\\\\\"te\""},
        {"/opt/new\nline", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XdgAutostart::execValue(c.path), c.exec) << c.path;
    }
    auto entry = XdgAutostart::entryText("/usr/bin/norlo");
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->find("[Desktop Entry]\n"), std::string::npos);
    // The newlines on both sides pin the whole line, so TryExec or a longer value would not match.
    EXPECT_NE(entry->find("\nExec=/usr/bin/norlo\n"), std::string::npos);
    EXPECT_NE(entry->find("\nType=Application\n"), std::string::npos);
}

} // namespace
