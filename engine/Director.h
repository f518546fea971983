// The engine's single controller. It owns the scene stack and the frame timer (a repeating NSTimer on the
// main run loop that calls MainLoop once per frame interval), attaches itself to a host view by making
// the drawing view inside it, sets up the GL state and projection, and converts touch points to GL
// coordinates. Scene changes are recorded and take effect inside the next frame, after the tick.
#pragma once

#include "engine/DeviceOrientation.h"
#include "engine/PixelFormat.h"
#include "platform/coregraphics/CGGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class NSTimer;
class UIView;
} // namespace platform

namespace Limelight {

class Scene;
namespace Support {
class EAGLView;
}

class Director {
public:
    static Director& Shared();

    Director();
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // Returns the shared director to its state after construction: the frame timer invalidated, the
    // scenes dropped, the drawing view removed from its host and disposed. A test program runs several
    // tests in one process; each starts from a clean director by calling this (the drawing view's context
    // should still be alive then).
    void ResetForTesting();
    // The end of the run, when the application's main loop has returned (the director hears of it through
    // the application's termination event): the frame timer stops, the running scene exits, the scenes
    // are dropped and the drawing view leaves its host and is disposed, all while the run's GL context is
    // still current. A scene that was never entered is not exited. The director can be attached and run
    // again afterwards.
    void End();

    // The frame: make the view current, measure, tick, switch to a pending scene, then clear, draw and
    // present, unless the picture cannot have changed since the last frame drawn (the picture's revision
    // is the one it drew, and no visible node draws every frame): then the layer keeps the last picture.
    // Any exception ends the frame with one console line; the next frame runs as usual.
    void MainLoop();
    // The drawing half of a frame, now, whatever changed: what a frame that draws would show at this
    // moment. Ticks nothing. Tests compare it with what the frames left on the screen.
    void RedrawForTesting();
    // state.deltaTime from the local clock: never negative; 0 once after SetNextDeltaTimeZero(true).
    void CalculateDeltaTime();
    // Always makes a new repeating timer and adds it to the main run loop. Raises
    // platform::OverflowException when the interval is not a signed 64-bit count of 100-ns units.
    void StartAnimation();
    // Invalidates and drops the frame timer; nothing without one.
    void StopAnimation();
    // Slows the frame timer to 0.25 s; Resume returns to the period before the first Pause.
    void Pause();
    void Resume();

    // The first scene: pushed and the frame timer started. Raises platform::ArgumentNullException("scene")
    // for null and platform::InvalidOperationException while a scene is running.
    void RunWithScene(const std::shared_ptr<Scene>& scene);
    // Pushes the scene and makes it the next scene; the running one stays on the stack.
    void PushScene(const std::shared_ptr<Scene>& scene);
    // Replaces the top of the stack and makes the scene the next one. Raises
    // platform::InvalidOperationException on an empty stack, before anything changes.
    void ReplaceScene(const std::shared_ptr<Scene>& scene);
    // The deferred switch; the frame calls it when a next scene is pending.
    void SetNextScene();

    // Creates the drawing view in `host` (or reuses the view after it was taken out of its host), wires
    // the touch dispatcher to it, copies the host's touch flags, adds it and sets up the GL state.
    // Returns true. Raises platform::ArgumentNullException("host") for null,
    // platform::InvalidOperationException when attached already (nothing changes) or when the view
    // cannot be made (the message carries the cause), and platform::Exception when the view is still not
    // in a superview afterwards.
    bool AttachInView(const std::shared_ptr<platform::UIView>& host, platform::CGRect frame);
    // The same over the host's bounds.
    bool AttachInView(const std::shared_ptr<platform::UIView>& host);
    bool IsOpenGLAttached() const;

    void SetGLDefaultValues();
    void SetAlphaBlending(bool on);
    void SetDepthTest(bool on);
    void SetDefaultProjection();
    // 60-degree perspective over the display, eye at Camera::GetZEye above its centre; leaves the
    // matrix mode GL_MODELVIEW.
    void Set3DProjection();
    // Multiplies the orientation's drawing transform onto the current matrix.
    void ApplyOrientation();

    // The drawing view's frame size; raises platform::InvalidOperationException before the view exists,
    // as do WinSize, ConvertToGL and Set3DProjection.
    platform::CGSize DisplaySize() const;
    // DisplaySize, swapped in the two landscape orientations.
    platform::CGSize WinSize() const;
    // A view point (origin top left) to the GL point under it on z = 0; (0, 0) for an unknown
    // orientation.
    platform::CGPoint ConvertToGL(platform::CGPoint point) const;

    const std::shared_ptr<Scene>& RunningScene() const { return state.runningScene; }
    // Stores the reference only; it switches nothing.
    void SetRunningScene(std::shared_ptr<Scene> value);

    double AnimationInterval() const { return state.animationInterval; }
    // Restarts a running frame timer with the new period, even when the value did not change.
    void SetAnimationInterval(double value);

    void SetDisplayFPS(bool value) { state.displayFPS = value; }

    const std::shared_ptr<Support::EAGLView>& OpenGLView() const { return state.openGLView; }
    // Stores the reference only.
    void SetOpenGLView(std::shared_ptr<Support::EAGLView> value);

    Limelight::PixelFormat PixelFormat() const { return state.pixelFormat; }
    std::int32_t DepthBufferFormat() const { return state.depthBufferFormat; }

    bool NextDeltaTimeZero() const { return state.nextDeltaTimeZero; }
    void SetNextDeltaTimeZero(bool value) { state.nextDeltaTimeZero = value; }

    Limelight::DeviceOrientation DeviceOrientation() const { return state.deviceOrientation; }
    // Stores the value, then sets the status bar; a value outside the enumeration stays stored and
    // raises platform::InvalidEnumArgumentException. Setting the current value does nothing.
    void SetDeviceOrientation(Limelight::DeviceOrientation value);

    bool IsPaused() const { return state.isPaused; }
    // Stores the flag only; Pause and Resume change the timer.
    void SetIsPaused(bool value) { state.isPaused = value; }

private:
    // The director's resettable state with its defaults, written once: construction starts from them and
    // ResetForTesting returns to them. Resetting assigns member by member in declaration order, so that
    // order is the order in which the scenes are released.
    struct State {
        static constexpr double DefaultAnimationInterval = 1.0 / 60;

        std::weak_ptr<Scene> nextScene;
        std::vector<std::shared_ptr<Scene>> scenesStack;
        std::shared_ptr<platform::NSTimer> animationTimer;
        std::shared_ptr<Scene> runningScene;
        std::shared_ptr<Support::EAGLView> openGLView;
        float deltaTime = 0;
        double animationInterval = DefaultAnimationInterval;
        double oldAnimationInterval = DefaultAnimationInterval;
        // Local date and time in 100-ns units; 0 (the zero date-time) until the first frame.
        std::int64_t lastUpdate = 0;
        Limelight::PixelFormat pixelFormat = Limelight::PixelFormat::RGB565;
        std::int32_t depthBufferFormat = 0;
        Limelight::DeviceOrientation deviceOrientation = Limelight::DeviceOrientation::Portrait;
        bool displayFPS = false;
        bool nextDeltaTimeZero = false;
        bool isPaused = false;
        // The picture's revision when the last frame drew, and whether one has drawn since the reset.
        std::uint64_t drawnRevision = 0;
        bool drawnOnce = false;
    };

    const Support::EAGLView& RequireView(const char* operation) const;
    // Clear, orientation, the scene's visit, present; the view's context is current.
    void DrawScene(Support::EAGLView& view, Scene* scene);

    State state;
};

} // namespace Limelight
