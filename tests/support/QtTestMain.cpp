// Test entry point for code that needs a Qt application object.
#include "support/SuiteExit.h"

#include "Norlo/GUI/Kit/AccessibleFaces.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Views change state at once in tests; a test that checks motion turns it back on for itself.
    qputenv("NORLO_REDUCE_MOTION", "1");
    // Tests that reach the process's shared settings store or the history folder without a place of their
    // own must not write the user's real ones: the process gets configuration and data folders of its own,
    // removed when it ends. A test that checks where those live sets them for itself.
    const QTemporaryDir home;
    if (!home.isValid()) {
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    QApplication app(argc, argv);
    // As the application does: a test that builds a widget first still gets the application's faces.
    norlo::AccessibleFaces::install();
    ::testing::InitGoogleTest(&argc, argv);
    return norlo::test::suiteExitCode(RUN_ALL_TESTS());
}
