/*
 * Renders the airflow offscreen with OpenGL and paints the result into the widget as a picture.
 * Inputs, size changes and the timer merely mark a frame as due; paintEvent then has renderFrame
 * make it. That makes the context current (building context and program at first use), lets
 * drawInto upload tables, advance the motion and draw, and reads the pixels back. GL calls belong
 * between makeCurrent and doneCurrent. The field is held by pointer and read during a later paint,
 * so it has to outlive the setInputs call.
 */
#include "Norlo/GUI/Xray/AnimatedAirflow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QGuiApplication>
#include <QPainter>

// Must stand before the include: without it glcorearb.h declares just the function pointer types,
// not the functions called here.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "Norlo/GUI/Kit/MemoryRelease.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Xray/AirflowContext.h"
#include "Norlo/GUI/Xray/XrayAirTimer.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {
// The values index buffers_, textures_ and samplerNames and are the texture units too, so the
// order here and in the names must agree.
enum Table { points = 0, seats = 1, styles = 2, motionTable = 3, lengths = 4 };
const char* const samplerNames[] = {"points", "seats", "styles", "motion", "lengths"};

// A shader's or a program's log, or an empty text (`lengthOf` and `logOf` are GL's getters of the one kind).
template <class LengthOf, class LogOf> QString infoLog(GLuint id, LengthOf lengthOf, LogOf logOf) {
    GLint length = 0;
    lengthOf(id, GL_INFO_LOG_LENGTH, &length);
    // At least one zero byte, so the text is terminated even when GL reports no log.
    QByteArray log(std::max(length, 1), '\0');
    logOf(id, length, nullptr, log.data());
    return QString::fromUtf8(log.constData());
}

