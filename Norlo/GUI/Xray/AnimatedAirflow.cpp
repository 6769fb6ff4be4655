#include "Norlo/GUI/Xray/AnimatedAirflow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QPainter>

#include "Norlo/GUI/Kit/MemoryRelease.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Xray/XrayAirTimer.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {
enum Table { points = 0, seats = 1, styles = 2, motionTable = 3, lengths = 4 };
const char* const samplerNames[] = {"points", "seats", "styles", "motion", "lengths"};

QSurfaceFormat layerFormat() {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setAlphaBufferSize(8);
    return format;
}
} // namespace

AnimatedAirflow::AnimatedAirflow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    timer_ = new XrayAirTimer(
        this, frameInterval, [this] { return enabled_ && !reduceMotion(); }, [this] { requestFrame(); });
    clock_.start();
}

bool AnimatedAirflow::isAvailable() {
    static const bool available = [] {
        QOpenGLContext probe;
        return probe.create();
    }();
    return available;
}

AnimatedAirflow::~AnimatedAirflow() {
    // Everything of OpenGL goes while the layer's context is current, before the context itself.
    if (context_ && context_->makeCurrent(surface_.get())) {
        releaseGL();
        delete program_;
        program_ = nullptr;
        target_.reset();
        context_->doneCurrent();
    }
    context_.reset();
    surface_.reset();
    // The context's buffers are freed, but the allocator and the driver's code pages would keep them with
    // the process for its life.
    if (contextTried_) {
        MemoryRelease::releaseSoon(MemoryRelease::Scope::glDriver);
    }
}

bool AnimatedAirflow::makeCurrent() {
    if (context_) {
        return context_->makeCurrent(surface_.get());
    }
    if (contextTried_) {
        return false;
    }
    contextTried_ = true;
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(layerFormat());
    if (!context->create()) {
        return false; // no GPU: the layer stays empty
    }
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(context->format());
    surface->create();
    if (!surface->isValid() || !context->makeCurrent(surface.get())) {
        return false;
    }
    context_ = std::move(context);
    surface_ = std::move(surface);
    initializeGL();
    return true;
}

void AnimatedAirflow::requestFrame() {
    frameDue_ = true;
    update();
}

void AnimatedAirflow::setShaderOverride(QString vertex, QString fragment) {
    vertexOverride_ = std::move(vertex);
    fragmentOverride_ = std::move(fragment);
}

void AnimatedAirflow::setInputs(const XrayFlowField& field, const std::vector<double>& speeds, bool enabled,
                                double zoom, std::array<double, 2> anchor, double resolution, bool light) {
    field_ = &field;
    const auto result = motion_.update(field, speeds, zoom, anchor, light, true);
    pendingUpload_ = pendingUpload_ || result.upload;
    const double scale = AirflowMotion::clampedResolution(resolution);
    if (AirflowMotion::needsResize(resolutionScale_, scale)) {
        resolutionScale_ = scale;
        requestFrame();
    }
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
    u.resolution =
        std::max(static_cast<float>(drawable.width()) / static_cast<float>(std::max(1, width())), 1.0F);
    u.light = motion_.light;
    return u;
}

void AnimatedAirflow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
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
    p.drawImage(QRectF(rect()), frame_);
}

QImage AnimatedAirflow::grabFramebuffer() {
    renderFrame();
    if (!frame_.isNull()) {
        return frame_;
    }
    QImage empty(deviceSize(), QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
}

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

void AnimatedAirflow::initializeGL() {
    if (!initializeOpenGLFunctions()) {
        return; // no OpenGL 3.3: the layer stays empty
    }
    program_ = new QOpenGLShaderProgram(this);
    const QString vertex =
        vertexOverride_.isEmpty() ? QString::fromLatin1(AirflowShading::vertexSource()) : vertexOverride_;
    const QString fragment = fragmentOverride_.isEmpty()
                                 ? QString::fromLatin1(AirflowShading::fragmentSource())
                                 : fragmentOverride_;
    if (!program_->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
        !program_->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program_->link()) {
        std::fprintf(stdout, "airflow shader failed to compile: %s\n",
                     program_->log().simplified().toUtf8().constData());
        std::fflush(stdout);
        delete program_;
        program_ = nullptr;
        return;
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
    glGenTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    glReady_ = true;
    pendingUpload_ = true;
}

void AnimatedAirflow::releaseGL() {
    if (!glReady_) {
        return;
    }
    glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
    glDeleteVertexArrays(1, &vao_);
    drawable_.reset();
    glReady_ = false;
    ready_ = false;
}

void AnimatedAirflow::upload() {
    if (field_ == nullptr || field_->points.empty()) {
        return;
    }
    auto fill = [this](int table, const void* data, std::size_t bytes, GLenum format) {
        glBindBuffer(GL_TEXTURE_BUFFER, buffers_[static_cast<std::size_t>(table)]);
        glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(bytes, 16)), nullptr,
                     GL_DYNAMIC_DRAW);
        if (bytes > 0) {
            glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
        }
        glBindTexture(GL_TEXTURE_BUFFER, textures_[static_cast<std::size_t>(table)]);
        glTexBuffer(GL_TEXTURE_BUFFER, format, buffers_[static_cast<std::size_t>(table)]);
    };
    const XrayFlowField& f = *field_;
    fill(points, f.points.data(), f.points.size() * sizeof(f.points[0]), GL_RG32F);
    fill(seats, f.seats.data(), f.seats.size() * sizeof(f.seats[0]), GL_RGBA32F);
    fill(styles, f.seatStyle.data(), f.seatStyle.size() * sizeof(f.seatStyle[0]), GL_RGBA32F);
    fill(lengths, f.laneLengths.data(), f.laneLengths.size() * sizeof(float), GL_R32F);
    fill(motionTable, nullptr, 0, GL_RG32F);
    ready_ = true;
}

