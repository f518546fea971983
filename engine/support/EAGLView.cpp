// The drawing view's buffers, layout, presenting and touch forwarding. Every buffer operation makes the
// view's context current first, since EAGL contexts are current per thread.
#include "engine/support/EAGLView.h"

#include "engine/Picture.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/system/Console.h"
#include "platform/system/Errors.h"

#include <cmath>

namespace Limelight::Support {

namespace {

// To the nearest whole number, halves to the even neighbour (the default rounding mode).
float RoundToWhole(float value) {
    // Rounds through double, e.g. 320.4 gives 320 and 2.5 gives 2; the framebuffer code sizes the
    // depth storage and viewport with this, and compares layouts against the stored result.
    return float(std::nearbyint(double(value)));
}

// Makes `context` current for the life of the guard when it is not, then puts back the context that was
// current before.
class ScopedCurrentContext {
public:
    // The previous context is read before the comparison, so when `context` is already current
    // nothing is switched, and the destructor then leaves the current context alone.
    explicit ScopedCurrentContext(const std::shared_ptr<platform::EAGLContext>& context)
        : previous(platform::EAGLContext::CurrentContext())
        , switched(previous != context) {
        if (switched) {
            platform::EAGLContext::SetCurrentContext(context);
        }
    }
    ~ScopedCurrentContext() {
        if (switched) {
            platform::EAGLContext::SetCurrentContext(previous);
        }
    }
    ScopedCurrentContext(const ScopedCurrentContext&) = delete;
    ScopedCurrentContext& operator=(const ScopedCurrentContext&) = delete;

private:
    std::shared_ptr<platform::EAGLContext> previous;
    bool switched;
};

} // namespace

// A depth format of 0 means CreateFramebuffer attaches no depth renderbuffer.
EAGLView::EAGLView(platform::CGRect frame)
    : EAGLView(frame, GL_RGB565_OES, 0, false) {}

EAGLView::EAGLView(platform::CGRect frame, GLenum colorFormat)
    : EAGLView(frame, colorFormat, 0, false) {}

EAGLView::EAGLView(platform::CGRect frame, GLenum, GLint depthFormat, bool)
    : UIView(frame)
    , depthFormat(depthFormat) {
    // The drawable properties must be on the layer before CreateFramebuffer, because the colour
    // renderbuffer takes its storage from the layer.
    EAGLLayer()->SetDrawableProperties(platform::NSDictionary::DictionaryWithObjects(
        {platform::NSNumber::NumberWithBool(true), platform::NSString::From(platform::kEAGLColorFormatRGBA8)},
        {platform::kEAGLDrawablePropertyRetainedBacking, platform::kEAGLDrawablePropertyColorFormat}));
    // The view adopts whatever context is current on the constructing thread; with none it throws
    // before any GL call.
    context = platform::EAGLContext::CurrentContext();
    if (context == nullptr) {
        throw platform::InvalidOperationException("EAGLView: no EAGLContext is current on this thread");
    }
    CreateFramebuffer();
}

EAGLView::~EAGLView() {
    Dispose();
}

// EAGLLayer casts the layer without a check, so it relies on the layer being the CAEAGLLayer made
// here.
std::shared_ptr<platform::CALayer> EAGLView::LayerClass() const {
    return std::make_shared<platform::CAEAGLLayer>();
}

std::shared_ptr<platform::CAEAGLLayer> EAGLView::EAGLLayer() {
    return std::static_pointer_cast<platform::CAEAGLLayer>(Layer());
}

void EAGLView::CreateFramebuffer() {
    RequireContext("CreateFramebuffer");
    const std::shared_ptr<platform::CAEAGLLayer> layer = EAGLLayer();
    // Unlike ScopedCurrentContext, this switch is not undone: the view's context stays current
    // after creation.
    if (!IsCurrent()) {
        MakeContextCurrent(context);
    }
    const platform::CGRect bounds = layer->Bounds();
    const float width = RoundToWhole(bounds.Width());
    const float height = RoundToWhole(bounds.Height());

    // The renderbuffer binding saved here is put back both on failure and at the end.
    GLint savedRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &savedRenderbuffer);

    colorRenderbuffer = GLRenderbuffer::Generate();
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, colorRenderbuffer.Name());
    // On failure the colour renderbuffer is released and the old binding restored before throwing;
    // no framebuffer exists yet then.
    if (!context->RenderbufferStorage(GL_RENDERBUFFER_OES, layer)) {
        colorRenderbuffer.Reset();
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, GLuint(savedRenderbuffer));
        throw platform::InvalidOperationException(
            "EAGLView::CreateFramebuffer: the layer gave the colour renderbuffer no storage (bounds " +
            std::to_string(bounds.Width()) + " x " + std::to_string(bounds.Height()) + ")");
    }
    framebuffer = GLFramebuffer::Generate();
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer.Name());
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                 colorRenderbuffer.Name());
    if (depthFormat != 0) {
        depthRenderbuffer = GLRenderbuffer::Generate();
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, depthRenderbuffer.Name());
        // Depth storage uses the rounded bounds, while colour storage is sized by the layer
        // itself.
        glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GLenum(depthFormat), GLsizei(width), GLsizei(height));
        glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                     depthRenderbuffer.Name());
    }
    backingWidth = width;
    backingHeight = height;
    // Only the first creation sets the viewport and scissor; later re-creations after a resize
    // keep the current ones.
    if (!viewportSet) {
        glViewport(0, 0, GLsizei(width), GLsizei(height));
        glScissor(0, 0, GLsizei(width), GLsizei(height));
        viewportSet = true;
    }
    // The new framebuffer stays bound, after a re-creation too: the one bound before that was normally
    // the view's previous framebuffer, which DestroyFramebuffer has just deleted, and the frame loop must
    // draw into the buffer that SwapBuffers presents.
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, GLuint(savedRenderbuffer));

    // Listeners are told only after every buffer is attached and the backing size is stored.
    Picture::MarkChanged();
    FramebufferCreated.Raise(*this);
}

