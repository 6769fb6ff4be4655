/*
 * Builds fonts from a preferred family when it is installed, else from a system or toolkit
 * default, then sets pixel size and weight. The installed families are read on first need and the
 * answers kept in function statics, so the application object must exist by then.
 */
#include "Norlo/GUI/Kit/Fonts.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>

namespace norlo {

namespace {

const QString jetBrains = QStringLiteral("JetBrains Mono");

} // namespace

bool Fonts::containsJetBrains(const QStringList& families) {
    return families.contains(jetBrains);
}

std::optional<QString> Fonts::pickDisplayFamily(const QStringList& families) {
    // The order here is the preference; the order of `families` does not matter.
    for (const QString& family : {QStringLiteral("e-Ukraine Head"), QStringLiteral("Inter Tight")}) {
        if (families.contains(family)) {
            return family;
        }
    }
    return std::nullopt;
}

bool Fonts::hasJetBrains() {
    static const bool has = containsJetBrains(QFontDatabase::families());
    return has;
}

const std::optional<QString>& Fonts::displayFamily() {
    static const std::optional<QString> family = pickDisplayFamily(QFontDatabase::families());
    return family;
}

QFont Fonts::mono(double size, QFont::Weight weight) {
    return mono(size, weight, hasJetBrains());
}

QFont Fonts::mono(double size, QFont::Weight weight, bool useJetBrains) {
    QFont font = useJetBrains ? QFont(jetBrains) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // Sizes are points of the original design, which are logical pixels here.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

QFont Fonts::system(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Rounded to the nearest pixel and kept at 1 or more, as Qt rejects 0: 12.5 gives 13, 0.3
    // gives 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

QFont Fonts::plain(double pixels, QFont::Weight weight) {
    QFont font;
    // Cut with no lower bound: 12.9 gives 12, so `pixels` must be at least 1.
    font.setPixelSize(int(pixels));
    font.setWeight(weight);
    return font;
}

QFont Fonts::display(double size, QFont::Weight weight) {
    QFont font = system(size, weight);
    if (const auto& family = displayFamily()) {
        // Replaces only the family; the size and weight set by `system` stay.
        font.setFamily(*family);
    }
    return font;
}

} // namespace norlo
