// The application library the launcher loads for the application and exporter roles.
#include <optional>
#include <string>

#include "Norlo/GUI/Main.h"

extern "C" __attribute__((visibility("default"))) int norlo_app_main(int argc, char** argv,
                                                                     const char* pendingURL) {
    return norlo::Main::runApplication(argc, argv,
                                       pendingURL ? std::optional<std::string>(pendingURL) : std::nullopt);
}