void EAGLView::DestroyFramebuffer() {
    // After Dispose the context is null, so the destructor's second call through Dispose and any
    // later call do nothing.
    if (context == nullptr) {
        return;
    }
    // Deleting GL objects needs the view's context current; the guard restores the caller's
    // context afterwards.
    ScopedCurrentContext current(context);
    Picture::MarkChanged();
    depthRenderbuffer.Reset();
    colorRenderbuffer.Reset();
    framebuffer.Reset();
}

void EAGLView::LayoutSubviews() {
    if (context == nullptr) {
        return;
    }
    // Compares rounded bounds with the stored backing size: bounds going from 320 x 480 to 320 x
    // 568 differ in height and rebuild both buffers.
    const platform::CGRect bounds = Bounds();
    const float width = RoundToWhole(bounds.Width());
    const float height = RoundToWhole(bounds.Height());
    // The flag guards the width comparison only.
    if ((recreateOnLayout && width != backingWidth) || height != backingHeight) {
        DestroyFramebuffer();
        CreateFramebuffer();
    }
}

void EAGLView::SetRecreateOnLayout(bool value) {
    recreateOnLayout = value;
    // Turning the flag on checks the current layout at once.
    if (value) {
        LayoutSubviews();
    }
}

void EAGLView::MakeCurrent() {
    RequireContext("MakeCurrent");
    MakeContextCurrent(context);
}

// The parameter hides the member; the result of SetCurrentContext is returned, and the calls in
// this file ignore it.
bool EAGLView::MakeContextCurrent(const std::shared_ptr<platform::EAGLContext>& context) {
    return platform::EAGLContext::SetCurrentContext(context);
}

bool EAGLView::IsCurrent() const {
    // False after Dispose, since the context is then null.
    return context != nullptr && platform::EAGLContext::CurrentContext() == context;
}

void EAGLView::ClearCurrentContext() {
    // A failure is only logged; nothing is thrown.
    if (!platform::EAGLContext::SetCurrentContext(nullptr)) {
        platform::Console::WriteLine("EAGLView: the current EAGLContext could not be cleared");
    }
}

void EAGLView::SwapBuffers() {
    RequireContext("SwapBuffers");
    ScopedCurrentContext current(context);
    // PresentRenderbuffer shows the renderbuffer bound at the time, so the colour renderbuffer is
    // bound first.
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, colorRenderbuffer.Name());
    context->PresentRenderbuffer(GL_RENDERBUFFER_OES);
}

void EAGLView::TouchesCancelled(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event) {
    // Without a sink, touch sets are dropped.
    if (touchSink != nullptr) {
        touchSink->TouchesCancelled(touches, event);
    }
}

void EAGLView::TouchesEnded(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event) {
    if (touchSink != nullptr) {
        touchSink->TouchesEnded(touches, event);
    }
}

void EAGLView::TouchesMoved(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event) {
    if (touchSink != nullptr) {
        touchSink->TouchesMoved(touches, event);
    }
}

void EAGLView::TouchesBegan(const platform::NSSet<platform::UITouch>& touches, platform::UIEvent* event) {
    if (touchSink != nullptr) {
        touchSink->TouchesBegan(touches, event);
    }
}

platform::CGPoint EAGLView::ConvertPointToBacking(platform::CGPoint point) {
    // Scales from view points to backing pixels: bounds (0, 0, 320, 480) with backing 640 x 960
    // maps (160, 240) to (320, 480).
    const platform::CGRect b = Bounds();
    return {(point.x - b.X()) / b.Width() * backingWidth, (point.y - b.Y()) / b.Height() * backingHeight};
}

platform::CGRect EAGLView::ConvertRectToBacking(platform::CGRect rect) {
    const platform::CGRect b = Bounds();
    // The origin is mapped as a point; the size is only scaled, not offset.
    const platform::CGPoint origin = ConvertPointToBacking(rect.origin);
    return {origin, {rect.Width() / b.Width() * backingWidth, rect.Height() / b.Height() * backingHeight}};
}

void EAGLView::RequireContext(const char* operation) const {
    if (context == nullptr) {
        throw platform::InvalidOperationException(std::string("EAGLView::") + operation +
                                                  ": the view has been disposed");
    }
}

void EAGLView::Dispose() {
    // The flag makes Dispose run once.
    if (disposed) {
        return;
    }
    disposed = true;
    // The buffers go while the context is still held, then the context is dropped; afterwards
    // RequireContext throws for every guarded operation.
    DestroyFramebuffer();
    context.reset();
    Picture::MarkChanged();
}

} // namespace Limelight::Support
