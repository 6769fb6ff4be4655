/*
 * Builds the error text once, in the constructor, by visiting the kind, so that what() only has to
 * return a stored string.
 */
#include "NorloSMC/FanControlError.h"

namespace norlo {

FanControlError::FanControlError(Kind kind) : kind_(std::move(kind)), what_(message()) {}

std::string FanControlError::message() const {
    // Each alternative of Kind needs an overload here, or the visit does not compile.
    struct Visitor {
        std::string operator()(const SmcError& e) const { return e.message; }
        std::string operator()(const SmcRefused& e) const {
            return "the SMC refused " + e.key + " (result " + std::to_string(e.result) + ")";
        }
        std::string operator()(const PermissionDenied&) const { return "permission denied"; }
        std::string operator()(const Waking&) const { return "the fans are waking"; }
    };
    return std::visit(Visitor{}, kind_);
}

} // namespace norlo
