// Adding children in z order, the visit and transform, entry and exit, and handing actions on to the action
// manager. Every walk over the live children list holds a ChildWalk, so an addition from a callee raises
// instead of invalidating the walk.
#include "engine/Node.h"

#include "engine/ActionManager.h"
#include "engine/support/GLES.h"
#include "platform/system/Errors.h"

#include <algorithm>

namespace Limelight::Base {

// Keeps a tree of nodes: each node holds its children in a vector sorted by z order and its parent
// through a weak reference. AddChild checks every rule before it changes anything, inserts the
// child by z order, links the parent and enters the child when this node is already running. Visit
// and Transform draw a subtree through the GL matrix stack, and OnEnter and OnExit pass the
// running flag down the tree. The pixel anchor is derived from the anchor fraction and the content
// size whenever either one really changes.
Node::Node() {
    children.reserve(4);
}

Node::~Node() = default;

std::shared_ptr<Action> Node::RunAction(const std::shared_ptr<Action>& action) {
    if (action == nullptr) {
        throw platform::ArgumentNullException("action", "Node::RunAction: the action is null");
    }
    auto self = SharedAs<Node>();
    if (self == nullptr) {
        throw platform::InvalidOperationException("Node::RunAction: the node must be held by a shared_ptr");
    }
    ActionManager::Shared().AddAction(action, self);
    return action;
}

void Node::SetScale(float value) {
    scaleY = value;
    scaleX = value;
}

// A call with the current anchor leaves the pixel anchor as it is, so a value from
// SetAnchorPointInPixels survives. Example: a content size of 100x40 and an anchor of (0.5, 0.5)
// give (50, 20). ContentSize() is virtual, so a subclass's size is used.
void Node::SetAnchorPoint(platform::CGPoint value) {
    if (value.x != anchorPoint->x || value.y != anchorPoint->y) {
        anchorPoint = value;
        const platform::CGSize size = ContentSize();
        anchorPointInPixels = platform::CGPoint{size.width * value.x, size.height * value.y};
    }
}

void Node::SetContentSize(platform::CGSize value) {
    if (value.width != contentSize->width || value.height != contentSize->height) {
        contentSize = value;
        anchorPointInPixels = platform::CGPoint{value.width * anchorPoint->x, value.height * anchorPoint->y};
    }
}

std::shared_ptr<Node> Node::AddChild(const std::shared_ptr<Node>& child) {
    // A null child reaches the three-argument overload with 0 for z and tag, and that overload
    // raises.
    return AddChild(child, child ? child->ZOrder() : 0, child ? child->Tag() : 0);
}

std::shared_ptr<Node> Node::AddChild(const std::shared_ptr<Node>& child, std::int32_t z) {
    return AddChild(child, z, child ? child->Tag() : 0);
}

std::shared_ptr<Node> Node::AddChild(const std::shared_ptr<Node>& child, std::int32_t z, std::int32_t tag) {
    if (child == nullptr) {
        throw platform::ArgumentNullException("child", "Node::AddChild: the child is null");
    }
    if (child->Parent() != nullptr) {
        throw platform::ArgumentException("Node::AddChild: the node already has a parent", "child");
    }
    // The child has no parent, so it can only be an ancestor of this node by being its root; adding it
    // would make the tree a cycle.
    const Node* root = this;
    for (std::shared_ptr<Node> up = Parent(); up != nullptr; up = up->Parent()) {
        root = up.get();
    }
    if (root == child.get()) {
        throw platform::ArgumentException("Node::AddChild: the node is this node or one of its ancestors",
                                          "child");
    }
    // This is checked after the tree checks but before anything changes, so no raise leaves the
    // child half added.
    if (walkDepth > 0) {
        throw platform::InvalidOperationException(
            "Node::AddChild: the children of this node are being walked (visit, entry or exit)");
    }
    auto self = std::static_pointer_cast<Node>(weak_from_this().lock());
    if (self == nullptr) {
        throw platform::InvalidOperationException("Node::AddChild: a parent must be held by a shared_ptr");
    }

    // The parent is set after the insert and before OnEnter, so the child already sees its parent
    // while it enters.
    child->tag = tag;
    InsertChild(child, z);
    child->parent = self;
    if (IsRunning()) {
        child->OnEnter();
    }
    return self;
}

void Node::InsertChild(const std::shared_ptr<Node>& child, std::int32_t z) {
    // Inserting before the first child with a greater z puts the new child after any equal ones.
    // Example: z orders [-1, 0, 0, 2] and a new z of 0 put the child at index 3.
    auto it = std::find_if(children.begin(), children.end(), [z](const auto& c) { return c->zOrder > z; });
    children.insert(it, child);
    child->zOrder = z;
    // A new child changes the picture even when its z order is the one it had.
    Picture::MarkChanged();
}

// Recurses through the whole visible subtree and stops at the first node that draws every frame.
bool Node::TreeDrawsEveryFrame() const {
    if (!Visible()) {
        return false;
    }
    if (DrawsEveryFrame()) {
        return true;
    }
    return std::any_of(children.begin(), children.end(),
                       [](const std::shared_ptr<Node>& child) { return child->TreeDrawsEveryFrame(); });
}

void Node::Visit() {
    if (!Visible()) {
        return;
    }
    glPushMatrix();
    Transform();
    {
        ChildWalk walk(*this);
        std::size_t i = 0;
        // Children with a negative z are drawn before this node's Draw, so they sit behind it. The
        // rest are drawn after it. Example: z orders [-2, -1, 0, 3] draw two children, then Draw,
        // then two more.
        for (; i < children.size() && children[i]->zOrder < 0; ++i) {
            children[i]->Visit();
        }
        Draw();
        for (; i < children.size(); ++i) {
            children[i]->Visit();
        }
    }
    glPopMatrix();
}

Limelight::Camera& Node::Camera() {
    if (camera == nullptr) {
        camera = std::make_unique<Limelight::Camera>();
    }
    return *camera;
}

void Node::Transform() {
    Camera().Apply();

    const float ax = anchorPointInPixels->x;
    const float ay = anchorPointInPixels->y;
    const platform::CGPoint position = this->position;
    // A zero anchor skips both anchor translations.
    const bool hasAnchor = ax != 0 || ay != 0;

    // Applies the last translation first: a local point p goes to T(-a)·T(pos+a)·R·S·T(-a)·p.
    // Example: with an anchor of (50, 20) and a position of (100, 100), the anchor lands on (100,
    // 100). Without relative, the lower-left corner does.
    if (relativeAnchorPoint && hasAnchor) {
        glTranslatef(-ax, -ay, vertexZ);
    }
    if (hasAnchor) {
        glTranslatef(position.x + ax, position.y + ay, vertexZ);
    } else if (position.x != 0 || position.y != 0) {
        glTranslatef(position.x, position.y, vertexZ);
    }
    const float angle = Rotation();
    if (angle != 0) {
        // The angle is negated because GL turns counter-clockwise for a positive angle.
        glRotatef(-angle, 0, 0, 1);
    }
    if (scaleX != 1.0f || scaleY != 1.0f) {
        glScalef(scaleX, scaleY, 1);
    }
    if (hasAnchor) {
        glTranslatef(-ax, -ay, vertexZ);
    }
}

// Children enter while this node still reports that it is not running.
void Node::OnEnter() {
    {
        ChildWalk walk(*this);
        for (const auto& child : children) {
            child->OnEnter();
        }
    }
    SetIsRunning(true);
}

void Node::OnEnterFinished() {
    ChildWalk walk(*this);
    for (const auto& child : children) {
        child->OnEnterFinished();
    }
}

void Node::OnExit() {
    SetIsRunning(false);
    ChildWalk walk(*this);
    for (const auto& child : children) {
        child->OnExit();
    }
}

} // namespace Limelight::Base
