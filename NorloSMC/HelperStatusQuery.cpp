/*
 * Gathers the facts a helper's status rests on and leaves the verdict to evaluateHelperStatus.
 * Each fact is optional: a question that is not set or gets no answer is passed on as empty.
 */
#include "NorloSMC/HelperStatusQuery.h"

#include <limits>

#include "NorloSMC/HelperInstall.h"

namespace norlo {

HelperStatus
HelperStatusQuery::status(const HelperLayout& layout, const std::optional<std::string>& appBinary,
                          const HelperQuestions& questions,
                          const std::function<std::optional<std::string>(const std::string&)>& fingerprint) {
    if (!HelperInstall::isInstalled(layout)) {
        return HelperStatus::notInstalled;
    }
    // Stands for both an unset question and one without an answer, so version stays empty in
    // either case.
    const int64_t noAnswer = std::numeric_limits<int64_t>::min();
    int64_t handshake = noAnswer;
    if (questions.handshake) {
        handshake = questions.handshake().value_or(noAnswer);
    }
    std::optional<std::string> build;
    if (questions.reportedBuild) {
        build = questions.reportedBuild();
    }
    std::optional<std::string> appBuild;
    if (appBinary && fingerprint) {
        appBuild = fingerprint(*appBinary);
    }
    std::optional<int> version;
    if (handshake != noAnswer) {
        // An answer outside int's range is still no protocol version we speak.
        bool fits =
            handshake >= std::numeric_limits<int>::min() && handshake <= std::numeric_limits<int>::max();
        // A plain cast could turn 4294967297 into 1, a plausible version; here it becomes 0.
        version = fits ? int(handshake) : 0;
    }
    return evaluateHelperStatus(true, version, build, appBuild);
}

} // namespace norlo
