/*
 * Computes on the CPU what the airflow program computes on the GPU, from the same uniforms and
 * tables. ribbonVertex and bladeVertex place one vertex of one instance, working in points and
 * ending in the unit square; fragment turns the interpolated result into a colour. There is no
 * state: a ribbon's look comes from hashes of its instance number, and its movement from the time
 * and the phase of its seat. The arithmetic has to stay in step with the GLSL text, constants
 * included.
 */
#include "Norlo/GUI/Xray/AirflowShading.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norlo {

namespace {

using V2 = std::array<float, 2>;

float fract(float x) {
    return x - std::floor(x);
}
// t is not clamped, so a value outside 0…1 extrapolates beyond a or b.
float mix(float a, float b, float t) {
    return a + (b - a) * t;
}
// The two edges must differ, since their distance is the divisor.
float smoothstep(float e0, float e1, float x) {
    const float s = std::clamp((x - e0) / (e1 - e0), 0.0F, 1.0F);
    return s * s * (3 - 2 * s);
}
V2 add(V2 a, V2 b) {
    return {a[0] + b[0], a[1] + b[1]};
}
V2 sub(V2 a, V2 b) {
    return {a[0] - b[0], a[1] - b[1]};
}
V2 scale(V2 a, float k) {
    return {a[0] * k, a[1] * k};
}
// A vector of no length gives zero instead of NaN from a division by zero.
V2 normalise(V2 a) {
    const float l = std::sqrt(a[0] * a[0] + a[1] * a[1]);
    return l > 0 ? V2{a[0] / l, a[1] / l} : V2{0, 0};
}
float length(V2 a) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1]);
}

// A missing table or an index outside it reads as the origin.
V2 pointAt(const AirflowTables& t, int index) {
    if (t.points == nullptr || index < 0 || static_cast<std::size_t>(index) >= t.points->size()) {
        return {0, 0};
    }
    return (*t.points)[static_cast<std::size_t>(index)];
}

V2 sampleLane(const AirflowTables& t, int lane, int samples, float at) {
    // The cap just under 1 keeps the lane's end inside its last interval: with 5 samples, f is
    // 3.99996, so i0 = 3, i1 = 4 and the result is almost the last point.
    const float f = std::clamp(at, 0.0F, 0.99999F) * static_cast<float>(samples - 1);
    const int i0 = static_cast<int>(std::floor(f));
    const int i1 = std::min(i0 + 1, samples - 1);
    const V2 a = pointAt(t, lane * samples + i0);
    const V2 b = pointAt(t, lane * samples + i1);
    const float k = f - static_cast<float>(i0);
    return {mix(a[0], b[0], k), mix(a[1], b[1], k)};
}

V2 laneNormal(const AirflowTables& t, int lane, int samples, float at, V2 vp) {
    // The two probes lie 1.2/samples apart, about one sample interval, so the direction turns
    // gradually instead of snapping at each sample. At the lane's ends one probe is held back and
    // the difference becomes one-sided.
    const float d = 0.6F / static_cast<float>(samples);
    const V2 a = sampleLane(t, lane, samples, std::max(0.0F, at - d));
    const V2 b = sampleLane(t, lane, samples, std::min(1.0F, at + d));
    const V2 diff = sub(b, a);
    // The difference is scaled to points first, because a right angle in the unit square is not
    // one on a canvas that isn't square. The small addition gives coincident points a tangent
    // along x, and so a usable normal.
    const V2 tangent = normalise({diff[0] * vp[0] + 0.00001F, diff[1] * vp[1]});
    return {-tangent[1], tangent[0]};
}

// Bounds-checked lookup: a missing table or a bad index gives the caller's fallback.
template <class T> T entry(const std::vector<T>* list, int index, T fallback) {
    if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->size()) {
        return fallback;
    }
    return (*list)[static_cast<std::size_t>(index)];
}

// Turns pixels into points, the unit of the ribbon widths and lengths: 1600 pixels at a resolution
// of 2 are 800 points. A resolution below 1 counts as 1.
V2 viewPoints(const AirflowUniforms& u) {
    const float r = std::max(1.0F, u.resolution);
    return {u.viewport[0] / r, u.viewport[1] / r};
}

} // namespace

