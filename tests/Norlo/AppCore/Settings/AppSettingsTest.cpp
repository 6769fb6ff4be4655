/*
 * Exercises how AppSettings loads, saves, announces changes and acts on the shell and the login
 * item. A SettingsFixture supplies the store and the fakes; tests fill them first, because
 * building the settings object reads them, then call setters and look at both the object and the
 * store. Calling make again on the same fixture acts as a restart, since the new object knows only
 * what was stored. Tests about the file itself use makeOver with a UserDefaults on a temporary
 * path.
 */
#include <limits>
#include <map>
#include <memory>
#include <set>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "NorloCore/Localization.h"
#include "support/LanguageGuard.h"
#include "support/SettingsFixture.h"
#include "support/WaitUntil.h"

using namespace norlo;

namespace {

using test::SettingsFixture;

// Runs the event loop until the condition holds or a generous limit passes.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer t;
    t.start();
    // Each round handles events for about 20 ms at most before the condition is looked at again,
    // and the wait gives up after 10 seconds.
    while (!condition() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asked once more, so that a condition met by the last batch of events counts even if the time
    // has run out.
    return condition();
}

TEST(AppSettingsTest, EmptyStoreLoadsEveryDefaultAndWritesNothing) {
    SettingsFixture f;
    auto s = f.make();
    EXPECT_TRUE(s->showDock());
    EXPECT_TRUE(s->showMenuBar());
    EXPECT_FALSE(s->notchWidget());
    EXPECT_FALSE(s->bandInFullscreen());
    EXPECT_EQ(s->iconStyle(), MenuBarIconStyle::monochrome);
    EXPECT_EQ(s->clickAction(), ClickAction::panel);
    EXPECT_EQ(s->menuValue(), SettingsRules::MenuValue::temp);
    EXPECT_EQ(s->menuBarStats(), (std::set<NotchStat>{NotchStat::icon, NotchStat::temperature}));
    EXPECT_EQ(s->menuBarOrder(),
              (std::vector<NotchStat>(NotchStats::allCases.begin(), NotchStats::allCases.end())));
    EXPECT_EQ(s->notchAssignment(), AppSettings::defaultAssignment());
    EXPECT_EQ(s->railTint(), RailTint::colorful);
    EXPECT_EQ(s->markStyle(), MarkStyle::blades);
    EXPECT_EQ(s->language(), std::nullopt);
    EXPECT_EQ(s->languageGeneration(), 0);
    EXPECT_EQ(s->appIcon(), AppIconStyle::classic);
    EXPECT_EQ(s->panelPlacement(), PanelPlacement::notch);
    EXPECT_EQ(s->appearance(), Appearance::system);
    EXPECT_EQ(s->temperatureUnit(), TemperatureUnit::celsius);
    EXPECT_EQ(s->updateCheck(), UpdateCheck::weekly);
    EXPECT_FALSE(s->restoreAtLogin());
    EXPECT_FALSE(s->remoteControl());
    EXPECT_FALSE(s->hasSeenWelcome());
    EXPECT_TRUE(s->safetyCutoff());
    EXPECT_EQ(s->rampSmoothing(), RampSmoothing::light);
    EXPECT_EQ(s->widgetSlots(), (std::vector<std::string>{"Silent", "Balanced", "Cool", "Max"}));
    EXPECT_TRUE(s->historyCardOrder().empty());
    EXPECT_FALSE(s->launchAtLogin());
    // Checked after the getters have run, so neither construction nor reading may have stored a
    // default. A default written by loading could not be told from a choice of the user later.
    EXPECT_TRUE(f.defaults.keys().empty());
    EXPECT_FALSE(s->suspendRules());
    EXPECT_FALSE(s->switchingActivationPolicy());
}

TEST(AppSettingsTest, OneAssignmentWritesEveryKeyInItsForm) {
    SettingsFixture f;
    auto s = f.make();
    // One setting is assigned, yet all the keys below appear: a save writes the whole set and not
    // just the entry that changed.
    s->setRemoteControl(true);
    const auto& d = f.defaults;
    EXPECT_EQ(d.boolValue("norlo.showDock"), true);
    EXPECT_EQ(d.boolValue("norlo.showMenuBar"), true);
    EXPECT_EQ(d.boolValue("norlo.notchWidget"), false);
    EXPECT_EQ(d.boolValue("norlo.bandInFullscreen"), false);
    EXPECT_EQ(d.string("norlo.iconStyle"), "monochrome");
    EXPECT_EQ(d.string("norlo.clickAction"), "panel");
    EXPECT_EQ(d.string("norlo.menuValue"), "temp");
    EXPECT_EQ(d.string("norlo.railTint"), "colorful");
    EXPECT_EQ(d.string("norlo.markStyle"), "blades");
    EXPECT_EQ(d.string("norlo.appIcon"), "classic");
    // No language means following the system, and that is stored as a missing key.
    EXPECT_FALSE(d.contains("norlo.language"));
    EXPECT_EQ(d.string("norlo.panelPlacement"), "notch");
    EXPECT_EQ(d.string("norlo.appearance"), "system");
    EXPECT_EQ(d.string("norlo.temperatureUnit"), "celsius");
    EXPECT_EQ(d.string("norlo.updateCheck"), "weekly");
    EXPECT_EQ(d.boolValue("norlo.restoreAtLogin"), false);
    EXPECT_EQ(d.boolValue("norlo.remoteControl"), true);
    EXPECT_EQ(d.boolValue("norlo.hasSeenWelcome"), false);
    EXPECT_EQ(d.boolValue("norlo.trayNoticeDismissed"), false);
    EXPECT_EQ(d.boolValue("norlo.safetyCutoff"), true);
    EXPECT_EQ(d.string("norlo.rampSmoothing"), "light");
    EXPECT_EQ(d.stringList("norlo.widgetSlots"), s->widgetSlots());
    EXPECT_EQ(d.stringList("norlo.historyCardOrder"), std::vector<std::string>{});
    // Neither the generation nor the login item is stored, and the legacy keys are never written.
    for (const auto& k : d.keys()) {
        EXPECT_EQ(k.find("languageGeneration"), std::string::npos);
        EXPECT_EQ(k.find("launchAtLogin"), std::string::npos);
        EXPECT_NE(k, "norlo.showTemperature");
        EXPECT_NE(k, "norlo.showFanSpeed");
    }
}

TEST(AppSettingsTest, EverySettingSurvivesSaveAndReloadThroughTheFile) {
    QTemporaryDir dir;
    // The temporary folder is deleted together with dir, so dir is declared first and outlives
    // both stores that use the path.
    std::string path = dir.filePath("defaults.json").toStdString();
    {
        // The settings object and its store are gone when this scope ends, and only then is the
        // path opened again. Nothing in here calls flush, so the values have to be on disk by the
        // time the store is destroyed.
        SettingsFixture f;
        UserDefaults file(path);
        auto owned = f.makeOver(file);
        AppSettings& s = *owned;
        // The values assigned here all differ from their defaults, so a setting lost on the way
        // shows up as a default after the reload.
        s.setShowDock(false);
        s.setShowMenuBar(false);
        s.setNotchWidget(true);
        s.setBandInFullscreen(true);
        s.setIconStyle(MenuBarIconStyle::colorful);
        s.setClickAction(ClickAction::menu);
        s.setMenuValue(SettingsRules::MenuValue::none);
        s.setRailTint(RailTint::monochrome);
        s.setMarkStyle(MarkStyle::dot);
        s.setAppIcon(AppIconStyle::thermal);
        s.setPanelPlacement(PanelPlacement::icon);
        s.setAppearance(Appearance::light);
        s.setTemperatureUnit(TemperatureUnit::fahrenheit);
        s.setUpdateCheck(UpdateCheck::never);
        s.setRestoreAtLogin(true);
        s.setRemoteControl(true);
        s.setHasSeenWelcome(true);
        s.setSafetyCutoff(false);
        s.setRampSmoothing(RampSmoothing::heavy);
        // "custom-id" is none of the default slot names; it has to come back exactly as written.
        s.setWidgetSlots({"Max", "custom-id"});
        s.setHistoryCardOrder({"power", "gpu"});
        // setLanguage also switches the string lookup of the whole process, so the guard is in
        // place before the call to keep later tests from running in German.
        test::LanguageGuard restore(std::nullopt);
        s.setLanguage("de");
    }
    // New fakes and a new store object, so nothing but the file can carry the values over.
    SettingsFixture f;
    UserDefaults file(path);
    auto owned = f.makeOver(file);
    AppSettings& s = *owned;
    EXPECT_FALSE(s.showDock());
    EXPECT_FALSE(s.showMenuBar());
    EXPECT_TRUE(s.notchWidget());
    EXPECT_TRUE(s.bandInFullscreen());
    EXPECT_EQ(s.iconStyle(), MenuBarIconStyle::colorful);
    EXPECT_EQ(s.clickAction(), ClickAction::menu);
    EXPECT_EQ(s.menuValue(), SettingsRules::MenuValue::none);
    EXPECT_EQ(s.railTint(), RailTint::monochrome);
    EXPECT_EQ(s.markStyle(), MarkStyle::dot);
    EXPECT_EQ(s.appIcon(), AppIconStyle::thermal);
    EXPECT_EQ(s.panelPlacement(), PanelPlacement::icon);
    EXPECT_EQ(s.appearance(), Appearance::light);
    EXPECT_EQ(s.temperatureUnit(), TemperatureUnit::fahrenheit);
    EXPECT_EQ(s.updateCheck(), UpdateCheck::never);
    EXPECT_TRUE(s.restoreAtLogin());
    EXPECT_TRUE(s.remoteControl());
    EXPECT_TRUE(s.hasSeenWelcome());
    EXPECT_FALSE(s.safetyCutoff());
    EXPECT_EQ(s.rampSmoothing(), RampSmoothing::heavy);
    EXPECT_EQ(s.widgetSlots(), (std::vector<std::string>{"Max", "custom-id"}));
    EXPECT_EQ(s.historyCardOrder(), (std::vector<std::string>{"power", "gpu"}));
    EXPECT_EQ(s.language(), "de");
    // The choice is stored a second time under AppleLanguages, as a list that holds the one tag.
    EXPECT_EQ(file.stringList("AppleLanguages"), std::vector<std::string>{"de"});
}

// The menu value comes from the legacy keys unless stored, and chooses the default menu-bar items.
TEST(AppSettingsTest, MenuValueMigratesFromTheLegacyKeysWithoutTouchingThem) {
    // An absent optional leaves its key unset, which is not the same as false: with no keys the
    // result is temp, but with showTemperature false and nothing else it is none. When both legacy
    // keys are true, temperature goes before fan speed.
    struct Case {
        std::optional<bool> showTemperature;
        std::optional<bool> showFanSpeed;
        std::optional<std::string> stored;
        SettingsRules::MenuValue expected;
        std::set<NotchStat> stats;
    };
    using MV = SettingsRules::MenuValue;
    using enum NotchStat;
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, MV::temp, {icon, temperature}},
        {false, true, std::nullopt, MV::fan, {icon, fan0}},
        {false, std::nullopt, std::nullopt, MV::none, {icon}},
        {true, true, std::nullopt, MV::temp, {icon, temperature}},
        {false, false, "fan", MV::fan, {icon, fan0}},  // a stored value wins
        {false, true, "bogus", MV::fan, {icon, fan0}}, // an unknown text migrates
        {std::nullopt, true, "none", MV::none, {icon}},
    };
    for (const auto& c : cases) {
        SettingsFixture f;
        if (c.showTemperature) {
            f.defaults.setBool("norlo.showTemperature", *c.showTemperature);
        }
        if (c.showFanSpeed) {
            f.defaults.setBool("norlo.showFanSpeed", *c.showFanSpeed);
        }
        if (c.stored) {
            f.defaults.setString("norlo.menuValue", *c.stored);
        }
        auto s = f.make();
        EXPECT_EQ(s->menuValue(), c.expected) << (c.stored ? *c.stored : "-");
        EXPECT_EQ(s->menuBarStats(), c.stats);
        // Any assignment saves, and the save writes the derived menu value under its own key, so
        // the next start no longer depends on the legacy keys. Those keep what they had, including
        // being absent.
        s->setHasSeenWelcome(true);
        EXPECT_EQ(f.defaults.string("norlo.menuValue"), std::string(toString(c.expected)));
        EXPECT_EQ(f.defaults.boolValue("norlo.showTemperature"), c.showTemperature);
        EXPECT_EQ(f.defaults.boolValue("norlo.showFanSpeed"), c.showFanSpeed);
    }
}