QString shaderLog(GLuint shader) {
    return infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

QString programLog(GLuint program) {
    return infoLog(program, glGetProgramiv, glGetProgramInfoLog);
}

// A compiled shader, or 0 with its log.
GLuint compileShader(GLenum kind, const QString& source, QString& log) {
    // `data` points into this array, so it has to live until glShaderSource has copied the text.
    const QByteArray text = source.toUtf8();
    const char* data = text.constData();
    const auto length = static_cast<GLint>(text.size());
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &data, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        log = shaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
} // namespace

AnimatedAirflow::AnimatedAirflow(QWidget* parent) : QWidget(parent) {
    // Clicks and moves go to what lies beneath, as the layer is just a picture over it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // No GL is touched in the constructor; the context waits for the first frame, so a layer that
    // is never painted does not load a driver for drawing.
    timer_ = new XrayAirTimer(
        this, frameInterval, [this] { return enabled_ && !reduceMotion(); }, [this] { requestFrame(); });
    clock_.start();
}

bool AnimatedAirflow::isAvailable() {
    // On a window system (X11 or Wayland): the layer draws on a display of its own, needing none of the
    // window's, and its frames reach the screen as pictures through the window. Offscreen (the tests, the
    // catalogue) it draws nothing, as on a machine without a GPU. The trial context's display is closed
    // again.
    static const bool available = [] {
        const QString platform = QGuiApplication::platformName();
        // The platform is tested first, so that elsewhere no trial context is made. Being static,
        // the answer is found once and kept for the process.
        return (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) &&
               AirflowContext::canCreate();
    }();
    return available;
}

AnimatedAirflow::~AnimatedAirflow() {
    // Everything of OpenGL goes while the layer's context is current, before the context itself; the
    // context's going closes the layer's display, which takes the driver's screen and threads with it.
    if (context_ && context_->makeCurrent()) {
        releaseGL();
        if (program_ != 0) {
            glDeleteProgram(program_);
            program_ = 0;
        }
        // target_ needs its own call: releaseGL leaves it alone, and returns early if setting up
        // failed.
        deleteFramebuffer(target_);
        context_->doneCurrent();
    }
    // The context must go before the memory is released below, as what it still holds could not be
    // given back.
    context_.reset();
    // The context's buffers are freed, but the allocator and the driver's code pages would keep them with
    // the process for its life.
    if (contextTried_) {
        // Decided by the attempt, not by the context, which is null by now in either case.
        MemoryRelease::releaseSoon(MemoryRelease::Scope::glDriver);
    }
}

// Makes the context at the first call and only makes it current afterwards. True means a current
// context, not a usable program; renderFrame checks that separately. A caller that gets true has
// to call doneCurrent.
bool AnimatedAirflow::makeCurrent() {
    if (context_) {
        return context_->makeCurrent();
    }
    if (contextTried_) {
        return false;
    }
    // Set before the attempt, so a failure is final for this layer and a machine without a driver
    // is not asked again at each frame.
    contextTried_ = true;
    if (!isAvailable()) {
        return false; // no window system to show the frames on, or no GPU driver: the layer stays empty
    }
    context_ = AirflowContext::create();
    if (!context_ || !context_->makeCurrent()) {
        context_.reset();
        return false; // no GPU driver: the layer stays empty
    }
    static bool rendererNamed = false;
    if (!rendererNamed && qEnvironmentVariableIsSet("NORLO_DEBUG")) {
        // Which renderer draws the layer (a GPU's, or the software one) says much of what it costs: told
        // when tracing, as the measurements ask for it; the layer says nothing else unless it fails.
        rendererNamed = true;
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        std::fprintf(stderr, "airflow layer renderer: %s\n", renderer != nullptr ? renderer : "unknown");
        std::fflush(stderr);
    }
    // Reached once in a layer's life, since later calls return from the branch for an existing
    // context.
    initializeGL();
    return true;
}

void AnimatedAirflow::requestFrame() {
    // update() merely queues a paint, so several requests before it result in a single frame.
    frameDue_ = true;
    update();
}

void AnimatedAirflow::setShaderOverride(QString vertex, QString fragment) {
    // initializeGL reads these once, so they take effect only if set before the first frame.
    vertexOverride_ = std::move(vertex);
    fragmentOverride_ = std::move(fragment);
}

void AnimatedAirflow::setInputs(const XrayFlowField& field, const std::vector<double>& speeds, bool enabled,
                                double zoom, std::array<double, 2> anchor, double resolution, bool light) {
    // Only the address is kept; upload() reads the tables when the next frame is drawn.
    field_ = &field;
    const auto result = motion_.update(field, speeds, zoom, anchor, light, true);
    // The earlier request is kept: a second update with the same field reports no upload, though
    // the first may not have been drawn yet.
    pendingUpload_ = pendingUpload_ || result.upload;
    const double scale = AirflowMotion::clampedResolution(resolution);
    // The tolerance of 0.01 keeps tiny changes of scale, as during a zoom, from making a new
    // framebuffer each time.
    if (AirflowMotion::needsResize(resolutionScale_, scale)) {
        resolutionScale_ = scale;
        requestFrame();
    }
    // A field without lanes or seats hides the layer even when it is asked for, as there is
    // nothing to place.
    enabled_ = enabled && field.laneCount > 0 && !field.seats.empty();
    setVisible(enabled_);
    updateTimer();
    if (result.zoomChanged || result.upload) {
        requestFrame();
    }
}

void AnimatedAirflow::setHoles(std::vector<QRectF> holes) {
    if (holes != holes_) {
        holes_ = std::move(holes);
        requestFrame();
    }
}

// 400 by 250 points at a scale of 1.5 give 600 by 375 pixels. The scale is held to 1…3, and each
// side to at least 1, since a framebuffer without area is not complete.
QSize AnimatedAirflow::drawableSize(QSizeF points, double scale) {
    const double s = AirflowMotion::clampedResolution(scale);
    return {std::max(1, saturatingInt(points.width() * s, Rounding::toNearest, 1)),
            std::max(1, saturatingInt(points.height() * s, Rounding::toNearest, 1))};
}

AirflowUniforms AnimatedAirflow::uniforms(QSize drawable) const {
    AirflowUniforms u;
    u.time = motion_.animationTime;
    u.laneCount = static_cast<float>(motion_.laneCount);
    u.viewport = {static_cast<float>(drawable.width()), static_cast<float>(drawable.height())};
    u.samples = static_cast<float>(XrayFlowField::samplesPerLane);
    u.seatCount = static_cast<float>(motion_.seatCount);
    u.lanesPerSeat = static_cast<float>(XrayFlowField::lanesPerSeat);
    u.zoom = motion_.zoom;
    u.anchor = motion_.anchor;
    // Taken from the real drawable instead of resolutionScale_, so the shader's point size
    // includes the rounding to whole pixels: 1200 pixels over a width of 600 give 2. The inner
    // maximum guards a width of 0.
    u.resolution =
        std::max(static_cast<float>(drawable.width()) / static_cast<float>(std::max(1, width())), 1.0F);
    u.light = motion_.light;
    return u;
}

void AnimatedAirflow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Inputs may have changed while the layer was hidden, so the old picture is not relied on.
    requestFrame();
    updateTimer();
}

