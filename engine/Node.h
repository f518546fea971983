// The base class of everything the engine draws: a 2D transform, children kept sorted by z order, a
// running flag that follows the scene's entry and exit, and a Draw that subclasses override. Visit
// draws a subtree in immediate-mode GL: push, transform, children below zero, Draw, the rest, pop.
// It is in Limelight::Base with the value records but lives in engine/, because it builds on the
// camera, the action manager and (through TextureNode) textures, while engine/base needs nothing of
// the engine but its GL header.
#pragma once

#include "engine/Camera.h"
#include "engine/Picture.h"
#include "platform/coregraphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Limelight {
class Action;
}

namespace Limelight::Base {

class Node : public platform::NSObject {
public:
    Node();
    ~Node() override;

    // Hands `action` to the shared action manager, which starts it at once and steps it once per tick
    // while this node runs; the node need not be running yet. Returns the same action. Raises
    // platform::ArgumentNullException("action") for a null action, and platform::InvalidOperationException
    // when this node is not held by a shared_ptr; nothing is added then.
    virtual std::shared_ptr<Action> RunAction(const std::shared_ptr<Action>& action);

    platform::CGPoint Position() const { return position; }
    void SetPosition(platform::CGPoint value) { position = value; }
    void SetPosition(float x, float y) { position = platform::CGPoint{x, y}; }

    // Degrees; positive values turn clockwise on screen.
    virtual float Rotation() const { return rotation; }
    virtual void SetRotation(float value) { rotation = value; }

    float ScaleX() const { return scaleX; }
    void SetScaleX(float value) { scaleX = value; }
    float ScaleY() const { return scaleY; }
    void SetScaleY(float value) { scaleY = value; }
    // Both scales at once.
    void SetScale(float value);

    // The anchor as a fraction of the content size; (0.5, 0.5) is the centre.
    platform::CGPoint AnchorPoint() const { return anchorPoint; }
    void SetAnchorPoint(platform::CGPoint value);

    // Normally anchorPoint times contentSize; a value set here holds until the next effective change of
    // AnchorPoint or ContentSize.
    platform::CGPoint AnchorPointInPixels() const { return anchorPointInPixels; }
    void SetAnchorPointInPixels(platform::CGPoint value) { anchorPointInPixels = value; }

    virtual platform::CGSize ContentSize() const { return contentSize; }
    virtual void SetContentSize(platform::CGSize value);

    // True: the anchor point lands on Position. False: the lower-left corner does.
    bool RelativeAnchorPoint() const { return relativeAnchorPoint; }
    void SetRelativeAnchorPoint(bool value) { relativeAnchorPoint = value; }

    // May be written from another thread; a visit sees the old or the new value, and a change marks the
    // picture after it is stored, so the frame after it draws the new one.
    bool Visible() const { return visible.load(); }
    void SetVisible(bool value) {
        if (visible.exchange(value) != value) {
            Picture::MarkChanged();
        }
    }

    std::int32_t Tag() const { return tag; }
    void SetTag(std::int32_t value) { tag = value; }

    // Set only by adding the node to a parent.
    std::int32_t ZOrder() const { return zOrder; }
    float VertexZ() const { return vertexZ; }

    // Does not keep the parent alive: null once the parent is gone.
    std::shared_ptr<Node> Parent() const { return parent.lock(); }
    // Stores the reference only; neither node's children change.
    void SetParent(const std::shared_ptr<Node>& value) { parent = value; }

    // May be read from another thread.
    bool IsRunning() const { return isRunning.load(); }
    void SetIsRunning(bool value) { isRunning.store(value); }

    // Adds `child` after every child of the same z order, sets its tag and parent, and enters it at once
    // when this node is running. Returns this node. Raises platform::ArgumentNullException for a null
    // child, platform::ArgumentException for a child that already has a parent or is this node's root,
    // and platform::InvalidOperationException while this node's children are being walked (by its visit,
    // entry or exit). Nothing changes when it raises. This node must be held by a shared_ptr.
    std::shared_ptr<Node> AddChild(const std::shared_ptr<Node>& child);
    std::shared_ptr<Node> AddChild(const std::shared_ptr<Node>& child, std::int32_t z);
    // Subclasses that override this one bring the other two back with `using Node::AddChild;`.
    virtual std::shared_ptr<Node> AddChild(const std::shared_ptr<Node>& child, std::int32_t z,
                                           std::int32_t tag);

    // Does nothing when invisible. An exception from a child or from Draw passes through and leaves the
    // matrix this visit pushed on the stack; the frame loop deals with it.
    virtual void Visit();
    // Applies the camera (nothing while it is clean), then multiplies this node's own transform into the
    // current GL matrix, issuing only non-neutral calls.
    void Transform();
    // The node's own content in local coordinates; nothing here. Whatever a Draw reads is either kept in
    // Drawn<> members (so every change of it marks the picture) or the node says DrawsEveryFrame.
    virtual void Draw() {}
    // True while this node's Draw depends on something outside its drawn state (time, a random source):
    // the director then draws every frame in which the node is in the visible tree, changed or not.
    virtual bool DrawsEveryFrame() const { return false; }
    // Whether this node or a visible descendant draws every frame; an invisible node answers for nothing.
    bool TreeDrawsEveryFrame() const;

    // Children enter first, then this node runs.
    virtual void OnEnter();
    // Passed down the tree after entry.
    void OnEnterFinished();
    // This node stops running first, then its children exit.
    virtual void OnExit();

    // Made on the first call (which needs the director attached, as Camera does) and kept for the node's
    // lifetime.
    Limelight::Camera& Camera();

protected:
    // Marks this node's children as being walked for as long as it lives, so that AddChild on this node
    // raises instead of changing the list under the walk. Subclasses that walk Children() use it too.
    class ChildWalk {
    public:
        explicit ChildWalk(const Node& node)
            : node(node) {
            ++node.walkDepth;
        }
        ~ChildWalk() { --node.walkDepth; }
        ChildWalk(const ChildWalk&) = delete;
        ChildWalk& operator=(const ChildWalk&) = delete;

    private:
        const Node& node;
    };

    // Sorted by ascending z order, ties in order of addition.
    const std::vector<std::shared_ptr<Node>>& Children() const { return children; }

private:
    // The node's drawn state is in Drawn<> members: assigning one marks the picture changed.
    void InsertChild(const std::shared_ptr<Node>& child, std::int32_t z);

    std::unique_ptr<Limelight::Camera> camera;
    std::vector<std::shared_ptr<Node>> children;
    std::weak_ptr<Node> parent;
    Drawn<std::int32_t> zOrder{0};
    Drawn<platform::CGPoint> anchorPointInPixels;
    Drawn<float> rotation{0};
    Drawn<float> scaleX{1};
    Drawn<float> scaleY{1};
    Drawn<platform::CGPoint> position;
    Drawn<platform::CGPoint> anchorPoint;
    Drawn<bool> relativeAnchorPoint{true};
    Drawn<platform::CGSize> contentSize;
    std::atomic<bool> isRunning{false};
    Drawn<float> vertexZ{0};
    std::atomic<bool> visible{true};
    std::int32_t tag = -1;
    // Number of walks over `children` in progress; main thread only.
    mutable int walkDepth = 0;
};

} // namespace Limelight::Base
