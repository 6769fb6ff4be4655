#pragma once
// A 128-bit identifier of stored records (presets, timed bursts, charts), written in the usual
// 8-4-4-4-12 hexadecimal form.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace norlo {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // Reads the 36-character text form; either letter case is accepted. Absent for anything else.
    static std::optional<Uuid> parse(std::string_view text);

    // A new random (version 4) identifier drawn from the given generator.
    template <class Generator> static Uuid random(Generator& generator) {
        std::uniform_int_distribution<unsigned> byte(0, 255);
        Uuid id;
        for (auto& b : id.bytes) {
            b = static_cast<std::uint8_t>(byte(generator));
        }
        id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
        id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
        return id;
    }
    // A new random identifier from a per-thread generator seeded by the system's entropy source.
    static Uuid random();

    // The canonical text: upper-case hexadecimal digits, 8-4-4-4-12 with hyphens.
    std::string toString() const;

    bool operator==(const Uuid&) const = default;
    // NOLINTNEXTLINE(modernize-use-nullptr): the defaulted comparison's own code compares with a literal 0.
    auto operator<=>(const Uuid&) const = default;
};

} // namespace norlo

template <> struct std::hash<norlo::Uuid> {
    std::size_t operator()(const norlo::Uuid& id) const noexcept {
        std::size_t h = 1469598103934665603ULL;
        for (auto b : id.bytes) {
            h = (h ^ b) * 1099511628211ULL;
        }
        return h;
    }
};
