#pragma once
// A settings store over an in-memory database, with a scripted environment, locale, login item and shell.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Norlo/AppCore/Settings/AppSettings.h"

namespace norlo::test {

// A login-item service whose answers a test scripts, counting the calls.
struct FakeLoginItems : LoginItemService {
    bool enabled = false;
    bool succeed = true;
    int registers = 0;
    int unregisters = 0;
    bool registerItem() override {
        ++registers;
        enabled = enabled || succeed;
        return succeed;
    }
    bool unregisterItem() override {
        ++unregisters;
        enabled = enabled && !succeed;
        return succeed;
    }
    bool isEnabled() const override { return enabled; }
};

struct SettingsFixture {
    UserDefaults defaults;
    std::map<std::string, std::string> env;
    bool usLocale = false;
    FakeLoginItems fakeLoginItems;
    LoginItemService* loginItems = &fakeLoginItems;
    HeadlessShell shell;
    AppEvents events;

    SettingsPlatform platform() {
        SettingsPlatform p;
        p.environment = [this](const char* name) -> std::optional<std::string> {
            auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        p.usesUSMeasurementSystem = [this] { return usLocale; };
        p.loginItems = loginItems;
        p.shell = &shell;
        p.events = &events;
        return p;
    }
    // A store over this fixture's database.
    std::unique_ptr<AppSettings> make(bool ephemeral = false) {
        return std::make_unique<AppSettings>(defaults, platform(), ephemeral);
    }
    // A store over another database (a file), with this fixture's surroundings.
    std::unique_ptr<AppSettings> makeOver(UserDefaults& other) {
        return std::make_unique<AppSettings>(other, platform());
    }
};

} // namespace norlo::test