void AnimatedAirflow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

void AnimatedAirflow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    requestFrame();
}

void AnimatedAirflow::paintEvent(QPaintEvent*) {
    // A frame is drawn on the layer's clock and when its inputs change; a repaint of what lies beneath
    // shows the last one again.
    if (frameDue_) {
        renderFrame();
    }
    if (frame_.isNull()) {
        return;
    }
    QPainter p(this);
    // Drawn into the widget's rectangle, so a picture from before a change of size or density is
    // stretched to fit.
    p.drawImage(QRectF(rect()), frame_);
}

QImage AnimatedAirflow::grabFramebuffer() {
    // Renders whether or not a frame is due, which also moves the animation on by the time passed.
    renderFrame();
    if (!frame_.isNull()) {
        return frame_;
    }
    // Without a frame the caller still gets a picture of the expected size, fully transparent.
    QImage empty(deviceSize(), QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
}

// The size of the frame in the screen's pixels, which can differ from the density the airflow is
// drawn at.
QSize AnimatedAirflow::deviceSize() const {
    const double dpr = devicePixelRatioF();
    return {std::max(1, saturatingInt(width() * dpr, Rounding::toNearest, 1)),
            std::max(1, saturatingInt(height() * dpr, Rounding::toNearest, 1))};
}

bool AnimatedAirflow::isAnimating() const {
    return timer_->isActive();
}

void AnimatedAirflow::updateTimer() {
    timer_->refresh();
}

bool AnimatedAirflow::buildProgram(const QString& vertex, const QString& fragment) {
    QString log;
    const GLuint vertexShader = compileShader(GL_VERTEX_SHADER, vertex, log);
    // The fragment shader is skipped if the vertex shader failed, so the log keeps the first
    // error.
    const GLuint fragmentShader = vertexShader == 0 ? 0 : compileShader(GL_FRAGMENT_SHADER, fragment, log);
    if (fragmentShader != 0) {
        program_ = glCreateProgram();
        glAttachShader(program_, vertexShader);
        glAttachShader(program_, fragmentShader);
        glLinkProgram(program_);
        GLint linked = GL_FALSE;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            log = programLog(program_);
            // Set back to 0 after deletion, because 0 is the mark of failure for the test below,
            // for renderFrame and for the destructor.
            glDeleteProgram(program_);
            program_ = 0;
        }
    }
    // The program keeps what it was linked from; the shaders themselves are not needed again.
    glDeleteShader(vertexShader);
    // GL ignores the name 0, so this also holds after a failed compilation; a shader still
    // attached goes when its program does.
    glDeleteShader(fragmentShader);
    if (program_ == 0) {
        std::fprintf(stdout, "airflow shader failed to compile: %s\n", log.simplified().toUtf8().constData());
        std::fflush(stdout);
        return false;
    }
    return true;
}

