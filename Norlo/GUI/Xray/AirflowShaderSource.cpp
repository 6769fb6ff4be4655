// The GLSL 3.30 text of the airflow shading program; it mirrors AirflowShading.cpp line by line.
#include "Norlo/GUI/Xray/AirflowShading.h"

namespace norlo {

const char* AirflowShading::vertexSource() {
    return R"(#version 330 core
uniform float time;
uniform float laneCount;
uniform vec2 viewport;
uniform float samples;
uniform float seatCount;
uniform float lanesPerSeat;
uniform float zoom;
uniform vec2 anchor;
uniform float resolution;
uniform int blades;
uniform samplerBuffer points;
uniform samplerBuffer seats;
uniform samplerBuffer styles;
uniform samplerBuffer motion;
uniform samplerBuffer lengths;

out vec2 vUv;
out float vProgress;
out float vAlpha;
out float vKind;

float hash11(float p) {
    float q = fract(0.1031 * p);
    q = q * (q + 33.33);
    q = q * (q + q);
    return fract(q);
}

vec2 magnify(vec2 p) { return (p - anchor) * zoom + anchor; }

vec2 pointAt(int i) { return texelFetch(points, i).xy; }

vec2 sampleLane(int lane, int n, float t) {
    float f = clamp(t, 0.0, 0.99999) * float(n - 1);
    int i0 = int(floor(f));
    int i1 = min(i0 + 1, n - 1);
    return mix(pointAt(lane * n + i0), pointAt(lane * n + i1), f - float(i0));
}

vec2 laneNormal(int lane, int n, float t, vec2 vp) {
    float d = 0.6 / float(n);
    vec2 a = sampleLane(lane, n, max(0.0, t - d));
    vec2 b = sampleLane(lane, n, min(1.0, t + d));
    vec2 diff = (b - a) * vp + vec2(0.00001, 0.0);
    vec2 tangent = length(diff) > 0.0 ? normalize(diff) : vec2(0.0);
    return vec2(-tangent.y, tangent.x);
}

float ribbonProfile(float u) { return pow(smoothstep(0.0, 1.0, u), 0.55) * (1.0 - 0.18 * u); }

void airflowVertex(int v, int inst, vec2 vp) {
    int n = int(samples);
    int lanes = max(1, int(laneCount));
    int lane = inst % lanes;
    int seat = min(lane / max(1, int(lanesPerSeat)), max(0, int(seatCount) - 1));
    vec2 m = texelFetch(motion, seat).xy;
    float speed = m.x;
    float phase = m.y;
    float fn = float(inst);
    float seed = hash11(fn + 3.7);
    float sizeSeed = hash11(fn + 217.9);
    float spread = hash11(fn + 91.3);
    float paceSeed = hash11(fn + 55.1);
    float waveSeed = hash11(fn + 707.3);
    float pace = mix(0.68, 1.42, paceSeed * paceSeed);
    float head = fract(seed + (0.035 * time + 0.275 * phase) * pace);
    vec4 tier;
    float tierAlpha;
    if (sizeSeed < 0.30) { tier = vec4(34.0, 92.0, 7.0, 15.0); tierAlpha = 0.16; }
    else if (sizeSeed < 0.66) { tier = vec4(10.0, 30.0, 1.0, 2.0); tierAlpha = 1.0; }
    else if (sizeSeed < 0.93) { tier = vec4(16.0, 52.0, 2.2, 5.0); tierAlpha = 0.82; }
    else { tier = vec4(22.0, 74.0, 4.0, 9.0); tierAlpha = 0.5; }
    float len = mix(tier.x, tier.y, speed);
    float width = mix(tier.z, tier.w, speed) * mix(0.78, 1.24, spread);
    float lanePx = max(1.0, texelFetch(lengths, lane).x * vp.x);
    float span = clamp(len / lanePx, 0.004, 0.3);
    int seg = min(v / 6, 8);
    int corner = v % 6;
    float ua = float(seg) / 9.0;
    float ub = float(seg + 1) / 9.0;
    float along = (corner == 1 || corner == 2 || corner == 4) ? ub : ua;
    float side = (corner == 2 || corner == 4 || corner == 5) ? 1.0 : -1.0;
    float t = clamp(head - span * (1.0 - along), 0.0, 1.0);
    vec2 base = sampleLane(lane, n, t);
    vec2 normal = laneNormal(lane, n, t, vp);
    float w = width * ribbonProfile(along);
    float band = mix(-1.0, 1.0, spread) * mix(5.0, 17.0, speed);
    float meander = sin(7.0 * t + 6.283 * waveSeed) * mix(1.5, 5.0, speed);
    vec2 p = magnify(base + normal * (side * w + band + meander) / vp);
    gl_Position = vec4(2.0 * p.x - 1.0, 1.0 - 2.0 * p.y, 0.0, 1.0);
    vUv = vec2(along, side);
    vAlpha = mix(0.13, 0.62, speed) * tierAlpha * smoothstep(0.0, 0.05, head) * (1.0 - smoothstep(0.9, 1.0, head));
    vProgress = clamp(t + (waveSeed - 0.5) * 0.12, 0.0, 1.0);
    vKind = 0.0;
}

void bladeVertex(int v, int inst, vec2 vp) {
    vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, -1.0), vec2(1.0, 1.0),
                              vec2(-1.0, 1.0));
    vec2 corner = corners[v];
    int seat = min(inst / 18, max(0, int(seatCount) - 1));
    int bladeIndex = inst % 18;
    float valid = float(inst / 18) < seatCount ? 1.0 : 0.0;
    vec4 s = texelFetch(seats, seat);
    vec4 st = texelFetch(styles, seat);
    float phase = texelFetch(motion, seat).y;
    vec2 centre = vec2(s.x * vp.x, s.y * vp.y);
    float radius = s.z * vp.x;
    float angle = float(bladeIndex) / 18.0 * 6.28318530718 + s.w * phase * 6.4;
    vec2 radial = vec2(cos(angle), sin(angle));
    vec2 point;
    if (st.x > 0.5) {
        float halfHeight = radius * st.y * 0.5;
        float reach = halfHeight * (0.34 + 0.66 * abs(radial.y));
        vec2 tip = vec2(centre.x + radial.x * radius * 0.86, centre.y);
        point = tip + vec2(corner.x * 2.0, corner.y * reach);
        if (radial.y <= -0.15) { valid = 0.0; }
    } else {
        float lean = radians(15.0);
        vec2 inner = centre + radial * radius * 0.446;
        float tipAngle = angle + s.w * lean;
        vec2 outer = centre + vec2(cos(tipAngle), sin(tipAngle)) * radius * 0.589;
        vec2 diff = outer - inner;
        vec2 axis = normalize(diff + vec2(0.00001, 0.0));
        vec2 across = vec2(-axis.y, axis.x);
        vec2 mid = (inner + outer) * 0.5;
        point = mid + axis * corner.x * length(diff) * 0.5 + across * corner.y * radius * 0.032;
    }
    vec2 p = magnify(point / vp);
    gl_Position = vec4(2.0 * p.x - 1.0, 1.0 - 2.0 * p.y, 0.0, 1.0);
    vUv = corner;
    vProgress = 0.0;
    vAlpha = valid;
    vKind = 1.0;
}

