#include "Norlo/GUI/Identity/IconExport.h"

#include <cstdio>

#include <QDir>
#include <QImage>

#include "Norlo/GUI/Identity/AppIcon.h"

namespace norlo {

void IconExport::exportTo(const std::string& directory, AppIconStyle style) {
    QString dir = QString::fromStdString(directory.empty() ? std::string(".") : directory);
    QDir().mkpath(dir);
    for (int size : sizes) {
        QString file = QDir(dir).filePath(QString("icon_%1x%1.png").arg(size));
        if (!AppIcon::render(size, style).save(file, "PNG")) {
            std::fprintf(stderr, "norlo: could not write %s\n", file.toLocal8Bit().constData());
        }
    }
    std::printf("icon assets written to %s\n", dir.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace norlo
