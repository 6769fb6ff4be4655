#pragma once
// The interface language Localization::apply chose, read by every lookup. Shared by the localisation
// files only.

#include <mutex>
#include <optional>
#include <string>

namespace norlo {

struct ChosenLanguage {
    std::mutex lock;
    std::optional<std::string> bundle; // language with a table, or absent
    std::optional<std::string> locale; // locale id of the chosen tag, or absent

    static ChosenLanguage& shared();
};

} // namespace norlo
