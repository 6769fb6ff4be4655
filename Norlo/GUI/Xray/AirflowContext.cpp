#include "Norlo/GUI/Xray/AirflowContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "Norlo/GUI/Kit/MemoryRelease.h"

namespace norlo {

namespace {

// Contexts alive on the layer's display; it is terminated when the count returns to zero. Used on the
// interface thread alone.
int contextsOnDisplay = 0;

EGLDisplay layerDisplay() {
    return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// Lets go of one hold on the display; the last one terminates it, which destroys the driver's screen and
// joins its threads, and drops this thread's binding to it.
void releaseDisplay(EGLDisplay display) {
    if (--contextsOnDisplay == 0) {
        eglTerminate(display);
        eglReleaseThread();
    }
}

} // namespace

std::unique_ptr<AirflowContext> AirflowContext::create() {
    // The driver loads with the display's first start: what it brings is released with it.
    MemoryRelease::noteFilesBeforeDriver();
    const EGLDisplay display = layerDisplay();
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) == EGL_FALSE) {
        return nullptr; // no EGL, or no driver for the surfaceless platform
    }
    ++contextsOnDisplay;
    if (eglBindAPI(EGL_OPENGL_API) == EGL_FALSE) {
        releaseDisplay(display);
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (eglChooseConfig(display, configAttributes, &config, 1, &configs) == EGL_FALSE || configs < 1) {
        config = nullptr; // EGL_NO_CONFIG_KHR: a context that only ever draws into framebuffers
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        releaseDisplay(display);
        return nullptr;
    }
    std::unique_ptr<AirflowContext> made(new AirflowContext());
    made->display_ = display;
    made->context_ = context;
    if (!made->makeCurrent()) {
        return nullptr; // the destructor lets go of the context and the display
    }
    made->doneCurrent();
    return made;
}

bool AirflowContext::canCreate() {
    static const bool available = create() != nullptr;
    return available;
}

int AirflowContext::openContexts() {
    return contextsOnDisplay;
}

AirflowContext::~AirflowContext() {
    if (eglGetCurrentContext() == context_) {
        doneCurrent();
    }
    eglDestroyContext(display_, context_);
    releaseDisplay(display_);
}

bool AirflowContext::makeCurrent() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

void AirflowContext::doneCurrent() {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace norlo
