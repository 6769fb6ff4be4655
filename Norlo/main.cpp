// The one executable: application, helper daemon, installer, command line and exporter.
#include "Norlo/Launch/Launcher.h"

int main(int argc, char** argv) {
    return norlo::Launcher::main(argc, argv);
}
