#pragma once
// The GPU airflow layer's shading program (GLSL 3.30) and a plain C++ mirror of it, vertex by vertex and
// fragment by fragment, against which the GPU's output is checked.

#include <array>
#include <vector>

#include "Norlo/GUI/Xray/XrayFlowField.h"

namespace norlo {

struct AirflowUniforms {
    float time = 0;
    float laneCount = 0;
    std::array<float, 2> viewport{1, 1}; // drawable pixels
    float samples = XrayFlowField::samplesPerLane;
    float seatCount = 0;
    float lanesPerSeat = XrayFlowField::lanesPerSeat;
    float zoom = 1;
    std::array<float, 2> anchor{0.5F, 0.5F};
    float resolution = 1; // pixels per point
    float light = 0;
};

struct AirVertex {
    std::array<float, 2> position{}; // normalised canvas space (0…1, y down), after the zoom
    std::array<float, 2> uv{};
    float progress = 0;
    float alpha = 0;
    float kind = 0; // 0 ribbon, 1 blade
};

// What the program reads besides the uniforms.
struct AirflowTables {
    const std::vector<std::array<float, 2>>* points = nullptr;
    const std::vector<std::array<float, 4>>* seats = nullptr;
    const std::vector<std::array<float, 4>>* styles = nullptr;
    const std::vector<std::array<float, 2>>* motion = nullptr;
    const std::vector<float>* lengths = nullptr;
};

struct AirflowShading {
    static constexpr int segments = 9;
    static constexpr int ribbonVertices = 54;
    static constexpr int bladeVertices = 6;
    static constexpr int bladesPerSeat = 18;
    static constexpr int darkRibbons = 560;
    static constexpr int lightRibbons = 240;

    static float hash11(float p);
    static std::array<float, 2> magnify(std::array<float, 2> p, float zoom, std::array<float, 2> anchor);
    static float ribbonProfile(float u);
    static int seatOfLane(int lane, float lanesPerSeat, float seatCount);
    // Where along its lane the head of ribbon n is.
    static float head(int instance, float time, float phase);

    static AirVertex ribbonVertex(int vertex, int instance, const AirflowUniforms& u, const AirflowTables& t);
    static AirVertex bladeVertex(int vertex, int instance, const AirflowUniforms& u, const AirflowTables& t);
    // Colour (not premultiplied) and opacity of a fragment.
    static std::array<float, 4> fragment(const AirVertex& in, float light);

    // The program's source text.
    static const char* vertexSource();
    static const char* fragmentSource();
};

} // namespace norlo
