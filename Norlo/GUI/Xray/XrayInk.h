#pragma once
// The X-ray palette: every colour the chassis drawings take, one table for each colour scheme.

#include <QColor>

namespace norlo {

struct XrayInk {
    bool isLight = false;
    QColor body;
    QColor recess;
    QColor well;
    QColor edge;
    QColor label;
    QColor readout;
    QColor cool;
    QColor coolLabel;
    QColor warm;
    QColor air;
    QColor laneGhost;
    QColor laneMid;
    QColor metalHi;
    QColor metalLo;
    QColor boardPlate;
    QColor casing;
    QColor onCoolPart;

    // Built once on first use.
    static const XrayInk& dark();
    static const XrayInk& light();
    static const XrayInk& of(bool lightScheme) { return lightScheme ? light() : dark(); }

    // A colour with its opacity replaced.
    static QColor at(QColor colour, double opacity);
};

} // namespace norlo
