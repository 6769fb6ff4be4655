#pragma once
// A comma-decimal C locale for a test's life, when the machine has one: number texts that must not follow
// the C locale show it.

#include <clocale>
#include <string>

namespace norlo::test {

struct CommaLocale {
    std::string before = std::setlocale(LC_NUMERIC, nullptr);
    CommaLocale() { std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, before.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
};

} // namespace norlo::test