// The same input gives the same result, so a ribbon keeps its look from frame to frame without a
// stored random number. For 10, q goes from 0.031 to about 1.034 and 2.139, giving about 0.139.
float AirflowShading::hash11(float p) {
    float q = fract(0.1031F * p);
    q = q * (q + 33.33F);
    q = q * (q + q);
    return fract(q);
}

// The anchor stays where it is: with zoom 2 about 0.5, 0.5 stays and 0.75 moves to 1.
std::array<float, 2> AirflowShading::magnify(std::array<float, 2> p, float zoom,
                                             std::array<float, 2> anchor) {
    return add(scale(sub(p, anchor), zoom), anchor);
}

// Width along the ribbon: 0 at the tail, about 0.62 halfway and 0.82 at the head.
float AirflowShading::ribbonProfile(float u) {
    return std::pow(smoothstep(0, 1, u), 0.55F) * (1 - 0.18F * u);
}

// Lanes beyond the last seat's share go to the last seat: with 4 lanes per seat and 3 seats, lane
// 13 gives 3, held to 2. Without seats the result is 0.
int AirflowShading::seatOfLane(int lane, float lanesPerSeat, float seatCount) {
    const int perSeat = std::max(1, static_cast<int>(lanesPerSeat));
    return std::min(lane / perSeat, std::max(0, static_cast<int>(seatCount) - 1));
}

float AirflowShading::head(int instance, float time, float phase) {
    const auto n = static_cast<float>(instance);
    const float seed = hash11(n + 3.7F);
    const float paceSeed = hash11(n + 55.1F);
    const float pace = mix(0.68F, 1.42F, paceSeed * paceSeed);
    // The phase is already the sum of past speeds, so a change of speed alters the pace from now
    // on; speed times time would shift the whole way covered and make ribbons jump. At a pace of
    // 1, a lane takes about 29 s with the speed at 0 and about 3.2 s with it at 1.
    return fract(seed + (0.035F * time + 0.275F * phase) * pace);
}

AirVertex AirflowShading::ribbonVertex(int vertex, int instance, const AirflowUniforms& u,
                                       const AirflowTables& t) {
    const int samples = static_cast<int>(u.samples);
    const int lanes = std::max(1, static_cast<int>(u.laneCount));
    // Ribbons are dealt to the lanes in turn: with 12 lanes, instance 30 runs in lane 6. At least
    // one lane is assumed, as the remainder by 0 is undefined.
    const int lane = instance % lanes;
    const int seat = seatOfLane(lane, u.lanesPerSeat, u.seatCount);
    const V2 motion = entry(t.motion, seat, V2{0, 0});
    const float speed = motion[0];
    const float phase = motion[1];
    const auto n = static_cast<float>(instance);
    // Different offsets into the hash keep size, spread and wave from following one another.
    const float sizeSeed = hash11(n + 217.9F);
    const float spread = hash11(n + 91.3F);
    const float waveSeed = hash11(n + 707.3F);
    const float h = head(instance, u.time, phase);

    float length0 = 0;
    float length1 = 0;
    float width0 = 0;
    float width1 = 0;
    float tierAlpha = 0;
    // The thresholds are cumulative: about 30 % of ribbons are wide and faint, 36 % thin and
    // strong, 27 % medium, and the remaining 7 % larger but fainter than medium. Each pair holds
    // the value at speed 0 and at speed 1.
    if (sizeSeed < 0.30F) {
        length0 = 34, length1 = 92, width0 = 7, width1 = 15, tierAlpha = 0.16F;
    } else if (sizeSeed < 0.66F) {
        length0 = 10, length1 = 30, width0 = 1, width1 = 2, tierAlpha = 1.0F;
    } else if (sizeSeed < 0.93F) {
        length0 = 16, length1 = 52, width0 = 2.2F, width1 = 5, tierAlpha = 0.82F;
    } else {
        length0 = 22, length1 = 74, width0 = 4, width1 = 9, tierAlpha = 0.5F;
    }
    const float len = mix(length0, length1, speed);
    const float width = mix(width0, width1, speed) * mix(0.78F, 1.24F, spread);
    const V2 vp = viewPoints(u);
    // The length in points becomes a share of the lane: 30 points on a 400-point lane are 0.075.
    // The floor of 1 avoids dividing by an absent length, and the cap of 0.3 keeps a ribbon from
    // filling a short lane.
    const float lanePx = std::max(1.0F, entry(t.lengths, lane, 0.0F) * vp[0]);
    const float span = std::clamp(len / lanePx, 0.004F, 0.3F);

    // Six vertices make the two triangles of a segment. Vertex 20 is corner 2 of segment 3, so it
    // lies at 4/9 of the ribbon, on the positive side.
    const int seg = std::min(vertex / 6, segments - 1);
    const int corner = vertex % 6;
    const float ua = static_cast<float>(seg) / segments;
    const float ub = static_cast<float>(seg + 1) / segments;
    const float along = (corner == 1 || corner == 2 || corner == 4) ? ub : ua;
    const float side = (corner == 2 || corner == 4 || corner == 5) ? 1.0F : -1.0F;
    // Near the start of the lane the tail is held at 0, so the ribbon grows out of it: with the
    // head at 0.02 and a span of 0.1, the tail would be at -0.08.
    const float at = std::clamp(h - span * (1 - along), 0.0F, 1.0F);

    const V2 base = sampleLane(t, lane, samples, at);
    const V2 normal = laneNormal(t, lane, samples, at, vp);
    const float w = width * ribbonProfile(along);
    // A fixed sideways shift, up to 5 points at rest and 17 at full speed, spreads the ribbons of
    // one lane apart.
    const float band = mix(-1, 1, spread) * mix(5, 17, speed);
    // The wave depends on the place in the lane and not on the time, so a ribbon follows its bends
    // as it travels.
    const float meander = std::sin(7 * at + 6.283F * waveSeed) * mix(1.5F, 5, speed);
    const float offset = side * w + band + meander;
    // The offset is in points; dividing by the canvas size per axis brings it back to the unit
    // square.
    V2 p = {base[0] + normal[0] * offset / vp[0], base[1] + normal[1] * offset / vp[1]};
    p = magnify(p, u.zoom, u.anchor);

    AirVertex out;
    out.position = p;
    out.uv = {along, side};
    // Alpha rises over the first 5 % of the lane and falls over the last 10 %, so it is 0 at both
    // ends, where the head wraps round.
    out.alpha = mix(0.13F, 0.62F, speed) * tierAlpha * smoothstep(0, 0.05F, h) * (1 - smoothstep(0.9F, 1, h));
    // Shifts the colour by up to 0.06 either way, so that ribbons side by side do not change
    // colour at one line.
    out.progress = std::clamp(at + (waveSeed - 0.5F) * 0.12F, 0.0F, 1.0F);
    out.kind = 0;
    return out;
}

