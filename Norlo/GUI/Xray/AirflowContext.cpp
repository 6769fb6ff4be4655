#include "Norlo/GUI/Xray/AirflowContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <utility>

#include <QCoreApplication>
#include <QTimer>

#include "Norlo/GUI/Kit/MemoryRelease.h"

namespace norlo {

namespace {

// Contexts alive on the layer's display; it is terminated when the count returns to zero. Used on the
// interface thread alone.
int contextsOnDisplay = 0;
int startsOfDisplay = 0;

// A trial's context not yet handed to a layer. A plain pointer: a context still held when the process ends
// is left to it, not closed while the driver may already be going.
AirflowContext* heldTrial = nullptr;
// Counts the trials, so that a timer of an earlier one leaves a later one alone.
int trialsMade = 0;

EGLDisplay layerDisplay() {
    return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// Lets go of one hold on the display; the last one terminates it, which destroys the driver's screen and
// joins its threads, and drops this thread's binding to it.
void releaseDisplay(EGLDisplay display) {
    if (--contextsOnDisplay == 0) {
        const auto held = MemoryRelease::holdMappings(); // the driver unloads
        eglTerminate(display);
        eglReleaseThread();
    }
}

} // namespace

std::unique_ptr<AirflowContext> AirflowContext::create() {
    if (heldTrial != nullptr) {
        return std::unique_ptr<AirflowContext>(std::exchange(heldTrial, nullptr));
    }
    EGLDisplay display = EGL_NO_DISPLAY;
    {
        // The driver loads with the display's start: what it maps is released with it.
        const MemoryRelease::DriverStart start;
        display = layerDisplay();
        if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) == EGL_FALSE) {
            return nullptr; // no EGL, or no driver for the surfaceless platform
        }
    }
    if (contextsOnDisplay++ == 0) {
        ++startsOfDisplay;
    }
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
    static const bool available = tryContext();
    return available;
}

bool AirflowContext::tryContext() {
    std::unique_ptr<AirflowContext> made = create();
    if (!made) {
        return false;
    }
    QCoreApplication* const application = QCoreApplication::instance();
    if (application == nullptr) {
        return true; // nothing to time the hold: the trial closes at once
    }
    heldTrial = made.release(); // a context held before was handed over by `create` and is held again
    const int trial = ++trialsMade;
    QTimer::singleShot(heldMilliseconds, application, [trial] {
        if (trial != trialsMade || heldTrial == nullptr) {
            return; // taken by a layer, or another trial holds it now
        }
        delete std::exchange(heldTrial, nullptr);
        // As after a layer: the driver's pages and what it brought leave with its display.
        MemoryRelease::releaseSoon(MemoryRelease::Scope::glDriver);
    });
    return true;
}

int AirflowContext::openContexts() {
    return contextsOnDisplay;
}

int AirflowContext::displayStarts() {
    return startsOfDisplay;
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
