#pragma once
// Process-wide notifications: one signal per notification name. Posting emits at once; receivers that
// must act after the poster has finished connect with Qt::QueuedConnection.

#include <string_view>

#include <QObject>

namespace norlo {

class AppEvents : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view showSettingsName = "norloShowSettings";
    static constexpr std::string_view helperInstalledName = "norloHelperInstalled";
    static constexpr std::string_view welcomeVisibilityChangedName = "norloWelcomeVisibilityChanged";
    static constexpr std::string_view languageChangedName = "norloLanguageChanged";
    static constexpr std::string_view showOnboardingName = "norloShowOnboarding";

    explicit AppEvents(QObject* parent = nullptr) : QObject(parent) {}

    // The process's one instance.
    static AppEvents& shared();

    // Emits the signal of a notification name; false (and nothing emitted) for an unknown name.
    bool post(std::string_view name);

signals:
    // Open the main window on the settings screen.
    void norloShowSettings();
    // The privileged helper was installed.
    void norloHelperInstalled();
    // The welcome screen was shown or closed.
    void norloWelcomeVisibilityChanged();
    // The interface language changed.
    void norloLanguageChanged();
    // Open the onboarding window.
    void norloShowOnboarding();
};

} // namespace norlo