TEST(AppSettingsTest, StoredTextsOutsideTheirChoicesFallBackToTheDefault) {
    SettingsFixture f;
    // Several of these texts are near misses, because matching is exact: "Colorful" is not
    // "colorful", and "menus" is not "menu".
    f.defaults.setString("norlo.iconStyle", "Colorful");
    f.defaults.setString("norlo.clickAction", "menus");
    f.defaults.setString("norlo.railTint", "mono");
    f.defaults.setString("norlo.markStyle", "star");
    f.defaults.setString("norlo.appIcon", "Aurora");
    f.defaults.setString("norlo.panelPlacement", "");
    f.defaults.setString("norlo.appearance", "auto");
    f.defaults.setString("norlo.temperatureUnit", "kelvin");
    f.defaults.setString("norlo.updateCheck", "hourly");
    f.defaults.setString("norlo.rampSmoothing", "Heavy");
    f.defaults.setString("norlo.showDock", "false"); // a text where a Boolean belongs
    // The number 0 is not read as false. The cutoff stays on, so an entry of the wrong type cannot
    // switch it off.
    f.defaults.setInteger("norlo.safetyCutoff", 0);
    // A single text is not taken as a list with one entry; the default slots are used.
    f.defaults.setString("norlo.widgetSlots", "Max");
    auto s = f.make();
    EXPECT_EQ(s->iconStyle(), MenuBarIconStyle::monochrome);
    EXPECT_EQ(s->clickAction(), ClickAction::panel);
    EXPECT_EQ(s->railTint(), RailTint::colorful);
    EXPECT_EQ(s->markStyle(), MarkStyle::blades);
    EXPECT_EQ(s->appIcon(), AppIconStyle::classic);
    EXPECT_EQ(s->panelPlacement(), PanelPlacement::notch);
    EXPECT_EQ(s->appearance(), Appearance::system);
    EXPECT_EQ(s->temperatureUnit(), TemperatureUnit::celsius);
    EXPECT_EQ(s->updateCheck(), UpdateCheck::weekly);
    EXPECT_EQ(s->rampSmoothing(), RampSmoothing::light);
    EXPECT_TRUE(s->showDock());
    EXPECT_TRUE(s->safetyCutoff());
    EXPECT_EQ(s->widgetSlots(), AppSettings::defaultWidgetSlots());
}

