#pragma once
// The FanControlError a call throws, for comparing with the one expected; a call that throws nothing fails
// the test.

#include <functional>

#include <gtest/gtest.h>

#include "NorloSMC/FanControlError.h"

namespace norlo::test {

inline FanControlError failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const FanControlError& e) {
        return e;
    }
    ADD_FAILURE() << "nothing thrown";
    return FanControlError::smcError("");
}

} // namespace norlo::test
