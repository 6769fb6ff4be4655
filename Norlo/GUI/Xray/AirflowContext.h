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
    // An OpenGL 3.3 core context on the layer's display, or null where none can be made. The context of a
    // trial still held is handed over rather than a new one made.
    static std::unique_ptr<AirflowContext> create();
    // Whether a context can be made at all (tried once, with `tryContext`).
    static bool canCreate();
    // Makes a context to see whether one can be made, and holds it for the next `create`: the layer asked
    // for next would otherwise load the driver a second time. Should none be asked for within
    // `heldMilliseconds` (or without an application object to time it), the trial's context and display are
    // closed again.
    static bool tryContext();
    static constexpr int heldMilliseconds = 3000;
    AirflowContext(const AirflowContext&) = delete;
    AirflowContext& operator=(const AirflowContext&) = delete;
    // The context goes, and with the last one the display and the driver's screen.
    ~AirflowContext();

    // Makes the context current on this thread, with no surface (drawing goes to framebuffers).
    bool makeCurrent();
    void doneCurrent();

    // How many contexts hold the display open now (the display is closed at zero), a held trial's among
    // them.
    static int openContexts();
    // How many times the display has been started in this process: each start loads the driver anew.
    static int displayStarts();

private:
    AirflowContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
};

} // namespace norlo