TEST(AppSettingsTest, TemperatureUnitFromLocaleThenStoredThenEnvironment) {
    // The sources are ranked, and a later one overrides: a locale outside the US, a stored
    // "fahrenheit" and a variable of "c" end at celsius. The variable may be a capitalised word or
    // a bare letter.
    struct Case {
        bool us;
        std::optional<std::string> stored;
        std::optional<std::string> env;
        TemperatureUnit expected;
    };
    using T = TemperatureUnit;
    const std::vector<Case> cases = {
        {false, std::nullopt, std::nullopt, T::celsius},
        {true, std::nullopt, std::nullopt, T::fahrenheit},
        {true, "celsius", std::nullopt, T::celsius},
        {false, "celsius", "Fahrenheit", T::fahrenheit},
        {false, "fahrenheit", "c", T::celsius},
        {true, std::nullopt, "kelvin", T::fahrenheit}, // another letter changes nothing
        {false, "fahrenheit", "", T::fahrenheit},
    };
    for (const auto& c : cases) {
        SettingsFixture f;
        f.usLocale = c.us;
        if (c.stored) {
            f.defaults.setString("norlo.temperatureUnit", *c.stored);
        }
        // Set only when the row has a text, so the other rows run with the variable unset.
        if (c.env) {
            f.env["NORLO_UNIT"] = *c.env;
        }
        auto s = f.make();
        EXPECT_EQ(s->temperatureUnit(), c.expected)
            << c.us << " " << c.stored.value_or("-") << " " << c.env.value_or("-");
        s->setUpdateCheck(UpdateCheck::daily); // the overriding value is written like any other
        // The unit in effect is what gets saved. In the row with a stored "celsius" and the
        // variable "Fahrenheit" the store then holds "fahrenheit", so the override outlasts the
        // variable.
        EXPECT_EQ(f.defaults.string("norlo.temperatureUnit"), std::string(toString(c.expected)));
    }
}

