#include "Norlo/GUI/Xray/AnimatedAirflow.h"

#include <cstdio>

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Xray/AirflowShading.h"

namespace norlo {

namespace {
enum Table { points = 0, seats = 1, styles = 2, motionTable = 3, lengths = 4 };
const char* const samplerNames[] = {"points", "seats", "styles", "motion", "lengths"};
} // namespace

AnimatedAirflow::AnimatedAirflow(QWidget* parent) : QOpenGLWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_AlwaysStackOnTop);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setAlphaBufferSize(8);
    setFormat(format);
    timer_.setInterval(frameInterval);
    connect(&timer_, &QTimer::timeout, this, [this] { update(); });
    clock_.start();
}

AnimatedAirflow::~AnimatedAirflow() {
    if (glReady_ && context() != nullptr) {
        makeCurrent();
        releaseGL();
        doneCurrent();
    }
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
    (void)resolution; // Qt sizes the drawable by the screen's pixel ratio; see the note on resolution
    enabled_ = enabled && field.laneCount > 0 && !field.seats.empty();
    setVisible(enabled_);
    updateTimer();
    if (result.zoomChanged || result.upload) {
        update();
    }
}

void AnimatedAirflow::showEvent(QShowEvent* event) {
    QOpenGLWidget::showEvent(event);
    updateTimer();
}

void AnimatedAirflow::hideEvent(QHideEvent* event) {
    QOpenGLWidget::hideEvent(event);
    updateTimer();
}

void AnimatedAirflow::updateTimer() {
    const bool run = enabled_ && !reduceMotion() && isOnScreen(this);
    if (run && !timer_.isActive()) {
        timer_.start();
    } else if (!run && timer_.isActive()) {
        timer_.stop();
    }
}

void AnimatedAirflow::initializeGL() {
    QOpenGLContext* ctx = context();
    if (ctx == nullptr || !ctx->isValid() || !initializeOpenGLFunctions()) {
        return; // no GPU: the layer stays empty
    }
    program_ = new QOpenGLShaderProgram(this);
    const QString vertex =
        vertexOverride_.isEmpty() ? QString::fromLatin1(AirflowShading::vertexSource()) : vertexOverride_;
    const QString fragment = fragmentOverride_.isEmpty()
                                 ? QString::fromLatin1(AirflowShading::fragmentSource())
                                 : fragmentOverride_;
    if (!program_->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
        !program_->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program_->link()) {
        std::fprintf(stderr, "norlo: the airflow shading program failed to build: %s\n",
                     program_->log().simplified().toUtf8().constData());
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

void AnimatedAirflow::paintGL() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!glReady_ || program_ == nullptr) {
        return;
    }
    if (pendingUpload_) {
        upload();
        pendingUpload_ = false;
    }
    const double dt = motion_.frame(static_cast<double>(clock_.elapsed()) / 1000.0);
    if (!ready_ || !motion_.step(dt)) {
        return;
    }
    const auto table = motion_.motionTable();
    glBindBuffer(GL_TEXTURE_BUFFER, buffers_[motionTable]);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(table.size() * 8, 8)),
                 table.data(), GL_DYNAMIC_DRAW);

    const double dpr = devicePixelRatioF();
    const float pixelsW = static_cast<float>(width() * dpr);
    const float pixelsH = static_cast<float>(height() * dpr);
    glViewport(0, 0, static_cast<GLsizei>(pixelsW), static_cast<GLsizei>(pixelsH));
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_->bind();
    glBindVertexArray(vao_);
    for (int i = 0; i < 5; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_BUFFER, textures_[static_cast<std::size_t>(i)]);
        program_->setUniformValue(samplerNames[i], i);
    }
    program_->setUniformValue("time", motion_.animationTime);
    program_->setUniformValue("laneCount", static_cast<float>(motion_.laneCount));
    program_->setUniformValue("viewport", pixelsW, pixelsH);
    program_->setUniformValue("samples", static_cast<float>(XrayFlowField::samplesPerLane));
    program_->setUniformValue("seatCount", static_cast<float>(motion_.seatCount));
    program_->setUniformValue("lanesPerSeat", static_cast<float>(XrayFlowField::lanesPerSeat));
    program_->setUniformValue("zoom", motion_.zoom);
    program_->setUniformValue("anchor", motion_.anchor[0], motion_.anchor[1]);
    program_->setUniformValue("resolution",
                              static_cast<float>(std::max(pixelsW / std::max(1, width()), 1.0F)));
    program_->setUniformValue("light", motion_.light);
    program_->setUniformValue("blades", 0);
    glDrawArraysInstanced(GL_TRIANGLES, 0, AirflowShading::ribbonVertices,
                          motion_.light > 0.5F ? AirflowShading::lightRibbons : AirflowShading::darkRibbons);
    if (motion_.seatCount > 0) {
        program_->setUniformValue("blades", 1);
        glDrawArraysInstanced(GL_TRIANGLES, 0, AirflowShading::bladeVertices,
                              motion_.seatCount * AirflowShading::bladesPerSeat);
    }
    glBindVertexArray(0);
    program_->release();
}

} // namespace norlo
