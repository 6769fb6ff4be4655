#pragma once
// A trace line in /tmp/norlo-elevated.log whenever a stage of Norlo runs as root.

#include <chrono>
#include <string>

namespace norlo {

struct ElevatedSession {
    enum class Stage { process, gui };

    static constexpr const char* logPath = "/tmp/norlo-elevated.log";

    // Appends the line when the effective user id is 0; errors are ignored.
    static void announceIfElevated(Stage stage);

    // "[2024-05-01T09:30:00Z] elevated gui reached, pid 42, euid 0\n"
    static std::string line(Stage stage, std::chrono::system_clock::time_point now, int pid);
    // Appends to path without following links, only to a regular file owned by root.
    static bool append(const std::string& path, const std::string& text);
};

} // namespace norlo
