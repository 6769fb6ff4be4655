#pragma once
// The fonts views draw with: the number (monospaced) face, the system face and the wordmark's display
// family, all sized in logical pixels.

#include <optional>

#include <QFont>
#include <QString>
#include <QStringList>

namespace norlo {

struct Fonts {
    // Whether "JetBrains Mono" is installed; read once per process.
    static bool hasJetBrains();
    // "e-Ukraine Head", else "Inter Tight", when installed; read once per process.
    static const std::optional<QString>& displayFamily();

    // The monospaced face at a size in logical pixels: JetBrains Mono when installed, else the system's
    // fixed-pitch font, at the same size and weight.
    static QFont mono(double size, QFont::Weight weight = QFont::Normal);
    static QFont mono(double size, QFont::Weight weight, bool useJetBrains);
    // The number face of speeds, temperatures, keys and other figures: the monospaced face above.
    static QFont number(double size, QFont::Weight weight = QFont::Normal) { return mono(size, weight); }
    // The system (interface) font at a size in logical pixels.
    static QFont system(double size, QFont::Weight weight = QFont::Normal);
    // The toolkit's default font at a pixel size (cut to whole pixels).
    static QFont plain(double pixels, QFont::Weight weight = QFont::Normal);
    // The family of the wordmark when installed, else the system font, at a size in logical pixels.
    static QFont display(double size, QFont::Weight weight = QFont::Bold);

    // The same decisions over a given list of installed families.
    static bool containsJetBrains(const QStringList& families);
    static std::optional<QString> pickDisplayFamily(const QStringList& families);
};

} // namespace norlo
