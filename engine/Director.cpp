// The director: construction, the frame and its timer, pausing, the scene stack with its deferred switch,
// attaching to a host view, the GL defaults and projection, the orientation and the size and point
// conversions.
#include "engine/Director.h"

#include "engine/Camera.h"
#include "engine/Picture.h"
#include "engine/Scene.h"
#include "engine/TickScheduler.h"
#include "engine/TouchDispatcher.h"
#include "engine/TransitionScene.h"
#include "engine/support/EAGLView.h"
#include "engine/support/GLES.h"
#include "engine/support/GLUtility.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/system/Clock.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"
#include "platform/uikit/UIApplication.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Limelight {

namespace {

// Pause's frame interval, four frames a second; the interval in force before it is kept in
// oldAnimationInterval.
constexpr double PausedAnimationInterval = 0.25;
// Only a reservation: the stack grows past it if more scenes are pushed.
constexpr std::size_t InitialStackCapacity = 10;
// Every failed frame's console line starts with this. The frame benchmark fails on any console
// line.
constexpr const char* FrameFailurePrefix = "Director: the frame failed: ";

// A transition on either side of a switch changes which exit and enter calls SetNextScene makes.
bool IsTransition(const Scene* scene) {
    return dynamic_cast<const TransitionScene*>(scene) != nullptr;
}

} // namespace

// Allocated with new and never deleted. Its subscription to WillTerminate is what ends the
// director with the application.
Director& Director::Shared() {
    // Never destroyed: nodes that the shared instances still hold at exit unschedule their timers and
    // leave the dispatcher when they die, so none of these may go before them. Only the shared director
    // ends with the application's run.
    static Director* const shared = [] {
        auto* director = new Director();
        platform::UIApplication::WillTerminate().Subscribe([director] { director->End(); });
        return director;
    }();
    return *shared;
}

Director::Director() {
    state.scenesStack.reserve(InitialStackCapacity);
}

Director::~Director() = default;

// The order is: stop the timer, cut the view off from touches and its superview, dispose it, then
// replace the whole state with defaults. The stack is reserved again because the assignment
// replaced it.
void Director::ResetForTesting() {
    StopAnimation();
    if (state.openGLView != nullptr) {
        state.openGLView->SetTouchSink(nullptr);
        state.openGLView->RemoveFromSuperview();
        state.openGLView->Dispose();
    }
    // The drawing view goes before the scenes.
    state.openGLView.reset();
    state = {};
    state.scenesStack.reserve(InitialStackCapacity);
}

// The timer stops first so no frame runs during teardown. Only a running scene gets OnExit, so
// ending twice, or with no scene, only detaches what is left.
void Director::End() {
    StopAnimation();
    // Dropped before the exit, so that nothing the exit calls sees a scene that is about to go.
    const std::shared_ptr<Scene> scene = std::move(state.runningScene);
    state.nextScene.reset();
    state.scenesStack.clear();
    if (scene != nullptr && scene->IsRunning()) {
        scene->OnExit();
    }
    if (state.openGLView != nullptr) {
        state.openGLView->SetTouchSink(nullptr);
        state.openGLView->RemoveFromSuperview();
        state.openGLView->Dispose();
        state.openGLView.reset();
    }
}

