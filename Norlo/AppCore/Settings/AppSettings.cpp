/*
 * Keeps the application's settings in memory, backed by a UserDefaults store, and carries their
 * effects to the desktop shell, the login item and the localization. load() fills the fields, and
 * a setter goes through assign(), which stores and announces the value, before save() writes the
 * whole set back. Changes made to the file from outside come in through applyOutsideChanges(),
 * which loads again and announces only what differs. An ephemeral store neither loads nor saves
 * and leaves the platform alone. suspendRules_ lets a setter correct a field without setting off
 * its side effects again.
 */
#include "Norlo/AppCore/Settings/AppSettings.h"

#include <algorithm>
#include <cstdlib>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include "NorloCore/FanPreset.h"
#include "NorloCore/LanguageChoice.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

namespace key {
// These names are the stored format. Renaming one makes load() miss the user's value and fall back
// to the default.
constexpr const char* showDock = "norlo.showDock";
constexpr const char* showMenuBar = "norlo.showMenuBar";
constexpr const char* notchWidget = "norlo.notchWidget";
constexpr const char* bandInFullscreen = "norlo.bandInFullscreen";
constexpr const char* iconStyle = "norlo.iconStyle";
constexpr const char* clickAction = "norlo.clickAction";
constexpr const char* menuValue = "norlo.menuValue";
// This key and the next are read by load() to derive a missing menuValue; save() does not write
// them.
constexpr const char* showTemperature = "norlo.showTemperature";
constexpr const char* showFanSpeed = "norlo.showFanSpeed";
constexpr const char* menuBarStats = "norlo.menuBarStats";
constexpr const char* menuBarOrder = "norlo.menuBarOrder";
constexpr const char* notchAssignment = "norlo.notchAssignment";
constexpr const char* railTint = "norlo.railTint";
constexpr const char* markStyle = "norlo.markStyle";
constexpr const char* appIcon = "norlo.appIcon";
constexpr const char* language = "norlo.language";
constexpr const char* panelPlacement = "norlo.panelPlacement";
constexpr const char* appearance = "norlo.appearance";
constexpr const char* temperatureUnit = "norlo.temperatureUnit";
constexpr const char* updateCheck = "norlo.updateCheck";
constexpr const char* restoreAtLogin = "norlo.restoreAtLogin";
constexpr const char* remoteControl = "norlo.remoteControl";
constexpr const char* hasSeenWelcome = "norlo.hasSeenWelcome";
constexpr const char* trayNoticeDismissed = "norlo.trayNoticeDismissed";
constexpr const char* safetyCutoff = "norlo.safetyCutoff";
constexpr const char* rampSmoothing = "norlo.rampSmoothing";
constexpr const char* customPresets = "norlo.customPresets";
constexpr const char* customCharts = "norlo.customCharts";
constexpr const char* widgetSlots = "norlo.widgetSlots";
constexpr const char* historyCardOrder = "norlo.historyCardOrder";
// Written only by setLanguage(), next to the application's own language key; load() does not read
// it back.
constexpr const char* appleLanguages = "AppleLanguages";
} // namespace key

// How long the panel ignores losing focus after a taskbar-presence change.
constexpr int activationPolicySettleMs = 400;

// Qt can name the executable only once an application object exists. Before that, the process's
// own link under /proc is resolved instead.
std::string executablePath() {
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationFilePath().toStdString();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
}

