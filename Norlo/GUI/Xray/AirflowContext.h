#pragma once
// The GPU airflow layer's OpenGL context, on a display connection of the layer's own (EGL on Mesa's
// surfaceless platform) rather than on the application's X connection. The layer draws offscreen and
// shows its frames as pictures, so it needs no window surface; and a display of its own can be closed:
// when the last context goes, the display is terminated and the driver's screen (the software renderer's
// threads, its state and its shader cache) leaves the process with it. A context made through the
// application's X connection would keep all of that for the life of the connection.

#include <memory>

namespace norlo {

class AirflowContext {
public:
    // An OpenGL 3.3 core context on the layer's display, or null where none can be made.
    static std::unique_ptr<AirflowContext> create();
    // Whether a context can be made at all (tried once; the trial's display is closed again).
    static bool canCreate();
    AirflowContext(const AirflowContext&) = delete;
    AirflowContext& operator=(const AirflowContext&) = delete;
    // The context goes, and with the last one the display and the driver's screen.
    ~AirflowContext();

    // Makes the context current on this thread, with no surface (drawing goes to framebuffers).
    bool makeCurrent();
    void doneCurrent();

    // How many contexts hold the display open now (the display is closed at zero).
    static int openContexts();

private:
    AirflowContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
};

} // namespace norlo