// Each frame does, in order: make the view's context current, measure the delta, tick the
// scheduler (actions included), take any pending scene switch, then draw unless the picture is
// known to be unchanged.
void Director::MainLoop() {
    try {
        // Local owners: a node's draw may change the director's references while the frame uses them.
        const std::shared_ptr<Support::EAGLView> view = state.openGLView;
        if (view == nullptr) {
            throw platform::InvalidOperationException("Director::MainLoop: there is no drawing view to draw "
                                                      "into (the director is not attached)");
        }
        view->MakeCurrent();
        CalculateDeltaTime();
        TickScheduler::Shared().Tick(state.deltaTime);
        // nextScene is weak: a scene that nothing holds any more is never switched to, and the
        // stack's strong reference keeps a pushed one alive.
        if (!state.nextScene.expired()) {
            SetNextScene();
        }
        const std::shared_ptr<Scene> scene = state.runningScene;
        // Read before drawing: whatever changes while this frame draws (another thread's included) moves
        // the revision past it, so the next frame draws again.
        const std::uint64_t revision = Picture::Revision();
        // Drawing is skipped only when a frame has been drawn, the revision has not moved, and the
        // running scene's tree does not report drawing every frame. Without a running scene, the
        // last two tests decide.
        if (state.drawnOnce && revision == state.drawnRevision && !(scene && scene->TreeDrawsEveryFrame())) {
            // The picture cannot have changed: the layer keeps showing the last one presented.
            return;
        }
        DrawScene(*view, scene.get());
        state.drawnRevision = revision;
        state.drawnOnce = true;
    } catch (...) {
        // The frame ends where it failed; nothing is restored, and the next timer firing runs the next
        // frame as usual.
        platform::Console::WriteLine(FrameFailurePrefix + platform::DescribeCurrentExceptionWithTrace());
    }
}

// The push and pop bracket the orientation transform, so it is applied fresh each frame rather
// than accumulating on the modelview matrix.
void Director::DrawScene(Support::EAGLView& view, Scene* scene) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The matrix mode is GL_MODELVIEW, as the projection set-up leaves it.
    glPushMatrix();
    ApplyOrientation();
    if (scene != nullptr) {
        scene->Visit();
    }
    glPopMatrix();
    view.SwapBuffers();
}

// Draws the current scene without ticking, without measuring a delta and without touching the
// revision bookkeeping. It does nothing while no view is attached.
void Director::RedrawForTesting() {
    const std::shared_ptr<Support::EAGLView> view = state.openGLView;
    const std::shared_ptr<Scene> scene = state.runningScene;
    if (view != nullptr) {
        view->MakeCurrent();
        DrawScene(*view, scene.get());
    }
}

// nextDeltaTimeZero yields a single zero delta, then clears itself. Otherwise, with TicksPerSecond
// at 10,000,000, a gap of 166,667 ticks gives 0.0166667 s. lastUpdate always moves to now, so the
// next delta is measured from this frame.
void Director::CalculateDeltaTime() {
    const std::int64_t now = platform::Clock::Now();
    if (state.nextDeltaTimeZero) {
        state.deltaTime = 0;
        state.nextDeltaTimeZero = false;
    } else {
        // A clock set back gives 0, never a negative delta.
        const double seconds = double(now - state.lastUpdate) / double(platform::Clock::TicksPerSecond);
        state.deltaTime = float(std::max(0.0, seconds));
    }
    state.lastUpdate = now;
}

void Director::StartAnimation() {
    // Whole 100-ns units, halves to even (the default rounding mode): 1/60 s is 166,667 units.
    const double units = std::nearbyint(state.animationInterval * double(platform::Clock::TicksPerSecond));
    // Rejects NaN as well, since both comparisons are false for it. The range is -2^63 up to but
    // not including 2^63, which is what the int64 conversion below needs.
    if (!(units >= -9223372036854775808.0 && units < 9223372036854775808.0)) {
        throw platform::OverflowException("Director::StartAnimation: the frame interval " +
                                          std::to_string(state.animationInterval) +
                                          " s is not a signed 64-bit count of 100-ns units");
    }
    // The period is the rounded count converted back to seconds, so the timer runs exactly on a
    // whole number of units. The repeating timer calls MainLoop, which catches its own failures.
    const double period = double(std::int64_t(units)) / double(platform::Clock::TicksPerSecond);
    state.animationTimer = platform::NSTimer::TimerWithTimeInterval(
        period, [this](platform::NSTimer&) { MainLoop(); }, true);
    platform::NSRunLoop::MainRunLoop()->AddTimer(state.animationTimer, platform::NSDefaultRunLoopMode);
}

