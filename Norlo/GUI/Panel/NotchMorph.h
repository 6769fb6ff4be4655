#pragma once
// The measures and colours of the band on the notch and of its morph into the open card, each a pure
// function of the morph progress p (0: the band at rest, 1: the open card; the spring may overshoot).

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <QColor>

namespace norlo {

class SheetModel;

struct NotchMorph {
    static constexpr double restRadius = 10;
    static constexpr double openRadiusGrowth = 14;
    static constexpr double unmeasuredBodyHeight = 320;
    static constexpr double buildThreshold = 0.0001;
    static constexpr double shadowRadius = 12;
    static constexpr double shadowDrop = 8;
    static constexpr double bannerGap = 8;

    // A colour between two 0xRRGGBB values; t is clamped to 0…1.
    static QColor mixHex(std::uint32_t a, std::uint32_t b, double t);
    // The band strip's colour: black at rest like the notch, then the card's top colour.
    static QColor bandColor(double p, bool dark);
    // The strip's opacity: an empty band fades in over the first half of the morph.
    static double stripOpacity(double p, bool bandIsEmpty);
    // The surface width: the band's rest width growing to the target; none before the band is measured.
    static std::optional<double> surfaceWidth(std::optional<double> restWidth, double target, double p);
    static double bottomRadius(double p) { return restRadius + openRadiusGrowth * p; }
    // The height of the content that unrolls below the notch, and its opacity.
    static double contentHeight(std::optional<double> bodyHeight, double p) {
        return bodyHeight.value_or(unmeasuredBodyHeight) * p;
    }
    static double contentOpacity(double p) { return p * p; }
    // Near rest the band draws for its black strip; past half way for the view's own scheme.
    static bool bandDrawsDark(double p, bool viewDark) { return p > 0.5 ? viewDark : true; }
    // Whether a new measurement replaces the stored one: positive and more than a point away.
    static bool takesMeasurement(std::optional<double> stored, double measured) {
        return measured > 0 && std::abs(measured - stored.value_or(0)) > 1;
    }

    // The inks of the shoulder readings.
    static QColor mainInk(double p, bool dark);
    static QColor fanLetterInk(double p, bool dark);
    static QColor fanSpeedInk(double p, bool dark);

    // "Norlo, 62 degrees. Opens the panel.", the degrees in Celsius cut toward zero ("—" when unknown).
    static std::string accessibilityLabel(double displayCelsius);
};

// A fan's reading on a shoulder: its side letter and its speed without unit, an em dash for a failed fan
// and 0 for one the model has no speed for.
struct ShoulderFan {
    std::string letter;
    std::string speed;
    static ShoulderFan of(const SheetModel& model, int index);
};

} // namespace norlo