// The JSON text of a list as stored data. Texts that are not UTF-8 are written with replacement characters
// rather than letting the encoder throw.
std::string jsonData(const nlohmann::json& list) {
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Keeps the order of the container it is given: the user's order for the menu bar list, the enum's
// sorted order for the set of shown stats.
std::vector<std::string> rawTexts(const auto& stats) {
    std::vector<std::string> out;
    for (NotchStat stat : stats) {
        out.emplace_back(toString(stat));
    }
    return out;
}

// Used by load() only when no list of stats is stored; the icon is part of the result in each
// case.
std::set<NotchStat> defaultMenuBarStats(SettingsRules::MenuValue menuValue) {
    switch (menuValue) {
    case SettingsRules::MenuValue::temp:
        return {NotchStat::icon, NotchStat::temperature};
    case SettingsRules::MenuValue::fan:
        return {NotchStat::icon, NotchStat::fan0};
    case SettingsRules::MenuValue::none:
        break;
    }
    return {NotchStat::icon};
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

// The missing platform hooks are filled in before load(), which calls both the environment and the
// measurement system. The order here therefore matters.
AppSettings::AppSettings(UserDefaults& defaults, Platform platform, bool ephemeral, QObject* parent)
    : QObject(parent), defaults_(defaults), platform_(std::move(platform)), ephemeral_(ephemeral) {
    if (!platform_.environment) {
        platform_.environment = [](const char* name) -> std::optional<std::string> {
            const char* v = std::getenv(name);
            return v ? std::optional<std::string>(v) : std::nullopt;
        };
    }
    if (!platform_.usesUSMeasurementSystem) {
        platform_.usesUSMeasurementSystem = [] {
            return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
        };
    }
    events_ = platform_.events ? platform_.events : &AppEvents::shared();
    setPlatformShell(platform_.shell);
    // Set here because an ephemeral store skips load() and would otherwise lack these defaults.
    widgetSlots_ = defaultWidgetSlots();
    if (ephemeral_) {
        hasSeenWelcome_ = true; // a rendering store never shows the welcome screen
    } else {
        load();
    }
}

AppSettings::~AppSettings() = default;

AppSettings& AppSettings::shared() {
    // Built once and kept until the process ends, together with what it reads.
    // Without a home there is nowhere to keep settings: they live in memory (the application itself
    // refuses to start then; the exporters still read their defaults).
    static UserDefaults* defaults = UserDefaults::standardPath().empty()
                                        ? new UserDefaults()
                                        : new UserDefaults(UserDefaults::standardPath());
    static XdgAutostart* autostart = new XdgAutostart(XdgAutostart::standardPath(), executablePath());
    // Relies on the two statics above being set up first: the lambda reads both the defaults and
    // the login item.
    static AppSettings* settings = [] {
        Platform platform;
        platform.loginItems = autostart;
        return new AppSettings(*defaults, platform);
    }();
    return *settings;
}

std::vector<std::string> AppSettings::shippedLanguages() {
    std::vector<std::string> tags;
    for (auto& tag : Localization::shippedLanguages()) {
        // "Base" is no language a user could choose, so it is left out.
        if (tag != "Base") {
            tags.push_back(tag);
        }
    }
    // unique() drops only neighbouring repeats, hence the sort before it. The result holds at
    // least "en".
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    if (tags.empty()) {
        tags.push_back("en");
    }
    return tags;
}

std::vector<std::string> AppSettings::defaultWidgetSlots() {
    return {"Silent", "Balanced", "Cool", "Max"};
}

std::map<NotchStat, NotchSide> AppSettings::defaultAssignment() {
    return {{NotchStat::icon, NotchSide::left},
            {NotchStat::rail, NotchSide::left},
            {NotchStat::temperature, NotchSide::right},
            {NotchStat::fan1, NotchSide::right}};
}

// Keeps shell_ non-null: without a shell, a headless one is made on first need and reused later. A
// shell passed in is not owned, so it has to stay alive until another one is set.
void AppSettings::setPlatformShell(PlatformShell* shell) {
    if (shell) {
        shell_ = shell;
        return;
    }
    if (!headless_) {
        headless_ = std::make_unique<HeadlessShell>();
    }
    shell_ = headless_.get();
}

std::optional<std::string> AppSettings::env(const char* name) const {
    return platform_.environment(name);
}

// Reads the settings without emitting a signal. It also runs again on a live object after outside
// changes, so each list has to be emptied or replaced before it is filled. Values that are absent
// or do not parse take their defaults.
void AppSettings::load() {
    const UserDefaults& d = defaults_;
    showDock_ = d.boolValue(key::showDock).value_or(true);
    showMenuBar_ = d.boolValue(key::showMenuBar).value_or(true);
    notchWidget_ = d.boolValue(key::notchWidget).value_or(false);
    bandInFullscreen_ = d.boolValue(key::bandInFullscreen).value_or(false);

    // Only the exact text "colorful" selects that style; an absent or unknown text gives
    // monochrome. The click action, rail tint and panel placement are read in the same way.
    iconStyle_ =
        d.string(key::iconStyle) == "colorful" ? MenuBarIconStyle::colorful : MenuBarIconStyle::monochrome;
    clickAction_ = d.string(key::clickAction) == "menu" ? ClickAction::menu : ClickAction::panel;

    auto storedMenuValue = d.string(key::menuValue);
    auto parsedMenuValue = storedMenuValue ? parseMenuValue(*storedMenuValue) : std::nullopt;
    // Without a readable menuValue, two separate switches decide, taken as temperature on and fan
    // speed off when absent. Once save() has written menuValue, that stored value wins.
    menuValue_ = parsedMenuValue.value_or(SettingsRules::migrateMenuValue(
        d.boolValue(key::showTemperature).value_or(true), d.boolValue(key::showFanSpeed).value_or(false)));

    menuBarOrder_.clear();
    for (const auto& raw : d.stringList(key::menuBarOrder).value_or(std::vector<std::string>{})) {
        if (auto stat = parseNotchStat(raw)) {
            menuBarOrder_.push_back(*stat); // repeats are kept
        }
    }
    // Covers a list that is absent, empty or made up of unknown names: the order then holds all
    // the stats.
    if (menuBarOrder_.empty()) {
        menuBarOrder_.assign(NotchStats::allCases.begin(), NotchStats::allCases.end());
    }

    railTint_ = d.string(key::railTint) == "monochrome" ? RailTint::monochrome : RailTint::colorful;
    markStyle_ = parseMarkStyle(d.string(key::markStyle).value_or("")).value_or(MarkStyle::blades);
    appIcon_ = parseAppIconStyle(d.string(key::appIcon).value_or("")).value_or(AppIconStyle::classic);

    language_ = LanguageChoice::resolve(d.string(key::language), shippedLanguages());

    panelPlacement_ = d.string(key::panelPlacement) == "icon" ? PanelPlacement::icon : PanelPlacement::notch;

    // Unlike the order above, a stored list that is empty stays empty, since showing no stats is a
    // choice. Without a stored list the stats follow menuValue_, which must have been read by now.
    if (auto stored = d.stringList(key::menuBarStats)) {
        menuBarStats_.clear();
        for (const auto& raw : *stored) {
            if (auto stat = parseNotchStat(raw)) {
                menuBarStats_.insert(*stat);
            }
        }
    } else {
        menuBarStats_ = defaultMenuBarStats(menuValue_);
    }

    notchAssignment_.clear();
    if (auto stored = d.stringMap(key::notchAssignment)) {
        for (const auto& [rawStat, rawSide] : *stored) {
            auto stat = parseNotchStat(rawStat);
            auto side = parseNotchSide(rawSide);
            // A pair counts only if both halves parse. If no pair is left, the default assignment
            // below takes over.
            if (stat && side) {
                notchAssignment_[*stat] = *side;
            }
        }
    }
    if (notchAssignment_.empty()) {
        notchAssignment_ = defaultAssignment();
    }

    appearance_ = parseAppearance(d.string(key::appearance).value_or("")).value_or(Appearance::system);

    // Three sources, the later one winning: the system's measurement system, the stored unit, then
    // NORLO_UNIT. Of the last only the first letter counts, in either case, so "F" and
    // "fahrenheit" both give Fahrenheit and "x" changes nothing.
    temperatureUnit_ =
        platform_.usesUSMeasurementSystem() ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
    if (auto stored = parseTemperatureUnit(d.string(key::temperatureUnit).value_or(""))) {
        temperatureUnit_ = *stored;
    }
    if (auto unit = env("NORLO_UNIT"); unit && !unit->empty()) {
        char first = lowerAscii(unit->front());
        if (first == 'f') {
            temperatureUnit_ = TemperatureUnit::fahrenheit;
        } else if (first == 'c') {
            temperatureUnit_ = TemperatureUnit::celsius;
        }
    }

    updateCheck_ = parseUpdateCheck(d.string(key::updateCheck).value_or("")).value_or(UpdateCheck::weekly);
    restoreAtLogin_ = d.boolValue(key::restoreAtLogin).value_or(false);
    remoteControl_ = d.boolValue(key::remoteControl).value_or(false);
    hasSeenWelcome_ = d.boolValue(key::hasSeenWelcome).value_or(false);
    trayNoticeDismissed_ = d.boolValue(key::trayNoticeDismissed).value_or(false);
    safetyCutoff_ = d.boolValue(key::safetyCutoff).value_or(true);
    rampSmoothing_ =
        parseRampSmoothing(d.string(key::rampSmoothing).value_or("")).value_or(RampSmoothings::defaultValue);

    // Record by record: a bad record costs only itself, and a list that did not read back whole is left
    // as stored until the user changes it.
    if (auto data = d.data(key::customPresets)) {
        auto decoded = CustomPreset::decodeListText(*data);
        customPresets_ = std::move(decoded.presets);
        // Tells save() to leave this key alone; otherwise changing an unrelated setting would
        // overwrite records that could not be read here.
        keepStoredPresets_ = !decoded.complete();
    } else {
        // No data came back: if the key exists all the same, it holds something else, which save()
        // must not replace either.
        keepStoredPresets_ = d.contains(key::customPresets);
    }
    if (auto data = d.data(key::customCharts)) {
        auto decoded = CustomChart::decodeListText(*data);
        customCharts_ = clampedCharts(decoded.charts);
        keepStoredCharts_ = !decoded.complete();
    } else {
        keepStoredCharts_ = d.contains(key::customCharts);
    }

    widgetSlots_ = d.stringList(key::widgetSlots).value_or(defaultWidgetSlots());
    // A list that is too long loses its tail; setWidgetSlots() keeps to the same limit.
    if (widgetSlots_.size() > maxWidgetSlots) {
        widgetSlots_.resize(maxWidgetSlots);
    }
    historyCardOrder_ = d.stringList(key::historyCardOrder).value_or(std::vector<std::string>{});

    // Asked of the login item itself, not read from the store, and save() writes no key for it.
    // Without a login item service it is false.
    launchAtLogin_ = platform_.loginItems && platform_.loginItems->isEnabled();
}

// Writes the full set of fields whichever one changed, so a setter need not know its key. A new
// setting needs a line both here and in load().
void AppSettings::save() {
    if (ephemeral_) {
        return;
    }
    UserDefaults& d = defaults_;
    d.setBool(key::showDock, showDock_);
    d.setBool(key::showMenuBar, showMenuBar_);
    d.setBool(key::notchWidget, notchWidget_);
    d.setBool(key::bandInFullscreen, bandInFullscreen_);
    d.setString(key::iconStyle, toString(iconStyle_));
    d.setString(key::clickAction, toString(clickAction_));
    d.setString(key::menuValue, toString(menuValue_));
    d.setStringList(key::menuBarStats, rawTexts(menuBarStats_));
    d.setStringList(key::menuBarOrder, rawTexts(menuBarOrder_));
    d.setString(key::railTint, toString(railTint_));
    d.setString(key::markStyle, toString(markStyle_));
    d.setString(key::appIcon, toString(appIcon_));
    // No chosen language is stored as a missing key, which load() passes on to LanguageChoice as
    // no choice.
    if (language_) {
        d.setString(key::language, *language_);
    } else {
        d.remove(key::language);
    }
    d.setString(key::panelPlacement, toString(panelPlacement_));
    std::map<std::string, std::string> assignment;
    for (const auto& [stat, side] : notchAssignment_) {
        assignment.emplace(toString(stat), toString(side));
    }
    d.setStringMap(key::notchAssignment, assignment);
    d.setString(key::appearance, toString(appearance_));
    d.setString(key::temperatureUnit, toString(temperatureUnit_));
    d.setString(key::updateCheck, toString(updateCheck_));
    d.setBool(key::restoreAtLogin, restoreAtLogin_);
    d.setBool(key::remoteControl, remoteControl_);
    d.setBool(key::hasSeenWelcome, hasSeenWelcome_);
    d.setBool(key::trayNoticeDismissed, trayNoticeDismissed_);
    d.setBool(key::safetyCutoff, safetyCutoff_);
    d.setString(key::rampSmoothing, toString(rampSmoothing_));
    if (!keepStoredPresets_) {
        // If encodeList() gives nothing, the key is removed, so that an earlier list does not come
        // back at the next load.
        if (auto list = CustomPreset::encodeList(customPresets_)) {
            d.setData(key::customPresets, jsonData(*list));
        } else {
            d.remove(key::customPresets);
        }
    }
    if (!keepStoredCharts_) {
        d.setData(key::customCharts, jsonData(CustomChart::toJsonArray(customCharts_)));
    }
    d.setStringList(key::widgetSlots, widgetSlots_);
    d.setStringList(key::historyCardOrder, historyCardOrder_);
    // Written on the store's writer thread: a burst of changes costs one write, and never the caller's time.
    d.scheduleFlush();
}

namespace {

// Emits signal when a reloaded field differs from its value before; true when it did.
template <typename T>
bool announceIfChanged(AppSettings* settings, const T& before, const T& after,
                       void (AppSettings::*signal)()) {
    if (before == after) {
        return false;
    }
    emit(settings->*signal)();
    return true;
}

} // namespace

// Rereads the store and applies what came in. An ephemeral store reports a plain read without
// touching the file.
UserDefaults::Reload::Outcome AppSettings::takeOutsideChanges() {
    if (ephemeral_) {
        return UserDefaults::Reload::Outcome::read;
    }
    return applyOutsideChanges(defaults_.reloadOutsideChanges());
}

UserDefaults::Reload::Outcome AppSettings::applyOutsideChanges(const UserDefaults::Reload& reload) {
    if (ephemeral_) {
        return UserDefaults::Reload::Outcome::read;
    }
    // Nothing changed in the store, so the fields stay as they are and no signal goes out.
    if (reload.changed.empty()) {
        return reload.outcome;
    }
    // load() overwrites the fields in place, so their old values are copied first to compare
    // against. A new setting needs a copy here and an announcement below, or an outside change to
    // it goes unnoticed by listeners.
    const auto showDock = showDock_;
    const auto showMenuBar = showMenuBar_;
    const auto notchWidget = notchWidget_;
    const auto bandInFullscreen = bandInFullscreen_;
    const auto iconStyle = iconStyle_;
    const auto clickAction = clickAction_;
    const auto menuValue = menuValue_;
    const auto menuBarStats = menuBarStats_;
    const auto menuBarOrder = menuBarOrder_;
    const auto railTint = railTint_;
    const auto markStyle = markStyle_;
    const auto language = language_;
    const auto appIcon = appIcon_;
    const auto panelPlacement = panelPlacement_;
    const auto notchAssignment = notchAssignment_;
    const auto appearance = appearance_;
    const auto temperatureUnit = temperatureUnit_;
    const auto updateCheck = updateCheck_;
    const auto restoreAtLogin = restoreAtLogin_;
    const auto remoteControl = remoteControl_;
    const auto hasSeenWelcome = hasSeenWelcome_;
    const auto trayNoticeDismissed = trayNoticeDismissed_;
    const auto safetyCutoff = safetyCutoff_;
    const auto rampSmoothing = rampSmoothing_;
    const auto customPresets = customPresets_;
    const auto customCharts = customCharts_;
    const auto widgetSlots = widgetSlots_;
    const auto historyCardOrder = historyCardOrder_;
    const auto launchAtLogin = launchAtLogin_;
    load();

    // The signals start only after load() has finished, so a listener that reads other settings
    // finds the new values. The "|=" form matters: it runs each comparison, where "||" would skip
    // the rest after the first change.
    bool any = false;
    any |= announceIfChanged(this, showDock, showDock_, &AppSettings::showDockChanged);
    any |= announceIfChanged(this, showMenuBar, showMenuBar_, &AppSettings::showMenuBarChanged);
    any |= announceIfChanged(this, notchWidget, notchWidget_, &AppSettings::notchWidgetChanged);
    any |=
        announceIfChanged(this, bandInFullscreen, bandInFullscreen_, &AppSettings::bandInFullscreenChanged);
    any |= announceIfChanged(this, iconStyle, iconStyle_, &AppSettings::iconStyleChanged);
    any |= announceIfChanged(this, clickAction, clickAction_, &AppSettings::clickActionChanged);
    any |= announceIfChanged(this, menuValue, menuValue_, &AppSettings::menuValueChanged);
    any |= announceIfChanged(this, menuBarStats, menuBarStats_, &AppSettings::menuBarStatsChanged);
    any |= announceIfChanged(this, menuBarOrder, menuBarOrder_, &AppSettings::menuBarOrderChanged);
    any |= announceIfChanged(this, railTint, railTint_, &AppSettings::railTintChanged);
    any |= announceIfChanged(this, markStyle, markStyle_, &AppSettings::markStyleChanged);
    // Kept apart from the running total, because language, icon and appearance also have platform
    // work to do further down.
    bool languageChanged = announceIfChanged(this, language, language_, &AppSettings::languageChanged);
    any |= languageChanged;
    bool iconChanged = announceIfChanged(this, appIcon, appIcon_, &AppSettings::appIconChanged);
    any |= iconChanged;
    any |= announceIfChanged(this, panelPlacement, panelPlacement_, &AppSettings::panelPlacementChanged);
    any |= announceIfChanged(this, notchAssignment, notchAssignment_, &AppSettings::notchAssignmentChanged);
    bool appearanceChanged =
        announceIfChanged(this, appearance, appearance_, &AppSettings::appearanceChanged);
    any |= appearanceChanged;
    any |= announceIfChanged(this, temperatureUnit, temperatureUnit_, &AppSettings::temperatureUnitChanged);
    any |= announceIfChanged(this, updateCheck, updateCheck_, &AppSettings::updateCheckChanged);
    any |= announceIfChanged(this, restoreAtLogin, restoreAtLogin_, &AppSettings::restoreAtLoginChanged);
    any |= announceIfChanged(this, remoteControl, remoteControl_, &AppSettings::remoteControlChanged);
    any |= announceIfChanged(this, hasSeenWelcome, hasSeenWelcome_, &AppSettings::hasSeenWelcomeChanged);
    any |= announceIfChanged(this, trayNoticeDismissed, trayNoticeDismissed_,
                             &AppSettings::trayNoticeDismissedChanged);
    any |= announceIfChanged(this, safetyCutoff, safetyCutoff_, &AppSettings::safetyCutoffChanged);
    any |= announceIfChanged(this, rampSmoothing, rampSmoothing_, &AppSettings::rampSmoothingChanged);
    any |= announceIfChanged(this, customPresets, customPresets_, &AppSettings::customPresetsChanged);
    any |= announceIfChanged(this, customCharts, customCharts_, &AppSettings::customChartsChanged);
    any |= announceIfChanged(this, widgetSlots, widgetSlots_, &AppSettings::widgetSlotsChanged);
    any |=
        announceIfChanged(this, historyCardOrder, historyCardOrder_, &AppSettings::historyCardOrderChanged);
    any |= announceIfChanged(this, launchAtLogin, launchAtLogin_, &AppSettings::launchAtLoginChanged);
    if (!any) {
        return reload.outcome;
    }
    // Sent once for the whole reload, however many fields differ, while assign() sends it with
    // each assignment.
    emit changed();
    // What an assignment would have done to the platform; the file itself is not written back.
    if (showDock != showDock_) {
        applyDockPolicy();
    }
    if (appearanceChanged) {
        applyAppearance();
    }
    if (iconChanged && shell_->hasApplication()) {
        shell_->setApplicationIcon(effectiveAppIcon());
    }
    if (languageChanged) {
        // The localization is switched before the generation rises and the event is posted, so
        // listeners to those two look up texts in the new language. languageChanged went out
        // earlier, when the old one still applied.
        Localization::apply(language_);
        setLanguageGeneration(languageGeneration_ + 1);
        events_->post(AppEvents::languageChangedName);
    }
    return reload.outcome;
}

// Stores first and then signals, so a listener reads the new value. There is no test for equality:
// setting the same value again signals again. The value is taken by copy, which lets a caller pass
// the field itself. Saving is left to the setter and happens after the listeners have run.
template <typename T> void AppSettings::assign(T& field, T value, void (AppSettings::*signal)()) {
    field = std::move(value);
    emit(this->*signal)();
    emit changed();
}

void AppSettings::setShowDock(bool value) {
    assign(showDock_, value, &AppSettings::showDockChanged);
    // While suspendRules_ is set, the field and its signals change but nothing is saved or applied
    // to the platform.
    if (!suspendRules_) {
        save();
        applyDockPolicy();
    }
}

void AppSettings::setShowMenuBar(bool value) {
    assign(showMenuBar_, value, &AppSettings::showMenuBarChanged);
    if (!suspendRules_) {
        save();
    }
}

void AppSettings::setNotchWidget(bool value) {
    assign(notchWidget_, value, &AppSettings::notchWidgetChanged);
    if (!suspendRules_) {
        save();
    }
}

void AppSettings::setBandInFullscreen(bool value) {
    assign(bandInFullscreen_, value, &AppSettings::bandInFullscreenChanged);
    save();
}

void AppSettings::setIconStyle(MenuBarIconStyle value) {
    assign(iconStyle_, value, &AppSettings::iconStyleChanged);
    save();
}

void AppSettings::setClickAction(ClickAction value) {
    assign(clickAction_, value, &AppSettings::clickActionChanged);
    save();
}

void AppSettings::setMenuValue(SettingsRules::MenuValue value) {
    assign(menuValue_, value, &AppSettings::menuValueChanged);
    save();
}

void AppSettings::setMenuBarStats(const std::set<NotchStat>& value) {
    assign(menuBarStats_, value, &AppSettings::menuBarStatsChanged);
    save();
}

void AppSettings::setMenuBarOrder(const std::vector<NotchStat>& value) {
    assign(menuBarOrder_, value, &AppSettings::menuBarOrderChanged);
    save();
}

void AppSettings::setRailTint(RailTint value) {
    assign(railTint_, value, &AppSettings::railTintChanged);
    save();
}

void AppSettings::setMarkStyle(MarkStyle value) {
    assign(markStyle_, value, &AppSettings::markStyleChanged);
    save();
}

void AppSettings::setLanguage(const std::optional<std::string>& value) {
    // Compared before assign(), which overwrites the old language. The signals go out even for an
    // unchanged language; the saving, the reloading of texts and the event are kept for a real
    // change.
    bool differs = value != language_;
    assign(language_, value, &AppSettings::languageChanged);
    if (suspendRules_ || !differs) {
        return;
    }
    save();
    if (language_) {
        // A list because that is the form of this key; it holds the one chosen language.
        defaults_.setStringList(key::appleLanguages, {*language_});
    } else {
        defaults_.remove(key::appleLanguages);
    }
    // The key above was set after save() had scheduled its write, so another one is asked for.
    defaults_.scheduleFlush();
    Localization::apply(language_);
    setLanguageGeneration(languageGeneration_ + 1);
    events_->post(AppEvents::languageChangedName);
}

// A counter that rises with each language switch, so that listeners can redo their texts. It lives
// in memory only: neither load() nor save() touches it.
void AppSettings::setLanguageGeneration(int value) {
    assign(languageGeneration_, value, &AppSettings::languageGenerationChanged);
}

void AppSettings::setAppIcon(AppIconStyle value) {
    assign(appIcon_, value, &AppSettings::appIconChanged);
    save();
    // save() tests ephemeral_ by itself, but the call to the shell needs its own test.
    if (!ephemeral_ && shell_->hasApplication()) {
        shell_->setApplicationIcon(effectiveAppIcon());
    }
}

void AppSettings::setPanelPlacement(PanelPlacement value) {
    assign(panelPlacement_, value, &AppSettings::panelPlacementChanged);
    save();
}

void AppSettings::setNotchAssignment(const std::map<NotchStat, NotchSide>& value) {
    assign(notchAssignment_, value, &AppSettings::notchAssignmentChanged);
    save();
}

void AppSettings::setAppearance(Appearance value) {
    assign(appearance_, value, &AppSettings::appearanceChanged);
    if (!suspendRules_) {
        // Saved and then shown; applyAppearance() may still decline, for instance when
        // NORLO_APPEARANCE is set.
        save();
        applyAppearance();
    }
}

void AppSettings::setTemperatureUnit(TemperatureUnit value) {
    assign(temperatureUnit_, value, &AppSettings::temperatureUnitChanged);
    save();
}

void AppSettings::setUpdateCheck(UpdateCheck value) {
    assign(updateCheck_, value, &AppSettings::updateCheckChanged);
    save();
}

void AppSettings::setRestoreAtLogin(bool value) {
    assign(restoreAtLogin_, value, &AppSettings::restoreAtLoginChanged);
    save();
}

void AppSettings::setRemoteControl(bool value) {
    assign(remoteControl_, value, &AppSettings::remoteControlChanged);
    save();
}

void AppSettings::setHasSeenWelcome(bool value) {
    assign(hasSeenWelcome_, value, &AppSettings::hasSeenWelcomeChanged);
    save();
}

void AppSettings::setTrayNoticeDismissed(bool value) {
    assign(trayNoticeDismissed_, value, &AppSettings::trayNoticeDismissedChanged);
    save();
}

void AppSettings::setSafetyCutoff(bool value) {
    assign(safetyCutoff_, value, &AppSettings::safetyCutoffChanged);
    save();
}

void AppSettings::setRampSmoothing(RampSmoothing value) {
    assign(rampSmoothing_, value, &AppSettings::rampSmoothingChanged);
    save();
}

void AppSettings::setCustomPresets(const std::vector<CustomPreset>& value) {
    assign(customPresets_, value, &AppSettings::customPresetsChanged);
    // The user has now changed the list, so it may replace stored records that did not read back
    // whole. The flag has to be cleared before save(), which would otherwise skip the key.
    keepStoredPresets_ = false;
    save();
}

void AppSettings::setCustomCharts(const std::vector<CustomChart>& value) {
    assign(customCharts_, value, &AppSettings::customChartsChanged);
    keepStoredCharts_ = false;
    // A list over the limit is set once more, cut to size, and only that second call saves.
    // Listeners hear of both lists, the long one first. The second call ends the recursion as long
    // as clampedCharts() respects maxCharts.
    if (customCharts_.size() > CustomChart::maxCharts) {
        setCustomCharts(clampedCharts(value));
        return;
    }
    save();
}

void AppSettings::setWidgetSlots(const std::vector<std::string>& value) {
    assign(widgetSlots_, value, &AppSettings::widgetSlotsChanged);
    // Same pattern as the charts: the long list is announced, then its first maxWidgetSlots
    // entries are set and saved. The second call has exactly that many, so it goes no deeper.
    if (widgetSlots_.size() > maxWidgetSlots) {
        setWidgetSlots(std::vector<std::string>(value.begin(), value.begin() + maxWidgetSlots));
        return;
    }
    save();
}

void AppSettings::setHistoryCardOrder(const std::vector<std::string>& value) {
    assign(historyCardOrder_, value, &AppSettings::historyCardOrderChanged);
    save();
}

void AppSettings::setLaunchAtLogin(bool value) {
    assign(launchAtLogin_, value, &AppSettings::launchAtLoginChanged);
    if (!suspendRules_) {
        // Runs before save() and may set the field back when the login item could not be changed.
        applyLaunchAtLogin();
        save();
    }
}

// A passing state, not a setting: it is not saved and does not emit changed().
void AppSettings::setSwitchingActivationPolicy(bool value) {
    switchingActivationPolicy_ = value;
    emit switchingActivationPolicyChanged();
}

// Shows or hides the application in the taskbar and then puts the focus back where it was.
void AppSettings::applyDockPolicy() {
    if (ephemeral_) {
        return;
    }
    // Activity and key window are noted before the policy changes, since the change may take the
    // focus away. The QPointer turns null if the window is destroyed in between.
    bool wasActive = shell_->isActive();
    QPointer<QObject> key = shell_->keyWindow();
    // Raised before the policy call, so that the panel already ignores a loss of focus caused by
    // it.
    setSwitchingActivationPolicy(true);
    shell_->setActivationPolicy(showDock_ ? ActivationPolicy::regular : ActivationPolicy::accessory);
    if (showDock_ && shell_->hasApplication()) {
        shell_->setApplicationIcon(effectiveAppIcon());
    }
    // An application that was in the background stays there; only one that was active is brought
    // forward again.
    if (wasActive) {
        shell_->activateIgnoringOtherApps();
        if (key) {
            shell_->makeKeyAndOrderFront(key);
        }
    }
    // Bound to this object: the reset does nothing once the store is gone.
    QTimer::singleShot(activationPolicySettleMs, this, [this] { setSwitchingActivationPolicy(false); });
}

void AppSettings::applyAppearance() {
    // NORLO_APPEARANCE overrides the setting by being set at all; its value is not looked at here.
    if (ephemeral_ || env("NORLO_APPEARANCE") || !shell_->hasApplication()) {
        return;
    }
    shell_->setAppearance(appearance_);
}

// Brings the login item into line with launchAtLogin_ and, when that fails, the field into line
// with the login item. For example, switching on where registerItem() fails and the item is not
// enabled sets the field back to false, so the switch does not claim something untrue.
void AppSettings::applyLaunchAtLogin() {
    if (ephemeral_) {
        return;
    }
    LoginItemService* items = platform_.loginItems;
    // No login item service counts as a failure, and below as not registered, so switching on is
    // undone.
    bool ok = items && (launchAtLogin_ ? items->registerItem() : items->unregisterItem());
    if (ok) {
        return;
    }
    bool registered = items && items->isEnabled();
    // The call failed, yet the item is already in the wanted state, for instance when removing one
    // that was not there. There is nothing to correct.
    if (launchAtLogin_ == registered) {
        return;
    }
    // Without this flag, setLaunchAtLogin() would call this method again for the corrected value.
    // With it, only the field changes and its signals go out.
    suspendRules_ = true;
    setLaunchAtLogin(registered);
    suspendRules_ = false;
}

} // namespace norlo
