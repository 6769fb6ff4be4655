#pragma once
// The disk image's window background (the application icon's well, an arrow, the Applications folder's
// well) and the layout file that places both icons on their wells.

#include <string>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace norlo {

struct DiskImageArt {
    static constexpr QSizeF size() { return {640, 400}; }
    static constexpr double iconSize = 128;
    static constexpr QPointF appWell() { return {168, 208}; }
    static constexpr QPointF applicationsWell() { return {472, 208}; }

    // The seven KEY=value lines, joined by line feeds, the last one unterminated.
    static QByteArray layoutFile();
    // Writes "dmg-background.png", "dmg-background@2x.png" and "dmg-layout.sh" and prints the summary line.
    // False when an expected file is missing.
    static bool exportTo(const std::string& path);
};

// The background itself, drawn in window points.
struct DiskImageBackdrop {
    QColor fieldTop{111, 128, 152};
    QColor fieldBottom{89, 106, 131};
    QColor rime{233, 238, 241};
    QColor wheat{228, 179, 99};

    void paint(QPainter& painter) const;
    // The arrow between the wells, in a box of w × h at the painter's origin.
    void paintArrow(QPainter& painter, double w, double h) const;
    QImage render(int scale) const;
};

} // namespace norlo