TEST(AppSettingsTest, UnshippedLanguageLoadsAsAbsentAndTheNextSaveRemovesIt) {
    SettingsFixture f;
    f.defaults.setString("norlo.language", "fr");
    auto s = f.make();
    EXPECT_EQ(s->language(), std::nullopt);
    // The value is true already, but an equal assignment saves too. As the language was loaded as
    // absent, this save drops the key that held "fr".
    s->setShowMenuBar(true);
    EXPECT_FALSE(f.defaults.contains("norlo.language"));

    SettingsFixture g;
    // The counterpart: a shipped tag is loaded as it stands.
    g.defaults.setString("norlo.language", "de");
    EXPECT_EQ(g.make()->language(), "de");
    EXPECT_EQ(AppSettings::shippedLanguages(), (std::vector<std::string>{"de", "en"}));
}

TEST(AppSettingsTest, WidgetSlotsKeepTheFirstFour) {
    SettingsFixture f;
    // Written straight to the store with six entries, so the cut while loading is tested apart
    // from the one in the setter.
    f.defaults.setStringList("norlo.widgetSlots", {"a", "b", "c", "d", "e", "f"});
    auto s = f.make();
    EXPECT_EQ(s->widgetSlots(), (std::vector<std::string>{"a", "b", "c", "d"}));

    int announced = 0;
    // Connected without a context object, the lambda runs directly inside the emitting call, so
    // the count is final when the setter returns.
    QObject::connect(s.get(), &AppSettings::widgetSlotsChanged, [&] { ++announced; });
    s->setWidgetSlots({"1", "2", "3", "4", "5"});
    EXPECT_EQ(s->widgetSlots(), (std::vector<std::string>{"1", "2", "3", "4"}));
    // The store holds the shortened list as well, not the five entries that were passed in.
    EXPECT_EQ(f.defaults.stringList("norlo.widgetSlots"), s->widgetSlots());
    EXPECT_EQ(announced, 2); // the assignment and the cut

    s->setWidgetSlots({}); // an empty list is kept as empty
    // A new object on the same store shows that the empty list was really stored; a missing key
    // would bring back the four default slots.
    EXPECT_EQ(f.make()->widgetSlots(), std::vector<std::string>{});
}

TEST(AppSettingsTest, EveryAssignmentAnnouncesAndSavesEvenWhenEqual) {
    SettingsFixture f;
    auto s = f.make();
    // own counts the signal of this one setting, general the signal that is not tied to a single
    // setting. Each must come once per assignment.
    int own = 0;
    int general = 0;
    QObject::connect(s.get(), &AppSettings::remoteControlChanged, [&] { ++own; });
    QObject::connect(s.get(), &AppSettings::changed, [&] { ++general; });
    s->setRemoteControl(false); // equal to the current value
    EXPECT_EQ(own, 1);
    EXPECT_EQ(general, 1);
    EXPECT_EQ(f.defaults.boolValue("norlo.remoteControl"), false);
    // The key is taken away behind the object's back. The object still holds true, and the next
    // save of another setting puts it back.
    f.defaults.remove("norlo.showDock");
    s->setRemoteControl(false);
    EXPECT_EQ(f.defaults.boolValue("norlo.showDock"), true); // the whole set is written again
}

TEST(AppSettingsTest, LanguageChangeRunsTheWholeChainInOrder) {
    test::LanguageGuard restore(std::nullopt);
    SettingsFixture f;
    auto s = f.make();
    // Each stage adds a word, so one comparison checks the order and also that no stage ran twice.
    std::vector<std::string> trace;
    QObject::connect(s.get(), &AppSettings::languageChanged, [&] { trace.push_back("language"); });
    QObject::connect(s.get(), &AppSettings::languageGenerationChanged, [&] {
        // By now the choice is saved, flushed and applied to string lookup.
        EXPECT_EQ(f.defaults.string("norlo.language"), s->language());
        // Only an explicit choice demands a certain bundle; when the system is followed, value_or
        // accepts whichever is active.
        EXPECT_EQ(Localization::bundle(), s->language().value_or(Localization::bundle()));
        trace.push_back("generation");
    });
    QObject::connect(&f.events, &AppEvents::norloLanguageChanged, [&] { trace.push_back("event"); });

    s->setLanguage("de");
    EXPECT_EQ(trace, (std::vector<std::string>{"language", "generation", "event"}));
    EXPECT_EQ(s->languageGeneration(), 1);
    EXPECT_EQ(f.defaults.stringList("AppleLanguages"), std::vector<std::string>{"de"});
    // The running process already looks up German texts; no restart is needed.
    EXPECT_EQ(L("Dark"), "Dunkel");

    // The same tag again: announced, nothing more.
    trace.clear();
    s->setLanguage("de");
    EXPECT_EQ(trace, std::vector<std::string>{"language"});
    // The generation counts real changes of language, so announcing an equal value leaves it at 1.
    EXPECT_EQ(s->languageGeneration(), 1);

    // Back to following the system removes both keys.
    trace.clear();
    s->setLanguage(std::nullopt);
    EXPECT_EQ(trace, (std::vector<std::string>{"language", "generation", "event"}));
    EXPECT_FALSE(f.defaults.contains("norlo.language"));
    EXPECT_FALSE(f.defaults.contains("AppleLanguages"));
    // Dropping the choice is a change like any other: 1 after German, 2 now.
    EXPECT_EQ(s->languageGeneration(), 2);
}