void AnimatedAirflow::initializeGL() {
    const QString vertex =
        vertexOverride_.isEmpty() ? QString::fromLatin1(AirflowShading::vertexSource()) : vertexOverride_;
    const QString fragment = fragmentOverride_.isEmpty()
                                 ? QString::fromLatin1(AirflowShading::fragmentSource())
                                 : fragmentOverride_;
    // On failure glReady_ stays false, and renderFrame leaves the layer empty from then on.
    if (!buildProgram(vertex, fragment)) {
        return;
    }
    // The core profile draws only with a vertex array bound, even though this one has no
    // attributes: the shader works out its vertices from gl_VertexID.
    glGenVertexArrays(1, &vao_);
    glGenBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
    glGenTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    glReady_ = true;
    // The new buffers are empty, so the tables have to be sent whatever motion_ reported before.
    pendingUpload_ = true;
}

// Needs the context current. The flag makes a second call harmless and avoids deleting names that
// were not generated.
void AnimatedAirflow::releaseGL() {
    if (!glReady_) {
        return;
    }
    glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
    glDeleteVertexArrays(1, &vao_);
    deleteFramebuffer(drawable_);
    glReady_ = false;
    ready_ = false;
}

void AnimatedAirflow::upload() {
    if (field_ == nullptr || field_->points.empty()) {
        return;
    }
    auto fill = [this](int table, const void* data, std::size_t bytes, GLenum format) {
        glBindBuffer(GL_TEXTURE_BUFFER, buffers_[static_cast<std::size_t>(table)]);
        // At least 16 bytes, one texel of the largest format used here, so that an empty table
        // still has storage behind its texture.
        glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(bytes, 16)), nullptr,
                     GL_DYNAMIC_DRAW);
        if (bytes > 0) {
            glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
        }
        glBindTexture(GL_TEXTURE_BUFFER, textures_[static_cast<std::size_t>(table)]);
        // The format tells the shader how many floats make a texel, so it must match the element
        // type of the table.
        glTexBuffer(GL_TEXTURE_BUFFER, format, buffers_[static_cast<std::size_t>(table)]);
    };
    const XrayFlowField& f = *field_;
    fill(points, f.points.data(), f.points.size() * sizeof(f.points[0]), GL_RG32F);
    fill(seats, f.seats.data(), f.seats.size() * sizeof(f.seats[0]), GL_RGBA32F);
    fill(styles, f.seatStyle.data(), f.seatStyle.size() * sizeof(f.seatStyle[0]), GL_RGBA32F);
    fill(lengths, f.laneLengths.data(), f.laneLengths.size() * sizeof(float), GL_R32F);
    // Only ties the buffer to its texture. draw() refills the same buffer object at each frame,
    // and the tie lasts.
    fill(motionTable, nullptr, 0, GL_RG32F);
    ready_ = true;
}

// Uses a renderbuffer, since the result is just copied or read back and not sampled by a shader.
// The new framebuffer is left bound, so callers bind the one they need afterwards.
AnimatedAirflow::Framebuffer AnimatedAirflow::makeFramebuffer(QSize size) {
    Framebuffer made;
    made.size = size;
    glGenRenderbuffers(1, &made.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, made.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width(), size.height());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &made.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, made.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, made.colour);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        deleteFramebuffer(made); // too large for the driver: no frame
    }
    return made;
}

void AnimatedAirflow::deleteFramebuffer(Framebuffer& target) {
    if (target.framebuffer != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &target.framebuffer);
    }
    if (target.colour != 0) {
        glDeleteRenderbuffers(1, &target.colour);
    }
    // Clearing the names makes a repeated call do nothing, so callers need not check first.
    target = Framebuffer{};
}

