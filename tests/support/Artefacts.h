#pragma once
// Where tests leave images for people to look at: build/artefacts/ (kept after the run).

#include <filesystem>
#include <string>

namespace norlo::test {

inline std::filesystem::path artefactPath(const std::string& fileName) {
    std::filesystem::path folder = std::filesystem::path(NORLO_BINARY_DIR) / "artefacts";
    std::filesystem::create_directories(folder);
    return folder / fileName;
}

} // namespace norlo::test
