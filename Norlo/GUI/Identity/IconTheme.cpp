/*
 * Keeps the PNG files of the application icon in the user's hicolor theme in step with a chosen
 * style. install renders and encodes each size in memory and writes it when the file on disk
 * differs, while remove unlinks the same paths. Both build their paths with iconPath from the
 * folder passed in, and both stop at the first failure, leaving the sizes already handled as they
 * are.
 */
#include "Norlo/GUI/Identity/IconTheme.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QBuffer>

#include <unistd.h>

#include "Norlo/AppCore/Settings/AtomicFile.h"
#include "Norlo/GUI/Identity/IconRenderer.h"
#include "NorloSMC/UserFolders.h"

namespace norlo {

std::string IconTheme::dataHome() {
    return UserFolders::dataHome().value_or(std::string());
}

std::string IconTheme::iconPath(const std::string& dataHome, int size) {
    std::string n = std::to_string(size);
    return dataHome + "/icons/hicolor/" + n + "x" + n + "/apps/" + iconName + ".png";
}

int IconTheme::install(const std::string& dataHome, AppIconStyle style) {
    int written = 0;
    for (int n : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!IconRenderer::render(n, 1, style).save(&buffer, "PNG")) {
            return -1;
        }
        std::string path = iconPath(dataHome, n);
        std::ifstream in(path, std::ios::binary);
        std::string current((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Reading through the buffer iterators leaves the stream's state alone, so in is false
        // here when the file could not be opened.
        if (in && current == png.toStdString()) {
            continue;
        }
        std::error_code ec;
        // The error code keeps this call from throwing; its value is not read, and the write below
        // decides the outcome.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        std::string error;
        if (!writeFileAtomically(path, png.toStdString(), error)) {
            return -1;
        }
        ++written;
    }
    return written;
}

int IconTheme::remove(const std::string& dataHome) {
    int removed = 0;
    for (int n : sizes) {
        std::string path = iconPath(dataHome, n);
        // A file that is already absent is neither counted nor treated as a failure, so a repeated
        // removal returns 0.
        if (::unlink(path.c_str()) == 0) {
            ++removed;
        } else if (errno != ENOENT) {
            return -1;
        }
    }
    return removed;
}

} // namespace norlo
