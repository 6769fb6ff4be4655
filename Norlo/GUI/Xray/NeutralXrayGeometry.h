#pragma once
// Where the parts of the generic chassis cut-away go (the drawing for a Mac whose chassis is not known):
// the deck the SoC sits on, the fin stack over the fans and the gap its pipes run through, the heat
// pipes, and the memory chips. Canvas units of the neutral layout: 1000 × 520, y down.

#include <optional>
#include <utility>
#include <vector>

#include <QPainterPath>
#include <QRectF>

#include "NorloCore/ChassisLayout.h"

namespace norlo {

struct NeutralXrayGeometry {
    // The x range the SoC and its memory occupy.
    static constexpr double bandLeft = 330;
    static constexpr double bandRight = 670;
    static constexpr double deckWithoutFans = 384;
    static constexpr double deckLowest = 336;
    static constexpr double stackMaxHeight = 60;
    static constexpr double stackMinHeight = 18;

    struct Gap {
        double start = 0;
        double end = 0;
        double mid() const { return (start + end) / 2; }
        bool operator==(const Gap&) const = default;
    };

    struct Cooler {
        QRectF stack;
        // The x the pipes aim at: the chosen gap's middle, else the canvas centre.
        double anchor = 500;
        std::optional<Gap> gap;
        // One U-shaped pipe through the gap (no fan over the SoC), else two pipes.
        bool uPipe = false;
    };

    struct Chips {
        std::vector<double> lefts;
        double width = 0;
        bool operator==(const Chips&) const = default;
    };

    static bool overlapsBand(const ChassisLayout::Seat& seat);
    static bool anyOverlapsBand(const ChassisLayout& layout);

    // The y of the top of the SoC area.
    static double deck(const ChassisLayout& layout);
    // Room between the fans (and the case walls) wider than 32, left to right.
    static std::vector<Gap> gaps(const ChassisLayout& layout);
    // The fin stack and where its pipes go; none without fans or when the fans leave too little room.
    static std::optional<Cooler> cooler(const ChassisLayout& layout);
    // Four narrow chips beside the SoC, or two wide ones when no fan hangs over it.
    static Chips chips(const ChassisLayout& layout);

    // The U pipe through the chosen gap, and the two pipes from the SoC to the stack.
    static QPainterPath uPipe(const Cooler& cooler, double deck);
    static std::pair<QPainterPath, QPainterPath> twinPipes(const Cooler& cooler, double deck);

    // Memory temperature from the heat estimate in watts.
    static double memoryTemperature(double watts) { return watts * 0.4 + 43; }
    // Glow strength: b, plus a scaled by how far the temperature is between 45 and 90 °C.
    static double glow(double temperature, double a, double b);
};

} // namespace norlo