// Invalidated before the reference is dropped so the run loop stops firing it. A second call finds
// no timer and returns.
void Director::StopAnimation() {
    if (state.animationTimer == nullptr) {
        return;
    }
    state.animationTimer->Invalidate();
    state.animationTimer.reset();
}

// Marking the picture changed moves the revision, so the next MainLoop draws even if nothing else
// changed.
void Director::SetRunningScene(std::shared_ptr<Scene> value) {
    state.runningScene = std::move(value);
    Picture::MarkChanged();
}

void Director::SetOpenGLView(std::shared_ptr<Support::EAGLView> value) {
    state.openGLView = std::move(value);
    Picture::MarkChanged();
}

// A running timer only takes a new interval by being restarted. Without one, the value waits for
// the next StartAnimation.
void Director::SetAnimationInterval(double value) {
    state.animationInterval = value;
    if (state.animationTimer != nullptr) {
        StopAnimation();
        StartAnimation();
    }
}

// The early return keeps a second Pause from overwriting the saved interval with 0.25.
void Director::Pause() {
    if (state.isPaused) {
        return;
    }
    state.oldAnimationInterval = state.animationInterval;
    SetAnimationInterval(PausedAnimationInterval);
    state.isPaused = true;
}

void Director::Resume() {
    if (!state.isPaused) {
        return;
    }
    SetAnimationInterval(state.oldAnimationInterval);
    state.isPaused = false;
}

// The scene only becomes the running scene on the first frame the new timer runs, through the
// deferred switch.
void Director::RunWithScene(const std::shared_ptr<Scene>& scene) {
    if (scene == nullptr) {
        throw platform::ArgumentNullException("scene", "Director::RunWithScene: the scene is null");
    }
    if (state.runningScene != nullptr) {
        throw platform::InvalidOperationException(
            "Director::RunWithScene: a scene is running already; replace it with ReplaceScene");
    }
    PushScene(scene);
    StartAnimation();
}

void Director::PushScene(const std::shared_ptr<Scene>& scene) {
    if (scene == nullptr) {
        throw platform::ArgumentNullException("scene", "Director::PushScene: the scene is null");
    }
    state.scenesStack.push_back(scene);
    state.nextScene = scene;
}

// Replaces the top of the stack. The old scene's OnExit comes at the switch, and only if the new
// scene is not a transition.
void Director::ReplaceScene(const std::shared_ptr<Scene>& scene) {
    if (scene == nullptr) {
        throw platform::ArgumentNullException("scene", "Director::ReplaceScene: the scene is null");
    }
    if (state.scenesStack.empty()) {
        throw platform::InvalidOperationException(
            "Director::ReplaceScene: the scene stack is empty, there is no scene to replace");
    }
    state.scenesStack.pop_back();
    state.scenesStack.push_back(scene);
    state.nextScene = scene;
}

// Tracing a switch through a transition: with A running and a transition T pending, A is not
// exited; T runs and is entered. When B then replaces T, T is exited because B is no transition,
// but B is not entered because the running scene was a transition.
void Director::SetNextScene() {
    const bool runningWasTransition = IsTransition(state.runningScene.get());
    const bool newIsTransition = IsTransition(state.nextScene.lock().get());
    if (!newIsTransition && state.runningScene != nullptr) {
        state.runningScene->OnExit();
    }
    state.runningScene = state.nextScene.lock();
    state.nextScene.reset();
    Picture::MarkChanged();
    if (!runningWasTransition && state.runningScene != nullptr) {
        // A local owner, since OnEnter may change the running scene while these calls run.
        const std::shared_ptr<Scene> scene = state.runningScene;
        scene->OnEnter();
        scene->OnEnterFinished();
    }
}

bool Director::AttachInView(const std::shared_ptr<platform::UIView>& host) {
    if (host == nullptr) {
        throw platform::ArgumentNullException("host", "Director::AttachInView: the host view is null");
    }
    return AttachInView(host, host->Bounds());
}