// Nothing else would put the language list on disk: the change is written by the store's writer thread
// without a flush from anyone.
TEST(AppSettingsTest, LanguageChangeReachesTheFileOnItsOwn) {
    test::LanguageGuard restore(std::nullopt);
    QTemporaryDir dir;
    std::string path = dir.filePath("defaults.json").toStdString();
    // Declared before the settings object that works on it, so the store is destroyed after its
    // user.
    UserDefaults file(path);
    SettingsFixture f;
    auto owned = f.makeOver(file);
    AppSettings& s = *owned;
    s.setLanguage("en");
    // Waits by asking for unsaved changes. A flush here would put the data on disk itself and
    // prove nothing about the writer thread.
    EXPECT_TRUE(test::waitUntil([&] { return !file.hasUnsavedChanges(); }));
    // A second UserDefaults on the same path reads the file anew, so the value comes from the disk
    // and not from the memory of the first store.
    EXPECT_EQ(UserDefaults(path).stringList("AppleLanguages"), std::vector<std::string>{"en"});
}

TEST(AppSettingsTest, HidingTheTaskbarEntryKeepsTheActiveWindowInFront) {
    SettingsFixture f;
    // The fake shell is told that an application exists, since the settings do not restyle one
    // that is missing; the headless case in the appearance test shows this.
    f.shell.application = true;
    f.shell.active = true;
    QObject window;
    f.shell.key = &window;
    auto s = f.make();
    s->setShowDock(false);
    EXPECT_EQ(f.shell.policy, ActivationPolicy::accessory);
    EXPECT_EQ(f.shell.activations, 1);
    // The window that was key when the setter ran is raised after the switch, once, together with
    // a single activation.
    EXPECT_EQ(f.shell.frontWindows, std::vector<QObject*>{&window});
    EXPECT_FALSE(f.shell.icon); // no icon while hidden
    // The flag is still up when the setter returns and is cleared later from the event loop. Code
    // that runs in between can therefore tell that a switch of policy is under way.
    EXPECT_TRUE(s->switchingActivationPolicy());
    EXPECT_TRUE(waitFor([&] { return !s->switchingActivationPolicy(); }));

    f.shell.active = false;
    s->setAppIcon(AppIconStyle::vortex); // replaced even while the taskbar entry is hidden
    EXPECT_EQ(f.shell.icon, AppIconStyle::vortex);
    s->setShowDock(true);
    EXPECT_EQ(f.shell.policy, ActivationPolicy::regular);
    EXPECT_EQ(f.shell.activations, 1); // not active: not re-activated
}

TEST(AppSettingsTest, AppearanceFollowsTheSettingUnlessForcedOrWithoutApplication) {
    SettingsFixture f;
    f.shell.application = true;
    auto s = f.make();
    s->setAppearance(Appearance::dark);
    EXPECT_EQ(f.shell.appearance, Appearance::dark);

    SettingsFixture forced;
    forced.shell.application = true;
    forced.env["NORLO_APPEARANCE"] = "";
    auto t = forced.make();
    t->setAppearance(Appearance::light);
    // The fake's appearance stays empty until one is applied, so false here means that the setter
    // never reached the shell.
    EXPECT_FALSE(forced.shell.appearance);
    EXPECT_EQ(forced.defaults.string("norlo.appearance"), "light"); // stored all the same

    // No application is set here, so the setter has nothing to restyle.
    SettingsFixture headless;
    auto u = headless.make();
    u->setAppearance(Appearance::light);
    EXPECT_FALSE(headless.shell.appearance);
    EXPECT_EQ(label(Appearance::system), L("System"));
}

TEST(AppSettingsTest, RefusedLoginItemIsMirroredBackWithoutASecondCall) {
    SettingsFixture f;
    f.fakeLoginItems.succeed = false;
    auto s = f.make();
    int announced = 0;
    QObject::connect(s.get(), &AppSettings::launchAtLoginChanged, [&] { ++announced; });
    s->setLaunchAtLogin(true);
    EXPECT_FALSE(s->launchAtLogin());
    // The service was asked once and refused. Going back to false is a correction and not a wish
    // of the user, so it must not lead to an unregister call.
    EXPECT_EQ(f.fakeLoginItems.registers, 1);
    EXPECT_EQ(f.fakeLoginItems.unregisters, 0);
    // One signal for the assignment of true, one for the value set back to false after the
    // refusal.
    EXPECT_EQ(announced, 2);
    // The flag is down again once the value has been mirrored back, and the attempt below shows
    // that later assignments still reach the service.
    EXPECT_FALSE(s->suspendRules());

    f.fakeLoginItems.succeed = true;
    s->setLaunchAtLogin(true);
    EXPECT_TRUE(s->launchAtLogin());
    EXPECT_TRUE(f.make()->launchAtLogin()); // read back from the service at construction
}

