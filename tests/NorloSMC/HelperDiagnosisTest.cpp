/*
 * Checks how systemd's report on the helper service is turned into one exit reason, how that
 * reason becomes a line for the user, and how a log is cut to its last lines. The parsing cases
 * use fixed text, while the query test runs a small shell script in place of systemctl, whose path
 * travels in the HelperLayout.
 */
#include <fstream>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "NorloSMC/HelperDiagnosis.h"
#include "support/LanguageGuard.h"
#include "support/TempDir.h"

using namespace norlo;

namespace {

TEST(HelperDiagnosisTest, ParsesSystemdsAnswer) {
    using R = HelperExitReason;
    // LoadState=not-found wins over Result. A nonzero status is added to the result, as in
    // "exit-code (status 78)", but status 0 is left out, as in "signal". Blanks around key and
    // value do not count.
    struct Case {
        const char* output;
        R expected;
    } cases[] = {
        {"LoadState=not-found\nActiveState=inactive\nResult=exit-code\n", {R::NotLoaded{}}},
        {"LoadState=loaded\nActiveState=active\nResult=success\nExecMainStatus=0\n", {R::Healthy{}}},
        {"LoadState=loaded\n", {R::Healthy{}}},
        {"LoadState=loaded\n\tResult = exit-code\nExecMainStatus=203\n", {R::SignatureRejected{}}},
        {"LoadState=loaded\nResult=exit-code\nExecMainStatus=78\n", {R::Other{"exit-code (status 78)"}}},
        {"LoadState=loaded\nResult=signal\nExecMainStatus=0\n", {R::Other{"signal"}}},
        // An empty value ends the search even when a later line has one.
        {"Result=\nResult=exit-code\n", {R::Healthy{}}},
        // A line that only begins with the key is skipped.
        {"ResultCode=7\nResult=timeout\n", {R::Other{"timeout"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelperExitReason::parse(c.output), c.expected) << c.output;
    }
}

TEST(HelperDiagnosisTest, QueriesTheStandInAndToleratesAMissingOne) {
    test::TempDir dir;
    std::string systemctl = dir.file("systemctl");
    // Result goes to standard error, so the expected reason appears only if the query reads both
    // streams.
    std::ofstream(systemctl)
        << "#!/bin/sh\necho LoadState=loaded\necho Result=exit-code >&2\necho ExecMainStatus=1\n";
    ::chmod(systemctl.c_str(), 0755);
    auto layout = HelperLayout::under(dir.path(), systemctl);
    EXPECT_EQ(HelperExitReason::query(layout),
              HelperExitReason{HelperExitReason::Other{"exit-code (status 1)"}});
    layout.systemctl = dir.file("missing");
    EXPECT_EQ(HelperExitReason::query(layout), HelperExitReason{HelperExitReason::Healthy{}});
}

TEST(HelperDiagnosisTest, ReasonLines) {
    test::LanguageGuard english("en");
    EXPECT_EQ(HelperDiagnosis::reasonLine({HelperExitReason::Healthy{}}), "");
    EXPECT_EQ(HelperDiagnosis::reasonLine({HelperExitReason::NotLoaded{}}),
              "\n\nsystemd has no record of the helper.");
    EXPECT_EQ(HelperDiagnosis::reasonLine({HelperExitReason::Other{"timeout"}}),
              "\n\nsystemd reports: timeout");
}

TEST(HelperDiagnosisTest, LogTailCollapsesRuns) {
    // The limit counts lines after runs are collapsed and blank lines dropped: with 2, the five
    // repeats count as one line and still fit beside "last".
    std::string log = "a\nrepeat\nrepeat\nrepeat\nrepeat\nrepeat\n\nlast\n";
    EXPECT_EQ(HelperDiagnosis::logTail(log, 6), "a\nrepeat  ×5\nlast");
    EXPECT_EQ(HelperDiagnosis::logTail(log, 2), "repeat  ×5\nlast");
    EXPECT_EQ(HelperDiagnosis::logTail("\n\n", 6), std::nullopt);
    EXPECT_EQ(HelperDiagnosis::logTailOfFile("/nonexistent/norlo.log", 6), std::nullopt);
}

} // namespace