// A view made earlier is reused with the new frame; otherwise one is made. An RGBA8 pixel format
// gives an 8-bit colour buffer and any other gives 565. A depth setting of 1 gives 16-bit depth, 2
// gives 24-bit, and any other value gives none.
bool Director::AttachInView(const std::shared_ptr<platform::UIView>& host, platform::CGRect frame) {
    if (host == nullptr) {
        throw platform::ArgumentNullException("host", "Director::AttachInView: the host view is null");
    }
    if (IsOpenGLAttached()) {
        throw platform::InvalidOperationException("Director::AttachInView: the director is attached already");
    }
    if (state.openGLView == nullptr) {
        const GLenum colorFormat =
            state.pixelFormat == Limelight::PixelFormat::RGBA8 ? GL_RGBA8_OES : GL_RGB565_OES;
        const GLint depthFormat = state.depthBufferFormat == 1   ? GL_DEPTH_COMPONENT16_OES
                                  : state.depthBufferFormat == 2 ? GL_DEPTH_COMPONENT24_OES
                                                                 : 0;
        try {
            state.openGLView = std::make_shared<Support::EAGLView>(frame, colorFormat, depthFormat, false);
        } catch (...) {
            // The whole text of the cause, where it was raised included, as a failed frame reports it.
            throw platform::InvalidOperationException("Director::AttachInView: the drawing view could not be "
                                                      "made: " +
                                                      platform::DescribeCurrentExceptionWithTrace());
        }
        state.openGLView->SetRecreateOnLayout(true);
    } else {
        state.openGLView->SetFrame(frame);
    }
    // The view's touches go to the shared dispatcher, and the dispatcher's delivery follows the
    // host's interaction flag, as do the view's own interaction and multitouch flags.
    state.openGLView->SetTouchSink(&TouchDispatcher::Shared());
    state.openGLView->SetUserInteractionEnabled(host->IsUserInteractionEnabled());
    TouchDispatcher::Shared().SetDispatchEvents(host->IsUserInteractionEnabled());
    state.openGLView->SetMultipleTouchEnabled(host->IsMultipleTouchEnabled());
    host->AddSubview(state.openGLView);
    if (!IsOpenGLAttached()) {
        throw platform::Exception("Director::AttachInView: the drawing view is not in a superview after "
                                  "adding it to the host");
    }
    // The defaults come last because the projection reads DisplaySize, which needs the view.
    SetGLDefaultValues();
    return true;
}

bool Director::IsOpenGLAttached() const {
    return state.openGLView != nullptr && state.openGLView->Superview() != nullptr;
}

void Director::SetGLDefaultValues() {
    Picture::MarkChanged();
    SetAlphaBlending(true);
    SetDepthTest(true);
    SetDefaultProjection();
    glClearColor(0, 0, 0, 1);
}

