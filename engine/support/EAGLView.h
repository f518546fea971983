// The view the engine draws into: a UIView whose layer is a CAEAGLLayer, with a framebuffer object whose
// colour renderbuffer takes its storage from that layer. It adopts the EAGLContext current when it is
// made, re-creates its buffers when its size changes, presents once per frame, and hands every touch set
// to its touch sink (the touch dispatcher, once the director has attached).
#pragma once

#include "engine/support/GLES.h"
#include "engine/support/GLFramebuffer.h"
#include "engine/support/ITouchSink.h"
#include "platform/quartz/CAEAGLLayer.h"
#include "platform/quartz/EAGLContext.h"
#include "platform/system/Event.h"
#include "platform/uikit/UIView.h"

#include <memory>

namespace Limelight::Support {

class EAGLView : public platform::UIView {
public:
    // Raised with the view after every creation of its buffers but the first (which runs in the
    // constructor).
    using FramebufferEvent = platform::Event<EAGLView&>;

    explicit EAGLView(platform::CGRect frame);
    EAGLView(platform::CGRect frame, GLenum colorFormat);
    // The colour format and the flag do not change the view: its drawable is always RGBA8 with retained
    // backing. A depth format of 0 makes no depth buffer. Raises platform::InvalidOperationException when
    // no EAGLContext is current on this thread, or when the layer refuses the colour buffer's storage.
    EAGLView(platform::CGRect frame, GLenum colorFormat, GLint depthFormat, bool flag);
    ~EAGLView() override;

    std::shared_ptr<platform::CALayer> LayerClass() const override;

    void CreateFramebuffer();
    void DestroyFramebuffer();
    // Re-creates the buffers when the rounded width (only while RecreateOnLayout is on) or the rounded
    // height differs from the backing size.
    void LayoutSubviews() override;
    // Setting it to true lays the view out at once.
    void SetRecreateOnLayout(bool value);

    void MakeCurrent();
    static bool MakeContextCurrent(const std::shared_ptr<platform::EAGLContext>& context);
    bool IsCurrent() const;
    // Leaves the thread with no current context; a refusal is reported on the console.
    void ClearCurrentContext();
    // Presents the colour renderbuffer, which stays bound; the previously current context is restored.
    void SwapBuffers();

    // Not owned: the sink must outlive the view or be cleared first. Null drops every touch.
    ITouchSink* TouchSink() const { return touchSink; }
    void SetTouchSink(ITouchSink* value) { touchSink = value; }
    void TouchesCancelled(const platform::NSSet<platform::UITouch>& touches,
                          platform::UIEvent* event) override;
    void TouchesEnded(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event) override;
    void TouchesMoved(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event) override;
    void TouchesBegan(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event) override;

    // View coordinates to backing pixels; the y axis is not flipped.
    platform::CGPoint ConvertPointToBacking(platform::CGPoint point);
    platform::CGRect ConvertRectToBacking(platform::CGRect rect);

    // The size of the buffers of the last successful creation, in pixels.
    float BackingWidth() const { return backingWidth; }
    float BackingHeight() const { return backingHeight; }
    const std::shared_ptr<platform::EAGLContext>& Context() const { return context; }

    FramebufferEvent FramebufferCreated;

    // Deletes the buffers and releases the context; at most once (later calls and the destructor do
    // nothing more). Afterwards layout does nothing, and MakeCurrent, SwapBuffers and CreateFramebuffer
    // raise platform::InvalidOperationException.
    void Dispose();

private:
    std::shared_ptr<platform::CAEAGLLayer> EAGLLayer();
    // Raises platform::InvalidOperationException naming `operation` once the view is disposed.
    void RequireContext(const char* operation) const;

    std::shared_ptr<platform::EAGLContext> context;
    ITouchSink* touchSink = nullptr;
    GLint depthFormat = 0;
    bool recreateOnLayout = false;
    // Empty while the view has no buffers; deleted by DestroyFramebuffer in the view's context.
    GLFramebuffer framebuffer;
    GLRenderbuffer colorRenderbuffer;
    GLRenderbuffer depthRenderbuffer;
    float backingWidth = 0;
    float backingHeight = 0;
    bool viewportSet = false;
    bool disposed = false;
};

} // namespace Limelight::Support