void AnimatedAirflow::renderFrame() {
    // Cleared before any of the early returns, so a failed frame is not tried again at each
    // repaint but waits for the next request.
    frameDue_ = false;
    if (!makeCurrent()) {
        frame_ = QImage();
        return;
    }
    if (!glReady_ || program_ == 0) {
        // An empty picture makes paintEvent draw nothing instead of showing an outdated frame.
        frame_ = QImage();
        context_->doneCurrent();
        return;
    }
    const QSize target = deviceSize();
    // The target is kept from frame to frame and made anew only when its size in pixels changes.
    if (!target_.isValid() || target_.size != target) {
        deleteFramebuffer(target_);
        target_ = makeFramebuffer(target);
    }
    if (!target_.isValid()) {
        frame_ = QImage();
        context_->doneCurrent();
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glViewport(0, 0, target.width(), target.height());
    // Fully transparent, so what lies beneath shows between the ribbons. The colour stays set and
    // also serves the clear in drawInto.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (drawInto(target)) {
        readFrame(target);
    } else {
        frame_ = QImage();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    context_->doneCurrent();
}

void AnimatedAirflow::readFrame(QSize size) {
    // The last frame's picture is written over when nothing else holds it (the paint has finished with it).
    if (frame_.size() != size || frame_.format() != QImage::Format_ARGB32_Premultiplied) {
        frame_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // QImage gives a null picture when its memory cannot be had; there is nothing to read into
    // then.
    if (frame_.isNull()) {
        return;
    }
    // Blue, green, red, alpha in memory is the picture's own layout; the framebuffer's rows are tightly
    // packed and counted from the bottom.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL counts this in pixels, and a pixel has 4 bytes: a line of 2400 bytes is 600.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(frame_.bytesPerLine() / 4));
    // This pair of format and type yields 32-bit words with alpha on top, as ARGB32 stores them.
    // bits() detaches first, so a picture handed out by grabFramebuffer is not written over.
    glReadPixels(0, 0, size.width(), size.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, frame_.bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // GL delivers the bottom row first, hence the vertical flip; moving the picture in lets Qt
    // reuse its memory.
    frame_ = std::move(frame_).mirrored(false, true);
    frame_.setDevicePixelRatio(devicePixelRatioF());
}

// Returns false when there is nothing to show, which makes the caller drop the frame. Expects
// target_ to be bound and cleared, and leaves it bound again when it returns true.
bool AnimatedAirflow::drawInto(QSize target) {
    // Comes before the test of ready_, which upload() sets.
    if (pendingUpload_) {
        upload();
        pendingUpload_ = false;
    }
    // A fixed clock takes the place of the running one, which counts milliseconds; motion_ works
    // in seconds.
    const double now = fixedClock_ ? *fixedClock_ : static_cast<double>(clock_.elapsed()) / 1000.0;
    const double dt = motion_.frame(now);
    if (!ready_ || !motion_.step(dt)) {
        return false;
    }
    // The drawable follows the layer's own density, not the screen's; when the two differ the frame is
    // drawn into a texture of its own and scaled onto the layer's frame.
    const QSize drawable = drawableSize(size(), resolutionScale_);
    if (drawable == target) {
        // With equal sizes the frame is drawn straight into the target, so the intermediate one is
        // freed.
        deleteFramebuffer(drawable_);
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
        draw(drawable);
    } else {
        if (!drawable_.isValid() || drawable_.size != drawable) {
            deleteFramebuffer(drawable_);
            drawable_ = makeFramebuffer(drawable);
        }
        if (!drawable_.isValid()) {
            return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, drawable_.framebuffer);
        glClear(GL_COLOR_BUFFER_BIT);
        draw(drawable);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawable_.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.framebuffer);
        // Linear filtering smooths the scaling, for instance from 600 by 375 to 800 by 500 pixels.
        glBlitFramebuffer(0, 0, drawable.width(), drawable.height(), 0, 0, target.width(), target.height(),
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // The blit needed separate bindings for reading and drawing; clearHoles and readFrame
        // expect both on the target.
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    }
    glViewport(0, 0, target.width(), target.height());
    // Holes are cut after the scaling, so their edges fall on the screen's pixels and are not
    // blurred by the filter.
    clearHoles();
    return true;
}

void AnimatedAirflow::clearHoles() {
    if (holes_.empty()) {
        return;
    }
    const double dpr = devicePixelRatioF();
    const int h = saturatingInt(height() * dpr, Rounding::toNearest, 0);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    for (const QRectF& hole : holes_) {
        // toAlignedRect rounds outwards, so a pixel partly covered by a hole is cleared too. A
        // hole at y 10 of height 20, in a widget 100 high at a ratio of 2, gives y 20 and height
        // 40, so the scissor starts at 200 - 20 - 40 = 140.
        const QRect px =
            QRectF(hole.x() * dpr, hole.y() * dpr, hole.width() * dpr, hole.height() * dpr).toAlignedRect();
        // GL counts rows from the bottom.
        glScissor(px.x(), h - px.y() - px.height(), px.width(), px.height());
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Left on, the scissor would also confine the clears and blits of the next frame to the last
    // hole.
    glDisable(GL_SCISSOR_TEST);
}

void AnimatedAirflow::draw(QSize drawable) {
    const auto table = motion_.motionTable();
    glBindBuffer(GL_TEXTURE_BUFFER, buffers_[motionTable]);
    // Eight bytes are one (speed, phase) pair. Giving the buffer new storage spares the driver
    // from waiting for a draw that still reads the old one.
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(table.size() * 8, 8)),
                 table.data(), GL_DYNAMIC_DRAW);

    const AirflowUniforms u = uniforms(drawable);
    glViewport(0, 0, drawable.width(), drawable.height());
    glEnable(GL_BLEND);
    // Colour is weighted by the source alpha but alpha itself is not, which yields the
    // premultiplied pixels readFrame expects: 0.8 at an opacity of 0.5 on a clear ground gives 0.4
    // and 0.5. A single pair of factors would store an alpha of 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    // A name the program lacks gives -1, which glUniform ignores, so an override shader may leave
    // uniforms out.
    const auto at = [this](const char* name) { return glGetUniformLocation(program_, name); };
    glBindVertexArray(vao_);
    for (int i = 0; i < 5; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_BUFFER, textures_[static_cast<std::size_t>(i)]);
        // Table i sits on unit i, and the sampler of that name is pointed at it.
        glUniform1i(at(samplerNames[i]), i);
    }
    glUniform1f(at("time"), u.time);
    glUniform1f(at("laneCount"), u.laneCount);
    glUniform2f(at("viewport"), u.viewport[0], u.viewport[1]);
    glUniform1f(at("samples"), u.samples);
    glUniform1f(at("seatCount"), u.seatCount);
    glUniform1f(at("lanesPerSeat"), u.lanesPerSeat);
    glUniform1f(at("zoom"), u.zoom);
    glUniform2f(at("anchor"), u.anchor[0], u.anchor[1]);
    glUniform1f(at("resolution"), u.resolution);
    glUniform1f(at("light"), u.light);
    glUniform1i(at("blades"), 0);
    // No vertex data is bound: 54 vertices per ribbon exist just as numbers. A light ground gets
    // 240 ribbons instead of 560.
    glDrawArraysInstanced(GL_TRIANGLES, 0, AirflowShading::ribbonVertices,
                          u.light > 0.5F ? AirflowShading::lightRibbons : AirflowShading::darkRibbons);
    // Blades come second and so blend over the ribbons; 3 seats make 54 instances.
    if (motion_.seatCount > 0) {
        glUniform1i(at("blades"), 1);
        glDrawArraysInstanced(GL_TRIANGLES, 0, AirflowShading::bladeVertices,
                              motion_.seatCount * AirflowShading::bladesPerSeat);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
}

} // namespace norlo