TEST(AppSettingsTest, EphemeralStoreHoldsFixedValuesAndNeverTouchesTheDatabase) {
    SettingsFixture f;
    // Store, locale, variable and login service are each set against a value expected below, so a
    // test fails if the ephemeral object consults one of them.
    f.defaults.setBool("norlo.showDock", false);
    f.defaults.setBool("norlo.hasSeenWelcome", false);
    f.usLocale = true;
    f.env["NORLO_UNIT"] = "f";
    f.fakeLoginItems.enabled = true;
    f.shell.application = true;
    // The argument asks for the ephemeral kind, which neither loads from the store nor saves to
    // it.
    auto s = f.make(true);
    EXPECT_TRUE(s->showDock());
    // A fixed value of its own: an ordinary object on an empty store starts with false here.
    EXPECT_TRUE(s->hasSeenWelcome());
    EXPECT_EQ(s->temperatureUnit(), TemperatureUnit::celsius);
    EXPECT_FALSE(s->launchAtLogin());
    EXPECT_EQ(s->menuValue(), SettingsRules::MenuValue::temp);
    EXPECT_EQ(s->menuBarStats(), (std::set<NotchStat>{NotchStat::icon, NotchStat::temperature}));
    EXPECT_EQ(s->notchAssignment(), AppSettings::defaultAssignment());
    s->setRemoteControl(true);
    s->setShowDock(false);
    s->setAppearance(Appearance::dark);
    s->setLaunchAtLogin(true);
    // Only the two keys put in at the start are there, so none of the four assignments was saved.
    EXPECT_EQ(f.defaults.keys(), (std::vector<std::string>{"norlo.hasSeenWelcome", "norlo.showDock"}));
    // An application is present, so it is the ephemeral kind alone that keeps the policy, the
    // appearance and the login service untouched.
    EXPECT_FALSE(f.shell.policy);
    EXPECT_FALSE(f.shell.appearance);
    EXPECT_EQ(f.fakeLoginItems.registers, 0);
}

TEST(AppSettingsTest, DamagedDefaultsFileLoadsWhatWasReadable) {
    QTemporaryDir dir;
    std::string path = dir.filePath("defaults.json").toStdString();
    {
        UserDefaults file(path);
        file.setBool("norlo.showDock", false);
        file.setString("norlo.appIcon", "milled");
        // The complete file has to be on disk before it is cut, and the rest of the test means
        // nothing without it, hence the assertion.
        ASSERT_TRUE(file.flush());
    }
    // Cut the file short in the middle of its last member.
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Four bytes off the end reach into norlo.showDock, the last member of the file. norlo.appIcon
    // stands before it and stays whole, which is why it can still be loaded.
    ASSERT_TRUE(f.resize(f.size() - 4));
    f.close();

    SettingsFixture fx;
    UserDefaults file(path);
    auto owned = fx.makeOver(file);
    AppSettings& s = *owned;
    EXPECT_EQ(s.appIcon(), AppIconStyle::milled);
    EXPECT_TRUE(s.showDock()); // the cut member falls back to its default
    // The damaged file is not simply dropped: the store reports a path where it was kept.
    EXPECT_TRUE(file.keptAsidePath());
}

} // namespace