AirVertex AirflowShading::bladeVertex(int vertex, int instance, const AirflowUniforms& u,
                                      const AirflowTables& t) {
    static constexpr std::array<V2, 6> corners = {{{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}};
    const V2 corner = corners[static_cast<std::size_t>(std::clamp(vertex, 0, 5))];
    const int owner = instance / bladesPerSeat; // the seat the blade belongs to, whether it exists or not
    // The index is held to an existing seat for the lookups, while `valid` goes by the owner: with
    // 2 seats, instance 40 has owner 2, reads seat 1 and gets alpha 0.
    const int seat = std::min(owner, std::max(0, static_cast<int>(u.seatCount) - 1));
    const int blade = instance % bladesPerSeat;
    float valid = static_cast<float>(owner) < u.seatCount ? 1.0F : 0.0F;
    const std::array<float, 4> s = entry(t.seats, seat, std::array<float, 4>{0, 0, 0, 1});
    const std::array<float, 4> st = entry(t.styles, seat, std::array<float, 4>{0, 1, 0, 0});
    const float phase = entry(t.motion, seat, V2{0, 0})[1];
    const V2 vp = viewPoints(u);
    const V2 centre = {s[0] * vp[0], s[1] * vp[1]};
    // The radius is a share of the width and is used for both axes, so the circle stays round on
    // any canvas.
    const float radius = s[2] * vp[0];
    // Blades stand 20 degrees apart; a phase of 1 turns them by 6.4 radians, a little over one
    // turn, in the direction given by the sign of s[3].
    const float angle =
        static_cast<float>(blade) / bladesPerSeat * 2 * std::numbers::pi_v<float> + s[3] * phase * 6.4F;
    const V2 radial = {std::cos(angle), std::sin(angle)};
    V2 point{};
    // In this style the blades stay at the centre's height and slide left and right with the
    // cosine. Their height shrinks to 0.34 of the full one as the sine nears 0, and those with a
    // sine of -0.15 or less are hidden, as on the far side of a drum.
    if (st[0] > 0.5F) {
        const float halfHeight = radius * st[1] * 0.5F;
        const float reach = halfHeight * (0.34F + 0.66F * std::abs(radial[1]));
        const V2 tip = {centre[0] + radial[0] * radius * 0.86F, centre[1]};
        point = {tip[0] + corner[0] * 2, tip[1] + corner[1] * reach};
        if (radial[1] <= -0.15F) {
            valid = 0;
        }
    } else {
        // The outer end is turned 15 degrees further than the inner one, with the sign of s[3], so
        // the lean follows the direction of rotation.
        const float lean = 15 * std::numbers::pi_v<float> / 180;
        const V2 inner = add(centre, scale(radial, radius * 0.446F));
        const float tipAngle = angle + s[3] * lean;
        const V2 outer = add(centre, scale(V2{std::cos(tipAngle), std::sin(tipAngle)}, radius * 0.589F));
        const V2 diff = sub(outer, inner);
        const V2 axis = normalise({diff[0] + 0.00001F, diff[1]});
        const V2 across = {-axis[1], axis[0]};
        const V2 mid = scale(add(inner, outer), 0.5F);
        // Corners of -1 and 1 along the axis land on the inner and outer ends; across it they give
        // a width of 0.064 of the radius.
        point = add(add(mid, scale(axis, corner[0] * length(diff) / 2)),
                    scale(across, corner[1] * radius * 0.032F));
    }
    AirVertex out;
    out.position = magnify({point[0] / vp[0], point[1] / vp[1]}, u.zoom, u.anchor);
    out.uv = corner;
    out.progress = 0;
    out.alpha = valid;
    out.kind = 1;
    return out;
}

std::array<float, 4> AirflowShading::fragment(const AirVertex& in, float light) {
    const float l = light;
    auto mix3 = [](std::array<float, 3> a, std::array<float, 3> b, float k) {
        return std::array<float, 3>{mix(a[0], b[0], k), mix(a[1], b[1], k), mix(a[2], b[2], k)};
    };
    if (in.kind > 0.5F) {
        const float d = in.uv[0] * in.uv[0] + in.uv[1] * in.uv[1];
        // The squared distance from the quad's middle fades the blade out between 0.72 and 1,
        // which rounds it off; the corners, at 2, are fully clear.
        const float edge = 1 - smoothstep(0.72F, 1, d);
        const auto c = mix3({0.84F, 0.88F, 0.91F}, {0.16F, 0.23F, 0.28F}, l);
        return {c[0], c[1], c[2], edge * mix(0.26F, 0.42F, l) * in.alpha};
    }
    const float d = in.uv[1] * in.uv[1];
    const float haze = std::exp(-1.7F * d);
    const float core = std::exp(-8.5F * d);
    // A wide faint glow plus a narrow bright core: together 0.96 on the middle line and about 0.04
    // at the rim.
    const float glass = 0.24F * haze + 0.72F * core;
    const float paper = std::exp(-5.5F * d);
    const auto cold = mix3({0.22F, 0.69F, 0.96F}, {0.059F, 0.369F, 0.549F}, l);
    const auto white = mix3({0.9F, 0.98F, 1.0F}, {0.047F, 0.243F, 0.345F}, l);
    const auto warm = mix3({1.0F, 0.7F, 0.3F}, {0.541F, 0.353F, 0.094F}, l);
    const float p = in.progress;
    // The colour goes from cold to white over the first 88 % and to warm over the rest; both
    // branches give white at 0.88.
    const auto c = p < 0.88F ? mix3(cold, white, p / 0.88F) : mix3(white, warm, (p - 0.88F) / 0.12F);
    const float glassAlpha = std::min(0.72F, glass * in.alpha);
    // The square root lifts faint ribbons on a light ground: an alpha of 0.09 gives 0.534 on the
    // middle line. The inner maximum keeps a negative alpha out of the root.
    const float paperAlpha = std::min(0.80F, paper * (0.42F + 0.38F * std::sqrt(std::max(0.0F, in.alpha))));
    return {c[0] * 0.94F, c[1] * 0.94F, c[2] * 0.94F, mix(glassAlpha, paperAlpha, l)};
}

} // namespace norlo
