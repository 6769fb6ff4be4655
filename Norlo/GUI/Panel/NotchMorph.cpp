/*
 * Works out the band's colours, opacity and width from the morph progress, and the texts of its
 * fan readings and accessibility label. The strip and ink colours all pass through mixHex, so an
 * overshooting spring stops at their end colours, while surfaceWidth follows it past the target.
 */
#include "Norlo/GUI/Panel/NotchMorph.h"

#include <algorithm>
#include <cmath>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

QColor NotchMorph::mixHex(std::uint32_t a, std::uint32_t b, double t) {
    // NaN would pass through std::clamp unchanged, so it counts as 0 and gives colour a.
    const double f = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
    auto channel = [&](int shift) {
        const double ca = double((a >> shift) & 0xFF) / 255.0;
        const double cb = double((b >> shift) & 0xFF) / 255.0;
        return ca + f * (cb - ca);
    };
    return QColor::fromRgbF(float(channel(16)), float(channel(8)), float(channel(0)), 1.0f);
}

QColor NotchMorph::bandColor(double p, bool dark) {
    // Squaring holds the light strip dark for longer: at p 0.5 it is a quarter of the way to
    // white.
    return dark ? mixHex(0x000000, 0x141C22, p) : mixHex(0x000000, 0xFFFFFF, p * p);
}

double NotchMorph::stripOpacity(double p, bool bandIsEmpty) {
    if (bandIsEmpty && 2 * p < 1) {
        return std::max(0.0, 2 * p);
    }
    return 1;
}

std::optional<double> NotchMorph::surfaceWidth(std::optional<double> restWidth, double target, double p) {
    if (!restWidth) {
        return std::nullopt;
    }
    // Never narrower than at rest: from 200 to 360, p -0.1 gives 184, held at 200.
    return std::max(*restWidth, *restWidth + (target - *restWidth) * p);
}

QColor NotchMorph::mainInk(double p, bool dark) {
    return mixHex(0xE9EEF1, dark ? 0xE8F0F4 : 0x121C24, p);
}

QColor NotchMorph::fanLetterInk(double p, bool dark) {
    return mixHex(0x7B8794, dark ? 0x8A9BA6 : 0x63737E, p);
}

QColor NotchMorph::fanSpeedInk(double p, bool dark) {
    return mixHex(0xB9C2CC, dark ? 0xE8F0F4 : 0x121C24, p);
}

std::string NotchMorph::accessibilityLabel(double displayCelsius) {
    return L("Norlo, %@ degrees. Opens the panel.", {integerText(displayCelsius, Rounding::towardZero)});
}

ShoulderFan ShoulderFan::of(const SheetModel& model, int index) {
    ShoulderFan f;
    f.letter = index == 0 ? L("L") : L("R");
    if (model.isFanFailed(index)) {
        f.speed = "\xE2\x80\x94";
        return f;
    }
    const auto& rpms = model.fanDisplayRpms();
    // Checked while still signed: -1 cast to size_t would index far past the end.
    f.speed = formatRPM(index >= 0 && index < int(rpms.size()) ? rpms[size_t(index)] : 0.0);
    return f;
}

} // namespace norlo
