#pragma once
// The lockup: the application icon beside the wordmark, and its export in a light and a dark ink.

#include <string>

#include <QColor>
#include <QImage>
#include <QSizeF>

#include "Norlo/GUI/Identity/Wordmark.h"

class QPainter;

namespace norlo {

struct Lockup {
    QColor ink;
    // The icon's side in points.
    double icon = 76;

    // Always the Latin product name, drawn whole.
    Wordmark wordmark() const;
    // The ideal size: icon, gap of 0.26 icon, wordmark, padded by 0.12 icon on every edge.
    QSizeF size() const;
    void paint(QPainter& painter) const;
    // At a scale: (size × scale) pixels, transparent behind.
    QImage render(int scale) const;
};

struct LockupArt {
    static constexpr double iconSide = 76;
    static QColor lightInk() { return {11, 18, 32}; }
    static QColor darkInk() { return {233, 238, 241}; }

    // Writes "norlo-lockup-light.png", "…-light@2x.png", "…-dark.png", "…-dark@2x.png" and prints the
    // summary line. False when an expected file is missing.
    static bool exportTo(const std::string& path);
    // "lockup written to <folder>, set in <family>" (or the system face when no display family is installed).
    static QString summary(const QString& folder);
};

} // namespace norlo
