#pragma once
// The application's one store of user preferences. Each setting is read from the user defaults at
// construction (under "norlo." keys), kept here, announced on every assignment and written back with the
// whole set. Some settings act on the platform when assigned (taskbar presence, icon, appearance, login
// item, interface language).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Platform/PlatformShell.h"
#include "Norlo/AppCore/Settings/IdentityStyles.h"
#include "Norlo/AppCore/Settings/LoginItemService.h"
#include "Norlo/AppCore/Settings/SettingsTypes.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "NorloCore/CustomChart.h"
#include "NorloCore/CustomPreset.h"
#include "NorloCore/NotchLayout.h"
#include "NorloCore/RampSmoothing.h"
#include "NorloCore/SettingsRules.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

// What the settings store reads of its surroundings; every member has a working default.
struct SettingsPlatform {
    // The process environment (NORLO_UNIT, NORLO_APPEARANCE).
    std::function<std::optional<std::string>(const char*)> environment;
    // Whether the current locale measures in the United States system.
    std::function<bool()> usesUSMeasurementSystem;
    // The login-item service; none: launch at login is off and cannot be turned on.
    LoginItemService* loginItems = nullptr;
    // The windowing layer; none: a HeadlessShell of the store's own.
    PlatformShell* shell = nullptr;
    // Where notifications go; none: AppEvents::shared().
    AppEvents* events = nullptr;
};

class AppSettings : public QObject {
    Q_OBJECT
public:
    using MenuBarIconStyle = norlo::MenuBarIconStyle;
    using ClickAction = norlo::ClickAction;
    using PanelPlacement = norlo::PanelPlacement;
    using RailTint = norlo::RailTint;
    using UpdateCheck = norlo::UpdateCheck;
    using Appearance = norlo::Appearance;

    using Platform = SettingsPlatform;

    // Builds a store over a defaults database. An ephemeral store holds fixed values for rendering and
    // never reads nor writes the database. Construction writes nothing.
    explicit AppSettings(UserDefaults& defaults, Platform platform = {}, bool ephemeral = false,
                         QObject* parent = nullptr);
    ~AppSettings() override;

    // The process-wide store over $XDG_CONFIG_HOME/norlo/defaults.json, built on first use.
    static AppSettings& shared();

    // The interface languages shipped: sorted, without "Base" and repeats; ["en"] when none.
    static std::vector<std::string> shippedLanguages();
    // "Silent", "Balanced", "Cool", "Max": the built-in presets' raw texts.
    static std::vector<std::string> defaultWidgetSlots();
    static constexpr std::size_t maxWidgetSlots = 4;
    // icon and rail on the left, temperature and the second fan on the right; the first fan has no entry.
    static std::map<NotchStat, NotchSide> defaultAssignment();

    // The windowing layer, filled in once the GUI exists; nullptr returns to the headless stand-in.
    void setPlatformShell(PlatformShell* shell);
    PlatformShell& platformShell() const { return *shell_; }
    UserDefaults& defaults() const { return defaults_; }
    bool isEphemeral() const { return ephemeral_; }
    bool suspendRules() const { return suspendRules_; }
    // True from the start of a taskbar-presence change until 0.4 s after it.
    bool switchingActivationPolicy() const { return switchingActivationPolicy_; }

    // --- settings ---
    bool showDock() const { return showDock_; }
    bool showMenuBar() const { return showMenuBar_; }
    bool notchWidget() const { return notchWidget_; }
    bool bandInFullscreen() const { return bandInFullscreen_; }
    MenuBarIconStyle iconStyle() const { return iconStyle_; }
    ClickAction clickAction() const { return clickAction_; }
    SettingsRules::MenuValue menuValue() const { return menuValue_; }
    const std::set<NotchStat>& menuBarStats() const { return menuBarStats_; }
    const std::vector<NotchStat>& menuBarOrder() const { return menuBarOrder_; }
    RailTint railTint() const { return railTint_; }
    MarkStyle markStyle() const { return markStyle_; }
    const std::optional<std::string>& language() const { return language_; }
    int languageGeneration() const { return languageGeneration_; }
    AppIconStyle appIcon() const { return appIcon_; }
    PanelPlacement panelPlacement() const { return panelPlacement_; }
    const std::map<NotchStat, NotchSide>& notchAssignment() const { return notchAssignment_; }
    Appearance appearance() const { return appearance_; }
    TemperatureUnit temperatureUnit() const { return temperatureUnit_; }
    UpdateCheck updateCheck() const { return updateCheck_; }
    bool restoreAtLogin() const { return restoreAtLogin_; }
    bool remoteControl() const { return remoteControl_; }
    bool hasSeenWelcome() const { return hasSeenWelcome_; }
    // The window's word that the desktop has no tray was read and put away.
    bool trayNoticeDismissed() const { return trayNoticeDismissed_; }
    bool safetyCutoff() const { return safetyCutoff_; }
    RampSmoothing rampSmoothing() const { return rampSmoothing_; }
    const std::vector<CustomPreset>& customPresets() const { return customPresets_; }
    // At most CustomChart::maxCharts.
    const std::vector<CustomChart>& customCharts() const { return customCharts_; }
    const std::vector<std::string>& widgetSlots() const { return widgetSlots_; }
    const std::vector<std::string>& historyCardOrder() const { return historyCardOrder_; }
    bool launchAtLogin() const { return launchAtLogin_; }

    PanelPlacement effectivePanelPlacement() const { return panelPlacement_; }
    AppIconStyle effectiveAppIcon() const { return appIcon_; }
    MarkStyle effectiveMarkStyle() const { return markStyle_; }