void AnimatedAirflow::renderFrame() {
    frameDue_ = false;
    frame_ = QImage();
    if (!makeCurrent()) {
        return;
    }
    if (!glReady_ || program_ == nullptr) {
        context_->doneCurrent();
        return;
    }
    const QSize target = deviceSize();
    if (!target_ || target_->size() != target) {
        target_ = std::make_unique<QOpenGLFramebufferObject>(target);
    }
    target_->bind();
    glViewport(0, 0, target.width(), target.height());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (drawInto(target)) {
        frame_ = target_->toImage(true);
        frame_.setDevicePixelRatio(devicePixelRatioF());
    }
    target_->release();
    context_->doneCurrent();
}

bool AnimatedAirflow::drawInto(QSize target) {
    if (pendingUpload_) {
        upload();
        pendingUpload_ = false;
    }
    const double now = fixedClock_ ? *fixedClock_ : static_cast<double>(clock_.elapsed()) / 1000.0;
    const double dt = motion_.frame(now);
    if (!ready_ || !motion_.step(dt)) {
        return false;
    }
    // The drawable follows the layer's own density, not the screen's; when the two differ the frame is
    // drawn into a texture of its own and scaled onto the layer's frame.
    const QSize drawable = drawableSize(size(), resolutionScale_);
    if (drawable == target) {
        drawable_.reset();
        draw(drawable);
    } else {
        if (!drawable_ || drawable_->size() != drawable) {
            drawable_ = std::make_unique<QOpenGLFramebufferObject>(drawable);
        }
        drawable_->bind();
        glClear(GL_COLOR_BUFFER_BIT);
        draw(drawable);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawable_->handle());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_->handle());
        glBlitFramebuffer(0, 0, drawable.width(), drawable.height(), 0, 0, target.width(), target.height(),
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, target_->handle());
    }
    glViewport(0, 0, target.width(), target.height());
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
        const QRect px =
            QRectF(hole.x() * dpr, hole.y() * dpr, hole.width() * dpr, hole.height() * dpr).toAlignedRect();
        // GL counts rows from the bottom.
        glScissor(px.x(), h - px.y() - px.height(), px.width(), px.height());
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

void AnimatedAirflow::draw(QSize drawable) {
    const auto table = motion_.motionTable();
    glBindBuffer(GL_TEXTURE_BUFFER, buffers_[motionTable]);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(table.size() * 8, 8)),
                 table.data(), GL_DYNAMIC_DRAW);

    const AirflowUniforms u = uniforms(drawable);
    glViewport(0, 0, drawable.width(), drawable.height());
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_->bind();
    glBindVertexArray(vao_);
    for (int i = 0; i < 5; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_BUFFER, textures_[static_cast<std::size_t>(i)]);
        program_->setUniformValue(samplerNames[i], i);
    }
    program_->setUniformValue("time", u.time);
    program_->setUniformValue("laneCount", u.laneCount);
    program_->setUniformValue("viewport", u.viewport[0], u.viewport[1]);
    program_->setUniformValue("samples", u.samples);
    program_->setUniformValue("seatCount", u.seatCount);
    program_->setUniformValue("lanesPerSeat", u.lanesPerSeat);
    program_->setUniformValue("zoom", u.zoom);
    program_->setUniformValue("anchor", u.anchor[0], u.anchor[1]);
    program_->setUniformValue("resolution", u.resolution);
    program_->setUniformValue("light", u.light);
    program_->setUniformValue("blades", 0);
    glDrawArraysInstanced(GL_TRIANGLES, 0, AirflowShading::ribbonVertices,
                          u.light > 0.5F ? AirflowShading::lightRibbons : AirflowShading::darkRibbons);
    if (motion_.seatCount > 0) {
        program_->setUniformValue("blades", 1);
        glDrawArraysInstanced(GL_TRIANGLES, 0, AirflowShading::bladeVertices,
                              motion_.seatCount * AirflowShading::bladesPerSeat);
    }
    glBindVertexArray(0);
    program_->release();
    glDisable(GL_BLEND);
}

} // namespace norlo
