#pragma once
// Sets an environment variable for a scope and puts back what was there (or its absence): the tests of a
// suite share one process, and one that changes the environment must not leave it changed for the next.

#include <cstdlib>
#include <optional>
#include <string>

namespace norlo::test {

class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            saved_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentGuard() {
        if (saved_) {
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

} // namespace norlo::test
