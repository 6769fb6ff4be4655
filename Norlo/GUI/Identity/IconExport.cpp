// The icon export: every size of the application icon as loose PNGs, template copies and an icon set.
#include <cstdio>

#include <QDir>

#include "Norlo/GUI/Identity/ArtworkWriter.h"
#include "Norlo/GUI/Identity/IconRenderer.h"

namespace norlo {

bool IconRenderer::exportTo(const std::string& path, AppIconStyle style) {
    bool complete = writeAssets(path, style);
    std::printf("icon assets written to %s\n", ArtworkWriter::shownPath(ArtworkWriter::folderOf(path)).toLocal8Bit().constData());
    std::fflush(stdout);
    return complete;
}

bool IconRenderer::writeAssets(const std::string& path, AppIconStyle style) {
    ArtworkWriter out(ArtworkWriter::folderOf(path));
    ArtworkWriter iconSet(out.filePath(QStringLiteral("Norlo.iconset")));
    for (int n : looseSizes) {
        out.writePng(render(n, 1, style), QStringLiteral("norlo-%1.png").arg(n));
        out.writePng(renderMonochrome(n, 1, Qt::black), QStringLiteral("norlo-mono-%1.png").arg(n));
    }
    for (int n : iconSetSizes) {
        iconSet.writePng(render(n, 1, style), QStringLiteral("icon_%1x%1.png").arg(n));
        iconSet.writePng(render(n, 2, style), QStringLiteral("icon_%1x%1@2x.png").arg(n));
    }
    // No icon-file converter exists on this platform: the icon set stays a folder of PNGs, which is what
    // a missing converter leaves behind anyway (not a failure).
    return out.complete() && iconSet.complete();
}

} // namespace norlo
