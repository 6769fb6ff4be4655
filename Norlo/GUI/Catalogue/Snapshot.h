#pragma once
// The snapshot tool: renders every catalogue row in the dark and the light scheme at double scale, then
// the sheet of application-icon styles and the classic icon export, into one folder.

#include <string>

#include <QImage>
#include <QSize>

class QWidget;

namespace norlo {

class ArtworkWriter;
class SheetModel;
class SnapshotPass;
struct SnapshotRow;
struct SnapshotShot;

struct Snapshot {
    static constexpr int scale = 2;

    // Runs the tool into the folder; prints "snapshots written to <folder>" last. Returns the process's exit
    // status: 1 when a file could not be written, else 0 (rows whose view is not built yet are named by
    // "failed to render" lines but are no write failure).
    static int run(const std::string& directory);

    // The view at its own size (or the given size) at double scale; null when it cannot be drawn.
    static QImage renderView(QWidget& view, QSize size);
    // Renders and writes one view; false when the file is missing afterwards.
    static bool writeView(QWidget& view, QSize size, ArtworkWriter& out, const QString& fileName);
    // The main window's size in a shot: 1200 × 820, and 1290 tall on the settings screen.
    static QSize windowSize(const SheetModel* model);

    // One row of a pass wrapped as the catalogue says (padding, backgrounds, frames) at double scale; null
    // when the row's area cannot draw it yet.
    static QImage renderRow(const SnapshotRow& row, SnapshotPass& pass);
    // The same for a view already built.
    static QImage renderShot(const SnapshotRow& row, const SnapshotPass& pass, const SnapshotShot& shot);

    // Five rows, one per style: the icon at 128, 64, 32 and 16 points (double scale) and the style's label.
    static QImage iconSheet();
};

} // namespace norlo
