#pragma once
// The GPU airflow layer of the "Advanced" mode: ribbons travelling along the flow field's lanes and the
// fans' blades, drawn by the airflow shading program on a transparent overlay that lets clicks through.
// The program draws into an offscreen framebuffer of the layer's own context, on a display of the layer's
// own (`AirflowContext`), and the frame is shown as a picture: the window itself never turns to OpenGL
// composition, so once the layer is gone (Advanced switched off) nothing of OpenGL is left in it, and
// the driver's screen and threads go with the layer's display. Without an OpenGL context (a machine
// without a GPU driver) it draws nothing.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include "Norlo/GUI/Xray/AirflowMotion.h"
#include "Norlo/GUI/Xray/AirflowShading.h"
#include "Norlo/GUI/Xray/XrayFlowField.h"

namespace norlo {

class AirflowContext;
class XrayAirTimer;

class AnimatedAirflow : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameInterval = 33; // ms: up to 30 frames a second

    explicit AnimatedAirflow(QWidget* parent = nullptr);
    // Whether the layer can draw here (asked once): on X11 or Wayland, with an OpenGL 3.3 context. Elsewhere
    // (the offscreen platform of tests and pictures, a machine without a GPU driver) hosts draw the air
    // themselves instead.
    static bool isAvailable();
    ~AnimatedAirflow() override;

    // The layer's inputs: the field, speeds per seat (fraction of the maximum), whether it may animate,
    // the inspection zoom about an anchor (unit point), the resolution multiplier and the printing.
    void setInputs(const XrayFlowField& field, const std::vector<double>& speeds, bool enabled, double zoom,
                   std::array<double, 2> anchor, double resolution, bool light);

    // Rectangles (view points) left clear of air: the controls laid over the X-ray. The layer is
    // composed above its siblings, so it keeps out of their way itself.
    void setHoles(std::vector<QRectF> holes);
    const std::vector<QRectF>& holes() const { return holes_; }

    // The drawable's density in pixels per point (1…3), changed only by more than 0.01.
    double resolutionScale() const { return resolutionScale_; }
    // The drawable for a view size in points: one pixel per point at scale 1, whatever the screen.
    static QSize drawableSize(QSizeF points, double scale);
    // What the program reads for a drawable of that size.
    AirflowUniforms uniforms(QSize drawable) const;
    // Frames read this clock (seconds) instead of the running one, so a frame can be reproduced.
    void setFixedClock(std::optional<double> seconds) { fixedClock_ = seconds; }

    const AirflowMotion& motion() const { return motion_; }
    // Whether the program compiled and the tables are on the GPU.
    bool isReady() const { return ready_; }
    bool isAnimating() const;
    // A shader text to compile instead of the program (tests of the failure path).
    void setShaderOverride(QString vertex, QString fragment);
    // Draws a frame now and returns it (transparent without OpenGL): what the layer shows, in device
    // pixels, premultiplied.
    QImage grabFramebuffer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Makes the layer's context current, creating it and building the program the first time; false
    // without OpenGL.
    bool makeCurrent();
    void initializeGL();
    // Draws one frame into the framebuffer of the layer's size and reads it into frame_.
    void renderFrame();
    // The program's frame into the bound framebuffer of `target` pixels; false when there is nothing to
    // draw (no tables, no seats).
    bool drawInto(QSize target);
    // A new frame at the next paint (the clock ticked, or the inputs changed).
    void requestFrame();
    QSize deviceSize() const;
    void upload();
    void updateTimer();
    void releaseGL();
    void draw(QSize drawable);
    void clearHoles();
    // Builds the program from its two texts; false (and a line on standard output) when it does not build.
    bool buildProgram(const QString& vertex, const QString& fragment);
    // Reads the bound framebuffer of `size` pixels into frame_, top row first, premultiplied.
    void readFrame(QSize size);

    // A framebuffer with one colour buffer (RGBA, 8 bits a channel) of a fixed size.
    struct Framebuffer {
        unsigned framebuffer = 0;
        unsigned colour = 0;
        QSize size;
        bool isValid() const { return framebuffer != 0; }
    };
    static Framebuffer makeFramebuffer(QSize size);
    static void deleteFramebuffer(Framebuffer& target);

    const XrayFlowField* field_ = nullptr;
    AirflowMotion motion_;
    bool enabled_ = false;
    bool ready_ = false;
    bool glReady_ = false;
    bool pendingUpload_ = false;
    QString vertexOverride_;
    QString fragmentOverride_;
    unsigned program_ = 0;
    unsigned vao_ = 0;
    std::array<unsigned, 5> buffers_{};
    std::array<unsigned, 5> textures_{};
    XrayAirTimer* timer_ = nullptr; // stops while the window is hidden, minimised, unmapped or covered
    QElapsedTimer clock_;
    std::optional<double> fixedClock_;
    double resolutionScale_ = 1;
    std::vector<QRectF> holes_;
    Framebuffer drawable_;
    std::unique_ptr<AirflowContext> context_;
    Framebuffer target_; // the frame at the layer's size in device pixels
    bool contextTried_ = false;
    bool frameDue_ = true;
    QImage frame_;
};

} // namespace norlo
