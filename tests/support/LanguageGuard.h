#pragma once
// Restores the system language after a test that chose one.

#include "NorloCore/Localization.h"

namespace norlo::test {

struct LanguageGuard {
    explicit LanguageGuard(const std::optional<std::string>& tag) { Localization::apply(tag); }
    ~LanguageGuard() { Localization::apply(std::nullopt); }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;
};

} // namespace norlo::test
