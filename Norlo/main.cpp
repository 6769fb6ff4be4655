// The one executable: application, helper daemon, installer, command line and exporter.
#include "Norlo/GUI/Main.h"

int main(int argc, char** argv) {
    return norlo::Main::main(argc, argv);
}
