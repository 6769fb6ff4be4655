/*
 * Turns a notification name into the matching Qt signal on one process-wide object, so a poster
 * needs only the string and a receiver only the signal.
 */
#include "Norlo/AppCore/Platform/AppEvents.h"

namespace norlo {

AppEvents& AppEvents::shared() {
    static AppEvents* events = new AppEvents; // lives as long as the process, like the notification centre
    return *events;
}

bool AppEvents::post(std::string_view name) {
    if (name == showSettingsName) {
        emit norloShowSettings();
    } else if (name == helperInstalledName) {
        emit norloHelperInstalled();
    } else if (name == welcomeVisibilityChangedName) {
        emit norloWelcomeVisibilityChanged();
    } else if (name == languageChangedName) {
        emit norloLanguageChanged();
    } else if (name == showOnboardingName) {
        emit norloShowOnboarding();
    } else {
        return false;
    }
    // True means the name was known, even when no receiver is connected.
    return true;
}

} // namespace norlo
