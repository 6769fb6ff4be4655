#pragma once
// The faint ink a few drawings lay over the card: near-white in the dark scheme, near-black in the light
// one, at a low opacity (the boost ring's track, a lit discovery row).

#include <QColor>

#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

inline QColor schemeInk(const Theme& theme, double opacity) {
    const bool dark = theme.canvas == Theme::dark().canvas;
    return dark ? Theme::rgb(233, 238, 241, opacity) : Theme::rgb(15, 24, 38, opacity);
}

} // namespace norlo