void Director::SetAlphaBlending(bool on) {
    Picture::MarkChanged();
    if (on) {
        glEnable(GL_BLEND);
        // This pair expects colours with premultiplied alpha. ColorLayer switches away from it
        // only for its own translucent draw.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void Director::SetDepthTest(bool on) {
    Picture::MarkChanged();
    // The drawing view has no depth buffer by default; the test is then on but has nothing to test.
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void Director::SetDefaultProjection() {
    Set3DProjection();
}

// The viewport covers the whole display, with a 60-degree vertical field and depth from 0.5 to
// 1500. On a 320 x 480 display, the aspect is 0.667 and the eye sits about 415.0 units from the z
// = 0 plane, the value the camera also uses.
void Director::Set3DProjection() {
    const platform::CGSize size = DisplaySize();
    Picture::MarkChanged();
    glViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    Support::GLUtility::SetPerspective(60, size.width / size.height, 0.5f, 1500.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Support::GLUtility::LookAt(size.width / 2, size.height / 2, Camera::GetZEye(), size.width / 2,
                               size.height / 2, 0, 0, 1, 0);
}

// Repeating the current orientation does nothing. The status bar's landscape sides are crossed
// relative to the device's: LandscapeLeft shows LandscapeRight.
void Director::SetDeviceOrientation(Limelight::DeviceOrientation value) {
    if (value == state.deviceOrientation) {
        return;
    }
    state.deviceOrientation = value;
    Picture::MarkChanged();
    platform::UIInterfaceOrientation statusBar;
    switch (value) {
    case Limelight::DeviceOrientation::Portrait:
    case Limelight::DeviceOrientation::PortraitUpsideDown:
        statusBar = platform::UIInterfaceOrientation::Portrait;
        break;
    case Limelight::DeviceOrientation::LandscapeLeft:
        statusBar = platform::UIInterfaceOrientation::LandscapeRight;
        break;
    case Limelight::DeviceOrientation::LandscapeRight:
        statusBar = platform::UIInterfaceOrientation::LandscapeLeft;
        break;
    default:
        throw platform::InvalidEnumArgumentException("value", std::int64_t(value),
                                                     "Limelight::DeviceOrientation");
    }
    platform::UIApplication::SharedApplication()->SetStatusBarOrientation(statusBar, false);
}

// Each case rotates about the screen centre (160, 240). In landscape, the final shift of (-240,
// -160) takes the 480 x 320 picture's centre there: point (240, 160) moves to the origin, is
// rotated in place, and ends at (160, 240).
void Director::ApplyOrientation() {
    // The constants are those of the 320 x 480 screen, whatever the view's size.
    switch (state.deviceOrientation) {
    case Limelight::DeviceOrientation::PortraitUpsideDown:
        glTranslatef(160, 240, 0);
        glRotatef(180, 0, 0, 1);
        glTranslatef(-160, -240, 0);
        break;
    case Limelight::DeviceOrientation::LandscapeLeft:
        glTranslatef(160, 240, 0);
        glRotatef(-90, 0, 0, 1);
        glTranslatef(-240, -160, 0);
        break;
    case Limelight::DeviceOrientation::LandscapeRight:
        glTranslatef(160, 240, 0);
        glRotatef(90, 0, 0, 1);
        glTranslatef(-240, -160, 0);
        break;
    default:
        break;
    }
}

// `operation` names the public method in the message.
const Support::EAGLView& Director::RequireView(const char* operation) const {
    if (state.openGLView == nullptr) {
        throw platform::InvalidOperationException(std::string("Director::") + operation +
                                                  ": the director has no drawing view yet (attach it first)");
    }
    return *state.openGLView;
}

platform::CGSize Director::DisplaySize() const {
    return RequireView("DisplaySize").Frame().size;
}

// Landscape swaps the sides: a 320 x 480 display gives a 480 x 320 window.
platform::CGSize Director::WinSize() const {
    const platform::CGSize size = DisplaySize();
    if (state.deviceOrientation == Limelight::DeviceOrientation::LandscapeLeft ||
        state.deviceOrientation == Limelight::DeviceOrientation::LandscapeRight) {
        return {size.height, size.width};
    }
    return size;
}

// Turns a y-down view point into a y-up GL point. In portrait on a 480-high display, (10, 30)
// becomes (10, 450). LandscapeLeft only swaps the coordinates: (10, 30) becomes (30, 10). A value
// outside the enum gives the origin.
platform::CGPoint Director::ConvertToGL(platform::CGPoint point) const {
    const platform::CGSize size = DisplaySize();
    switch (state.deviceOrientation) {
    case Limelight::DeviceOrientation::Portrait:
        return {point.x, size.height - point.y};
    case Limelight::DeviceOrientation::PortraitUpsideDown:
        return {size.width - point.x, point.y};
    case Limelight::DeviceOrientation::LandscapeLeft:
        return {point.y, point.x};
    case Limelight::DeviceOrientation::LandscapeRight:
        return {size.height - point.y, size.width - point.x};
    default:
        return {0, 0};
    }
}

} // namespace Limelight