namespace {

// Each call draws a new id, so two presets made with the same name are still different. Tests that
// compare must hold on to the object they stored.
CustomPreset preset(const std::string& name) {
    CustomPreset p;
    p.id = Uuid::random();
    p.name = name;
    p.base = FanPreset::cool;
    // One full rule makes the round trip cover the nested list, and gives the encoding test a
    // speed it can spoil.
    p.rules.push_back(PresetRule{"CPU core 1", RuleOp::above, 80, 4000, RuleJoin::and_});
    return p;
}

// The index goes into the text and into the last argument, so charts in a list can be told apart
// and their order checked.
CustomChart chart(int i) {
    return CustomChart(Uuid::random(), "Chart " + std::to_string(i), {"TC0P"}, ChartReading::max, i);
}

TEST(AppSettingsTest, CustomPresetsAndChartsRoundTripAsJsonData) {
    SettingsFixture f;
    auto s = f.make();
    std::vector<CustomPreset> presets = {preset("Quiet desk"), preset("Render")};
    std::vector<CustomChart> charts = {chart(0), chart(1)};
    s->setCustomPresets(presets);
    s->setCustomCharts(charts);
    // The list is stored as data that holds JSON text, so it is parsed before its members are
    // looked at.
    auto stored = f.defaults.data("norlo.customPresets");
    ASSERT_TRUE(stored);
    auto json = nlohmann::json::parse(*stored);
    ASSERT_TRUE(json.is_array());
    EXPECT_EQ(json[0]["name"], "Quiet desk");
    // The base is written by the name "Cool" with its capital, so that spelling is part of the
    // stored format.
    EXPECT_EQ(json[0]["base"], "Cool");
    auto reloaded = f.make();
    EXPECT_EQ(reloaded->customPresets(), presets);
    EXPECT_EQ(reloaded->customCharts(), charts);

    // A stored empty list is empty, not a default.
    s->setCustomPresets({});
    // The key stays and holds an empty array. Only a list that cannot be encoded removes it.
    EXPECT_EQ(f.defaults.data("norlo.customPresets"), "[]");
    EXPECT_TRUE(f.make()->customPresets().empty());
}

// One bad record must not cost the others, and an unrelated save must not write the shortened list over
// what the user has stored; assigning the list is what replaces it.
TEST(AppSettingsTest, UndecodableStoredRecordsAreKeptUntilTheListIsAssigned) {
    auto good = preset("Good").toJson();
    // Encoding a preset can fail, so the result is checked before it is used to build the stored
    // text.
    ASSERT_TRUE(good);
    // A valid record followed by one without an id: the first has to load although the second
    // cannot.
    const std::string mixed = "[" + good->dump() + R"(, {"name": "no id"}])";
    const std::string goodChart = CustomChart::toJsonArray({chart(3)})[0].dump();
    struct Case {
        const char* name;
        std::optional<std::string> presetsData;
        std::optional<std::string> chartsData;
        std::optional<nlohmann::json> presetsValue; // a value that is not data at all, under both keys
        size_t presetsLoaded;
        size_t chartsLoaded;
    };
    const std::vector<Case> cases = {
        {"one bad record", mixed, "[" + goodChart + R"(, {"id": 5}])", std::nullopt, 1, 1},
        {"not JSON", std::string("{[truncated"), std::string("\xff\xfe"), std::nullopt, 0, 0},
        {"not a list", std::string(R"({"a": 1})"), std::string("17"), std::nullopt, 0, 0},
        {"a text where data belongs", std::nullopt, std::nullopt, nlohmann::json("[]"), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f;
        if (c.presetsData) {
            f.defaults.setData("norlo.customPresets", *c.presetsData);
        }
        if (c.presetsValue) {
            f.defaults.setValue("norlo.customPresets", *c.presetsValue);
            f.defaults.setValue("norlo.customCharts", *c.presetsValue);
        }
        if (c.chartsData) {
            f.defaults.setData("norlo.customCharts", *c.chartsData);
        }
        // Taken as raw values before the settings object exists, so the later comparisons cover
        // exactly what was stored, whatever its type.
        auto storedPresets = f.defaults.value("norlo.customPresets");
        auto storedCharts = f.defaults.value("norlo.customCharts");
        auto s = f.make();
        EXPECT_EQ(s->customPresets().size(), c.presetsLoaded);
        EXPECT_EQ(s->customCharts().size(), c.chartsLoaded);

        s->setRemoteControl(true); // an unrelated save
        EXPECT_EQ(f.defaults.value("norlo.customPresets"), storedPresets);
        EXPECT_EQ(f.defaults.value("norlo.customCharts"), storedCharts);

        // Starts from what could be loaded. In the first row the list then has two presets, the
        // good one and the new one, and the record without an id is gone for good after the
        // assignment.
        auto kept = s->customPresets();
        kept.push_back(preset("New"));
        s->setCustomPresets(kept);
        auto written = CustomPreset::decodeListText(f.defaults.data("norlo.customPresets").value_or(""));
        // Complete means that each record in the new data could be decoded, so nothing of the
        // unreadable one was carried along.
        EXPECT_TRUE(written.complete());
        EXPECT_EQ(written.presets, kept);
        EXPECT_EQ(f.defaults.value("norlo.customCharts"), storedCharts); // the other list still untouched
    }
}

TEST(AppSettingsTest, CustomChartsKeepTheFirstSix) {
    // One more than the limit, the smallest list that has to be cut.
    std::vector<CustomChart> seven;
    for (int i = 0; i < 7; ++i) {
        seven.push_back(chart(i));
    }
    SettingsFixture f;
    // Stored directly and not through the setter, so the cut while loading is tested on its own.
    f.defaults.setData("norlo.customCharts", CustomChart::toJsonArray(seven).dump());
    auto s = f.make();
    EXPECT_EQ(s->customCharts(), clampedCharts(seven));

    int announced = 0;
    QObject::connect(s.get(), &AppSettings::customChartsChanged, [&] { ++announced; });
    s->setCustomCharts(seven);
    // The number is spelled out here because the other comparisons use clampedCharts and would
    // follow a changed limit.
    EXPECT_EQ(s->customCharts().size(), 6u);
    // First for the seven charts as assigned, then for the list cut to six, in the same way as the
    // widget slots.
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(CustomChart::decodeListText(*f.defaults.data("norlo.customCharts")).charts,
              clampedCharts(seven));
}

TEST(AppSettingsTest, PresetListThatCannotBeEncodedRemovesItsKey) {
    SettingsFixture f;
    auto s = f.make();
    s->setCustomPresets({preset("Fine")});
    // Makes sure that there is a key to remove; otherwise its absence at the end would show
    // nothing.
    ASSERT_TRUE(f.defaults.contains("norlo.customPresets"));
    auto broken = preset("Broken");
    // JSON has no number for NaN, so this one field keeps the whole list from being encoded.
    broken.rules[0].rpm = std::numeric_limits<double>::quiet_NaN();
    s->setCustomPresets({broken});
    // The earlier list with "Fine" must not stay behind, or the next start would bring back
    // presets that have since been replaced.
    EXPECT_FALSE(f.defaults.contains("norlo.customPresets"));
    EXPECT_EQ(s->customPresets().size(), 1u); // still held in memory
}

} // namespace

namespace {

using test::SettingsFixture;

TEST(AppSettingsTest, StoredMenuBarItemsWinEvenWhenEmpty) {
    using MV = SettingsRules::MenuValue;
    SettingsFixture f;
    // On its own this value would choose the icon and fan0, as the migration test shows, so the
    // empty result below comes from the stored list.
    f.defaults.setString("norlo.menuValue", "fan");
    f.defaults.setStringList("norlo.menuBarStats", {}); // a stored empty list shows nothing
    auto s = f.make();
    EXPECT_EQ(s->menuValue(), MV::fan);
    EXPECT_TRUE(s->menuBarStats().empty());

    SettingsFixture g;
    // "Rail" fails on its capital and "fan2" is no known item. Both are dropped, and the two valid
    // entries stay.
    g.defaults.setStringList("norlo.menuBarStats", {"rail", "Rail", "fan2", "fan1"});
    EXPECT_EQ(g.make()->menuBarStats(), (std::set<NotchStat>{NotchStat::rail, NotchStat::fan1}));
}

TEST(AppSettingsTest, MenuBarOrderKeepsKnownEntriesAndRepeats) {
    const std::vector<NotchStat> all(NotchStats::allCases.begin(), NotchStats::allCases.end());
    // Unknown entries are dropped one by one: fan1, bogus, fan1 leaves fan1 twice. If nothing is
    // left, as with x and y, the full order is used, just as when the key is missing.
    struct Case {
        std::optional<std::vector<std::string>> stored;
        std::vector<NotchStat> order;
    };
    const std::vector<Case> cases = {
        {std::nullopt, all},
        {std::vector<std::string>{}, all},
        {std::vector<std::string>{"fan1", "bogus", "fan1"}, {NotchStat::fan1, NotchStat::fan1}},
        {std::vector<std::string>{"x", "y"}, all},
        {std::vector<std::string>{"temperature", "icon"}, {NotchStat::temperature, NotchStat::icon}},
    };
    for (const auto& c : cases) {
        SettingsFixture f;
        if (c.stored) {
            f.defaults.setStringList("norlo.menuBarOrder", *c.stored);
        }
        EXPECT_EQ(f.make()->menuBarOrder(), c.order);
    }
}

TEST(AppSettingsTest, NotchAssignmentIsTakenEntryByEntryOrDefaulted) {
    using M = std::map<NotchStat, NotchSide>;
    const M defaults = AppSettings::defaultAssignment();
    EXPECT_EQ(defaults.size(), 4u);
    // As fan0 has no side by default, rows that expect fan0 alone show that a stored map replaces
    // the defaults and is not merged into them.
    EXPECT_FALSE(defaults.contains(NotchStat::fan0));
    // An unknown item or side costs only its own entry: "nose" is skipped while fan0 keeps its
    // side. When no entry is usable, as with the side "up", the defaults apply. A null text leaves
    // the key unset.
    struct Case {
        const char* stored;
        M expected;
    };
    const std::vector<Case> cases = {
        {nullptr, defaults},
        {R"({})", defaults},
        {R"({"icon": "up"})", defaults},
        {R"({"fan0": "left", "nose": "right"})", {{NotchStat::fan0, NotchSide::left}}},
        {R"({"fan0": "left", "rail": 5})", defaults}, // a value that is not text spoils the whole map
        {R"({"rail": "off", "fan1": "left"})",
         {{NotchStat::rail, NotchSide::off}, {NotchStat::fan1, NotchSide::left}}},
    };
    for (const auto& c : cases) {
        SettingsFixture f;
        if (c.stored) {
            // Stored as a parsed JSON value and not as a map of texts, so that a row can hold a
            // wrong type such as the number 5.
            f.defaults.setValue("norlo.notchAssignment", nlohmann::json::parse(c.stored));
        }
        EXPECT_EQ(f.make()->notchAssignment(), c.expected) << (c.stored ? c.stored : "-");
    }
}

TEST(AppSettingsTest, MenuBarAndNotchSettingsAreWrittenAsRawTexts) {
    SettingsFixture f;
    auto s = f.make();
    s->setMenuBarStats({NotchStat::fan1, NotchStat::icon});
    s->setMenuBarOrder({NotchStat::rail, NotchStat::rail});
    s->setNotchAssignment({{NotchStat::temperature, NotchSide::off}});
    // Assigned as fan1, icon but written as icon, fan1: the items are held in a std::set, so the
    // list follows the order of the enum and not that of the assignment.
    EXPECT_EQ(f.defaults.stringList("norlo.menuBarStats"), (std::vector<std::string>{"icon", "fan1"}));
    // The order is a plain list, so the repeated entry is written twice and not merged.
    EXPECT_EQ(f.defaults.stringList("norlo.menuBarOrder"), (std::vector<std::string>{"rail", "rail"}));
    EXPECT_EQ(f.defaults.stringMap("norlo.notchAssignment"),
              (std::map<std::string, std::string>{{"temperature", "off"}}));
    auto reloaded = f.make();
    EXPECT_EQ(reloaded->menuBarStats(), s->menuBarStats());
    EXPECT_EQ(reloaded->menuBarOrder(), s->menuBarOrder());
    EXPECT_EQ(reloaded->notchAssignment(), s->notchAssignment());
}

} // namespace

namespace {

// The shared store is made on its first use and kept for the process's life: this suite runs each case in
// a fresh process (tests/CMakeLists.txt), where nothing has made it yet.
TEST(AppSettingsSharedStoreTest, LivesInTheUsersConfigFolder) {
    QTemporaryDir config;
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    // Asked separately, because qgetenv gives an empty array both for an unset variable and for an
    // empty one. The answer decides at the end whether the variable is restored or removed.
    const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    // Has to come before the first call to shared, which settles the path for the rest of the
    // process.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    AppSettings& shared = AppSettings::shared();
    // Both calls must give the same address, as a second object would hold settings of its own.
    EXPECT_EQ(&shared, &AppSettings::shared());
    EXPECT_EQ(shared.defaults().path(), config.filePath("norlo/defaults.json").toStdString());
    shared.setUpdateCheck(UpdateCheck::daily);
    // The store writes in its own time, so the test waits before it reads the file through a
    // second UserDefaults and before the temporary folder is deleted.
    EXPECT_TRUE(test::waitUntil([&] { return !shared.defaults().hasUnsavedChanges(); }));
    EXPECT_EQ(UserDefaults(config.filePath("norlo/defaults.json").toStdString()).string("norlo.updateCheck"),
              "daily");
    if (had) {
        qputenv("XDG_CONFIG_HOME", before);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

} // namespace