    void setShowDock(bool value);
    void setShowMenuBar(bool value);
    void setNotchWidget(bool value);
    void setBandInFullscreen(bool value);
    void setIconStyle(MenuBarIconStyle value);
    void setClickAction(ClickAction value);
    void setMenuValue(SettingsRules::MenuValue value);
    void setMenuBarStats(const std::set<NotchStat>& value);
    void setMenuBarOrder(const std::vector<NotchStat>& value);
    void setRailTint(RailTint value);
    void setMarkStyle(MarkStyle value);
    void setLanguage(const std::optional<std::string>& value);
    void setLanguageGeneration(int value);
    void setAppIcon(AppIconStyle value);
    void setPanelPlacement(PanelPlacement value);
    void setNotchAssignment(const std::map<NotchStat, NotchSide>& value);
    void setAppearance(Appearance value);
    void setTemperatureUnit(TemperatureUnit value);
    void setUpdateCheck(UpdateCheck value);
    void setRestoreAtLogin(bool value);
    void setRemoteControl(bool value);
    void setHasSeenWelcome(bool value);
    void setTrayNoticeDismissed(bool value);
    void setSafetyCutoff(bool value);
    void setRampSmoothing(RampSmoothing value);
    void setCustomPresets(const std::vector<CustomPreset>& value);
    void setCustomCharts(const std::vector<CustomChart>& value);
    void setWidgetSlots(const std::vector<std::string>& value);
    void setHistoryCardOrder(const std::vector<std::string>& value);
    void setLaunchAtLogin(bool value);

    // --- side effects ---
    // Shows or hides the application in the taskbar by showDock.
    void applyDockPolicy();
    // Applies appearance, unless NORLO_APPEARANCE forces one or no application object exists.
    void applyAppearance();
    // Registers or unregisters the login item; a refusal is mirrored back into launchAtLogin.
    void applyLaunchAtLogin();
    // The defaults file was changed by someone else: takes in what changed there, announces each setting
    // that changed with it and applies it to the platform as an assignment would.
    UserDefaults::Reload::Outcome takeOutsideChanges();
    // The second half of takeOutsideChanges(), on this object's thread, for a reload that was read
    // elsewhere (the file is read and parsed off the main thread).
    UserDefaults::Reload::Outcome applyOutsideChanges(const UserDefaults::Reload& reload);

signals:
    // Every assignment emits its own signal, then changed().
    void changed();
    void showDockChanged();
    void showMenuBarChanged();
    void notchWidgetChanged();
    void bandInFullscreenChanged();
    void iconStyleChanged();
    void clickActionChanged();
    void menuValueChanged();
    void menuBarStatsChanged();
    void menuBarOrderChanged();
    void railTintChanged();
    void markStyleChanged();
    void languageChanged();
    void languageGenerationChanged();
    void appIconChanged();
    void panelPlacementChanged();
    void notchAssignmentChanged();
    void appearanceChanged();
    void temperatureUnitChanged();
    void updateCheckChanged();
    void restoreAtLoginChanged();
    void remoteControlChanged();
    void hasSeenWelcomeChanged();
    void trayNoticeDismissedChanged();
    void safetyCutoffChanged();
    void rampSmoothingChanged();
    void customPresetsChanged();
    void customChartsChanged();
    void widgetSlotsChanged();
    void historyCardOrderChanged();
    void launchAtLoginChanged();
    void switchingActivationPolicyChanged();

private:
    void load();
    void save();
    std::optional<std::string> env(const char* name) const;
    void setSwitchingActivationPolicy(bool value);
    // Stores the value and announces it.
    template <typename T> void assign(T& field, T value, void (AppSettings::*signal)());

    UserDefaults& defaults_;
    Platform platform_;
    bool ephemeral_;
    std::unique_ptr<HeadlessShell> headless_;
    PlatformShell* shell_ = nullptr;
    AppEvents* events_ = nullptr;
    bool suspendRules_ = false;
    bool switchingActivationPolicy_ = false;

    bool showDock_ = true;
    bool showMenuBar_ = true;
    bool notchWidget_ = false;
    bool bandInFullscreen_ = false;
    MenuBarIconStyle iconStyle_ = MenuBarIconStyle::monochrome;
    ClickAction clickAction_ = ClickAction::panel;
    SettingsRules::MenuValue menuValue_ = SettingsRules::MenuValue::temp;
    std::set<NotchStat> menuBarStats_ = {NotchStat::icon, NotchStat::temperature};
    std::vector<NotchStat> menuBarOrder_{NotchStats::allCases.begin(), NotchStats::allCases.end()};
    RailTint railTint_ = RailTint::colorful;
    MarkStyle markStyle_ = MarkStyle::blades;
    std::optional<std::string> language_;
    int languageGeneration_ = 0;
    AppIconStyle appIcon_ = AppIconStyle::classic;
    PanelPlacement panelPlacement_ = PanelPlacement::notch;
    std::map<NotchStat, NotchSide> notchAssignment_ = defaultAssignment();
    Appearance appearance_ = Appearance::system;
    TemperatureUnit temperatureUnit_ = TemperatureUnit::celsius;
    UpdateCheck updateCheck_ = UpdateCheck::weekly;
    bool restoreAtLogin_ = false;
    bool remoteControl_ = false;
    bool hasSeenWelcome_ = false;
    bool trayNoticeDismissed_ = false;
    bool safetyCutoff_ = true;
    RampSmoothing rampSmoothing_ = RampSmoothings::defaultValue;
    std::vector<CustomPreset> customPresets_;
    std::vector<CustomChart> customCharts_;
    // Stored lists that did not read back whole stay untouched until the user assigns that list.
    bool keepStoredPresets_ = false;
    bool keepStoredCharts_ = false;
    std::vector<std::string> widgetSlots_;
    std::vector<std::string> historyCardOrder_;
    bool launchAtLogin_ = false;
};

} // namespace norlo