// GLSL enters each stage at main: it runs the named function of this draw.
void main() {
    vec2 vp = viewport / max(1.0, resolution);
    if (blades == 1) {
        bladeVertex(gl_VertexID, gl_InstanceID, vp);
    } else {
        airflowVertex(gl_VertexID, gl_InstanceID, vp);
    }
}
)";
}

// The `in` variables must match the vertex text's `out` variables in name and type, or the program
// does not link. They arrive interpolated over each triangle, so vUv.y runs from -1 to 1 across a
// ribbon and the exponentials fall off from its middle line. vKind is the same at each vertex of a
// shape, so it stays 0 or 1 and the 0.5 test separates ribbons from blades. The colour leaves
// without being multiplied by its opacity, which the blending in AnimatedAirflow::draw does.
// Numbers changed here must be changed in AirflowShading::fragment as well.
const char* AirflowShading::fragmentSource() {
    return R"(#version 330 core
uniform float light;
in vec2 vUv;
in float vProgress;
in float vAlpha;
in float vKind;
out vec4 colour;

void airflowFragment() {
    float L = light;
    if (vKind > 0.5) {
        float d = dot(vUv, vUv);
        float edge = 1.0 - smoothstep(0.72, 1.0, d);
        vec3 c = mix(vec3(0.84, 0.88, 0.91), vec3(0.16, 0.23, 0.28), L);
        colour = vec4(c, edge * mix(0.26, 0.42, L) * vAlpha);
        return;
    }
    float d = vUv.y * vUv.y;
    float haze = exp(-1.7 * d);
    float core = exp(-8.5 * d);
    float glass = 0.24 * haze + 0.72 * core;
    float paper = exp(-5.5 * d);
    vec3 cold = mix(vec3(0.22, 0.69, 0.96), vec3(0.059, 0.369, 0.549), L);
    vec3 white = mix(vec3(0.9, 0.98, 1.0), vec3(0.047, 0.243, 0.345), L);
    vec3 warm = mix(vec3(1.0, 0.7, 0.3), vec3(0.541, 0.353, 0.094), L);
    vec3 c = vProgress < 0.88 ? mix(cold, white, vProgress / 0.88) : mix(white, warm, (vProgress - 0.88) / 0.12);
    float glassAlpha = min(0.72, glass * vAlpha);
    float paperAlpha = min(0.80, paper * (0.42 + 0.38 * sqrt(max(0.0, vAlpha))));
    colour = vec4(c * 0.94, mix(glassAlpha, paperAlpha, L));
}

void main() { airflowFragment(); }
)";
}

} // namespace norlo
