#pragma once
// The items that can sit beside the notch or in the menu bar, which shoulder each goes on, and when the
// collapsed band and the animations show.

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace norlo {

enum class NotchStat { icon, rail, temperature, fan0, fan1 };
enum class NotchSide { left, right, off };

std::string_view toString(NotchStat stat);
std::optional<NotchStat> parseNotchStat(std::string_view raw);
std::string_view toString(NotchSide side);
std::optional<NotchSide> parseNotchSide(std::string_view raw);

struct NotchStats {
    static constexpr std::array<NotchStat, 5> allCases = {
        NotchStat::icon, NotchStat::rail, NotchStat::temperature, NotchStat::fan0, NotchStat::fan1};
};

struct NotchLayout {
    struct Shoulders {
        std::vector<NotchStat> left;
        std::vector<NotchStat> right;
        bool operator==(const Shoulders&) const = default;
    };

    // The items on each shoulder, always in the fixed case order; `off` and unassigned items are left out.
    static Shoulders ordered(const std::map<NotchStat, NotchSide>& sides);
};

struct BandPresence {
    // Whether the collapsed band stays while the panel is closed. Pass true when it is unknown whether the
    // menu bar is displayed.
    static bool showsCollapsedBand(bool menuBarDisplayed, bool keepWhenMenuBarHidden) {
        return menuBarDisplayed || keepWhenMenuBarHidden;
    }
};

struct MotionPresence {
    // Runs when wanted and the window has not been found off screen (absent while undetermined).
    static bool runs(bool wanted, std::optional<bool> windowOnScreen) {
        return wanted && windowOnScreen.value_or(true);
    }
};

} // namespace norlo
