// The scene-graph node: z-ordered visits, the transform as GL sees it at draw time, entry and exit
// order, AddChild's errors, and the guard that turns an addition during a walk into an error.
#include "engine/Node.h"

#include "platform/system/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/RecordingNode.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Limelight::Base::Node;
using platform::CGPoint;
using platform::CGSize;
using testsupport::DirectorGLTest;
using testsupport::Matrix;
using testsupport::MatrixNear;
using testsupport::RecordingNode;
using testsupport::Translation;
using Log = RecordingNode::Log;

// Maps a point through a column-major 4 x 4 matrix, taking z as 0 and w as 1 and keeping only x
// and y. For example, Translation(-40, -5, 0) takes (50, 25) to (10, 20).
CGPoint Apply(const std::array<GLfloat, 16>& m, CGPoint p) {
    return {m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]};
}

// The director fixture's setup runs first, then the modelview matrix is reset to identity, so
// every test in this fixture starts its draw matrices from identity.
class NodeGLTest : public DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // One log shared by every RecordingNode a test makes, so the order of draws and of entries and
    // exits across nodes can be compared as a single sequence.
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

struct VisitOrderCase {
    const char* name;
    std::vector<int> zOrders; // children c0, c1, ... added in this order
    // The expected log after one Visit of the parent; "self" is the parent's own draw.
    std::vector<std::string> drawn;
};

// gtest prints a failing parameter with this; only the case name is printed.
void PrintTo(const VisitOrderCase& c, std::ostream* out) {
    *out << c.name;
}

class NodeVisitOrderTest : public NodeGLTest, public ::testing::WithParamInterface<VisitOrderCase> {};

// In MixedZOrders, c1 and c4 (z -1) come before the parent in the order they were added. The
// parent follows, then c0 and c2 (z 0), then c3 (z 2).
TEST_P(NodeVisitOrderTest, DrawsByZOrderTiesInOrderOfAddition) {
    auto parent = RecordingNode::Make("self", log);
    for (std::size_t i = 0; i < GetParam().zOrders.size(); ++i) {
        parent->AddChild(RecordingNode::Make("c" + std::to_string(i), log), GetParam().zOrders[i]);
    }
    parent->Visit();
    EXPECT_EQ(*log, GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(Node, NodeVisitOrderTest,
                         ::testing::Values(
                             VisitOrderCase{
                                 "MixedZOrders", {0, -1, 0, 2, -1}, {"c1", "c4", "self", "c0", "c2", "c3"}},
                             VisitOrderCase{"NoChildren", {}, {"self"}},
                             VisitOrderCase{"AllBelowZero", {-1, -3, -2}, {"c1", "c2", "c0", "self"}},
                             VisitOrderCase{"ZeroIsDrawnOverTheParent", {0}, {"self", "c0"}},
                             VisitOrderCase{"TiesKeepAdditionOrder", {5, 5, 5}, {"self", "c0", "c1", "c2"}}),
                         testsupport::CaseName());

// Visibility is checked at visit time. An invisible node skips its own draw and its whole subtree,
// and leaves the GL matrix stack untouched.
TEST_F(NodeGLTest, InvisibleNodeDrawsNothingAndMakesNoGLCall) {
    auto root = RecordingNode::Make("root", log);
    auto hidden = RecordingNode::Make("hidden", log);
    hidden->SetPosition(10, 20);
    hidden->SetRotation(30);
    hidden->AddChild(RecordingNode::Make("under hidden", log));
    root->AddChild(hidden);
    root->AddChild(RecordingNode::Make("shown", log), 1);
    // Hiding happens after the node is attached, so what is being tested is the visit-time check,
    // not any effect at addition.
    hidden->SetVisible(false);

    root->Visit();
    // Neither the hidden node nor its child is drawn, while its sibling with z 1 still is.
    EXPECT_EQ(*log, (Log{"root", "shown"}));

    // With the matrix stack full, a push would raise GL_STACK_OVERFLOW: an invisible visit must not push.
    GLint maxDepth = 0;
    // The stack already holds one matrix, so maxDepth - 1 pushes fill it exactly.
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &maxDepth);
    // A non-identity current matrix means a visit that reloaded or replaced the matrix would show
    // up in the comparison below.
    glTranslatef(3, 4, 0);
    for (int depth = 1; depth < maxDepth; ++depth) {
        glPushMatrix();
    }
    // Any error left over from filling the stack is caught here, so an error after the visit can
    // only come from the visit.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const Matrix before = GetMatrix(GL_MODELVIEW_MATRIX);
    hidden->Visit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // A tolerance of 0 requires the matrix to be bit-for-bit the same after the skipped visit.
    EXPECT_THAT(GetMatrix(GL_MODELVIEW_MATRIX), MatrixNear(before, 0.0f));
    EXPECT_EQ(*log, (Log{"root", "shown"}));
}

struct TransformCase {
    const char* name;
    CGSize contentSize;
    CGPoint anchorPoint;
    CGPoint position;
    // When false, the anchor offset is not subtracted, so the node's (0, 0) corner lands on its
    // position; see NonRelativeCornerLandsOnPosition.
    bool relativeAnchorPoint;
    // In degrees. A positive angle turns clockwise, so 90 takes (1, 0) to (0, -1).
    float rotation;
    float scaleX, scaleY;
    CGPoint local;    // a point in the node's own coordinates
    CGPoint expected; // where it is drawn
};

void PrintTo(const TransformCase& c, std::ostream* out) {
    *out << c.name;
}

class NodeTransformTest : public NodeGLTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(NodeTransformTest, LocalPointLandsWhereExpected) {
    const TransformCase& c = GetParam();
    auto node = RecordingNode::Make("node", log);
    node->SetContentSize(c.contentSize);
    node->SetAnchorPoint(c.anchorPoint);
    node->SetPosition(c.position);
    node->SetRelativeAnchorPoint(c.relativeAnchorPoint);
    node->SetRotation(c.rotation);
    node->SetScaleX(c.scaleX);
    node->SetScaleY(c.scaleY);

    node->Visit();
    // A single draw guarantees drawMatrix was captured from this visit's draw.
    ASSERT_EQ(node->drawCount, 1);
    // drawMatrix is the modelview matrix as the node's draw saw it.
    const CGPoint drawn = Apply(node->drawMatrix, c.local);
    EXPECT_NEAR(drawn.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(drawn.y, c.expected.y, 1e-4f);
}

// Worked examples with an anchor in pixels of (50, 25). The corner (0, 0) is (-50, -25) from the
// anchor and lands at position (10, 20) plus that, giving (-40, -5). For the rotation, (100, 25)
// is (50, 0) from the anchor; turned 90 degrees clockwise it becomes (0, -50), which lands at (10,
// -30). For the scale, (-50, -25) scaled by (2, 3) is (-100, -75), which lands at (-90, -55).
INSTANTIATE_TEST_SUITE_P(
    Node, NodeTransformTest,
    ::testing::Values(
        TransformCase{
            "CentreLandsOnPosition", {100, 50}, {0.5f, 0.5f}, {10, 20}, true, 0, 1, 1, {50, 25}, {10, 20}},
        TransformCase{
            "CornerIsHalfASizeOff", {100, 50}, {0.5f, 0.5f}, {10, 20}, true, 0, 1, 1, {0, 0}, {-40, -5}},
        TransformCase{"NonRelativeCornerLandsOnPosition",
                      {100, 50},
                      {0.5f, 0.5f},
                      {10, 20},
                      false,
                      0,
                      1,
                      1,
                      {0, 0},
                      {10, 20}},
        TransformCase{"PositionOnly", {0, 0}, {0, 0}, {7, 8}, true, 0, 1, 1, {1, 1}, {8, 9}},
        TransformCase{
            "RotationNinetyTurnsClockwise", {0, 0}, {0, 0}, {0, 0}, true, 90, 1, 1, {1, 0}, {0, -1}},
        TransformCase{"RotationTurnsAboutTheAnchor",
                      {100, 50},
                      {0.5f, 0.5f},
                      {10, 20},
                      true,
                      90,
                      1,
                      1,
                      {100, 25},
                      {10, -30}},
        TransformCase{
            "ScaleAboutTheAnchor", {100, 50}, {0.5f, 0.5f}, {10, 20}, true, 0, 2, 3, {0, 0}, {-90, -55}}),
    testsupport::CaseName());

TEST_F(NodeGLTest, CentredExampleIsOneNetTranslationAndVisitRestoresTheMatrix) {
    auto parent = RecordingNode::Make("parent", log);
    parent->SetPosition(100, 200);
    auto node = RecordingNode::Make("node", log);
    node->SetContentSize({100, 50});
    node->SetAnchorPoint({0.5f, 0.5f});
    node->SetPosition(10, 20);
    parent->AddChild(node);

    // Visiting the child directly uses only its own transform; the parent's position counts only
    // when the visit goes through the parent.
    node->Visit();
    // Translations (-50, -25), (60, 45), (-50, -25).
    EXPECT_THAT(node->drawMatrix, MatrixNear(Translation(-40, -5, 0), 1e-5f));
    // With zero tolerance, identity after the visit shows that Visit pops exactly what it pushed.
    EXPECT_THAT(GetMatrix(GL_MODELVIEW_MATRIX), MatrixNear(Translation(0, 0, 0), 0.0f));

    parent->Visit();
    // The parent's (100, 200) plus the child's net (-40, -5) gives (60, 195).
    EXPECT_THAT(node->drawMatrix, MatrixNear(Translation(60, 195, 0), 1e-5f));
    EXPECT_THAT(GetMatrix(GL_MODELVIEW_MATRIX), MatrixNear(Translation(0, 0, 0), 0.0f));
}

// A detached node has no parent, tag -1, z 0, is visible and not running, uses a relative anchor
// point and scale 1.
TEST(NodeTest, StartsDetachedWithNeutralTransform) {
    Node node;
    EXPECT_EQ(node.Parent(), nullptr);
    EXPECT_EQ(node.Tag(), -1);
    EXPECT_EQ(node.ZOrder(), 0);
    EXPECT_TRUE(node.Visible());
    EXPECT_FALSE(node.IsRunning());
    EXPECT_TRUE(node.RelativeAnchorPoint());
    EXPECT_EQ(node.ScaleX(), 1);
    EXPECT_EQ(node.ScaleY(), 1);
    // SetScale writes both axes.
    node.SetScale(2.5f);
    EXPECT_EQ(node.ScaleX(), 2.5f);
    EXPECT_EQ(node.ScaleY(), 2.5f);
}

// Entry is depth first with children before their parent. a1, a and b each log "parent not
// running" because root becomes running only after its children have entered.
TEST(NodeTest, EntryRunsChildrenFirstAndExitStopsTheParentFirst) {
    auto log = std::make_shared<Log>();
    auto root = RecordingNode::Make("root", log);
    auto a = RecordingNode::Make("a", log);
    auto b = RecordingNode::Make("b", log);
    a->AddChild(RecordingNode::Make("a1", log));
    root->AddChild(a);
    root->AddChild(b);

    root->OnEnter();
    // Exit runs the other way: root stops first, so each child, including the grandchild a1, sees
    // its parent already stopped.
    EXPECT_EQ(*log, (Log{"enter a1 (parent not running)", "enter a (parent not running)",
                         "enter b (parent not running)", "enter root"}));
    EXPECT_TRUE(root->IsRunning() && a->IsRunning() && b->IsRunning());

    log->clear();
    root->OnExit();
    EXPECT_EQ(*log, (Log{"exit root", "exit a (parent not running)", "exit a1 (parent not running)",
                         "exit b (parent not running)"}));
    EXPECT_FALSE(root->IsRunning() || a->IsRunning() || b->IsRunning());
}

TEST(NodeTest, AddingToARunningNodeEntersTheChildAtOnce) {
    auto log = std::make_shared<Log>();
    auto root = RecordingNode::Make("root", log);
    root->OnEnter();
    auto child = RecordingNode::Make("child", log);
    auto grandchild = RecordingNode::Make("grandchild", log);
    child->AddChild(grandchild);

    // AddChild returns the parent it was called on. Because that parent is running, the child and
    // the child's existing subtree are entered at once.
    EXPECT_EQ(root->AddChild(child), root);
    EXPECT_TRUE(child->IsRunning());
    EXPECT_TRUE(grandchild->IsRunning());
    EXPECT_EQ(child->Parent(), root);
}

TEST(NodeTest, OverloadsKeepTheChildsOwnZOrderAndTag) {
    auto parent = std::make_shared<Node>();
    auto tagged = std::make_shared<Node>();
    tagged->SetTag(7);
    // The two-argument overload sets the z order and leaves the child's own tag of 7 in place.
    parent->AddChild(tagged, 3);
    EXPECT_EQ(tagged->Tag(), 7);
    EXPECT_EQ(tagged->ZOrder(), 3);

    auto retagged = std::make_shared<Node>();
    // The three-argument overload overwrites both the z order and the tag.
    parent->AddChild(retagged, -2, 9);
    EXPECT_EQ(retagged->Tag(), 9);
    EXPECT_EQ(retagged->ZOrder(), -2);
}

TEST(NodeTest, AddChildRejectsNullAndParentedChildrenAndChangesNothing) {
    auto parent = std::make_shared<Node>();
    try {
        // A null child is reported as an ArgumentNullException naming "child".
        parent->AddChild(nullptr, 1, 2);
        FAIL() << "no error";
    } catch (const platform::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "child");
    }

    auto first = std::make_shared<Node>();
    auto child = std::make_shared<Node>();
    first->AddChild(child, 4, 5);
    try {
        parent->AddChild(child, 6, 7);
        FAIL() << "no error";
    } catch (const platform::ArgumentNullException&) {
        FAIL() << "wrong kind";
    } catch (const platform::ArgumentException& error) {
        EXPECT_EQ(error.ParamName(), "child");
    }
    // The failed addition leaves the z order and tag from the first parent, so the check comes
    // before either is written.
    EXPECT_EQ(child->Tag(), 5);
    EXPECT_EQ(child->ZOrder(), 4);
    EXPECT_EQ(child->Parent(), first);
}

TEST(NodeTest, AddChildRejectsACycle) {
    auto root = std::make_shared<Node>();
    auto middle = std::make_shared<Node>();
    root->AddChild(middle);
    // Both adding a node to itself and adding an ancestor to its descendant are refused.
    EXPECT_THROW(root->AddChild(root), platform::ArgumentException);
    EXPECT_THROW(middle->AddChild(root), platform::ArgumentException);
    // Neither refusal gave root a parent.
    EXPECT_EQ(root->Parent(), nullptr);
}

TEST(NodeTest, AddChildNeedsAParentHeldBySharedPtr) {
    Node parent;
    auto child = std::make_shared<Node>();
    // A parent that is not owned by a shared_ptr cannot be linked to as a parent, so the addition
    // fails and the child stays detached.
    EXPECT_THROW(parent.AddChild(child), platform::InvalidOperationException);
    EXPECT_EQ(child->Parent(), nullptr);
}

TEST(NodeTest, ParentIsNotKeptAlive) {
    auto child = std::make_shared<Node>();
    {
        auto parent = std::make_shared<Node>();
        parent->AddChild(child);
        EXPECT_EQ(child->Parent(), parent);
    }
    // The child's link to its parent does not own it: once the last shared_ptr to the parent goes,
    // Parent() returns null.
    EXPECT_EQ(child->Parent(), nullptr);
}

// The pixel anchor is recomputed as anchor times content size only when one of those values
// actually changes. Here (0.5, 0.25) of (100, 50) gives (50, 12.5).
TEST(NodeTest, AnchorInPixelsFollowsOnlyEffectiveChanges) {
    Node node;
    node.SetContentSize({100, 50});
    node.SetAnchorPoint({0.5f, 0.25f});
    EXPECT_EQ(node.AnchorPointInPixels(), (CGPoint{50, 12.5f}));

    node.SetAnchorPointInPixels({1, 2});
    // Setting the same anchor and size again does not count as a change, so the directly set (1,
    // 2) survives.
    node.SetAnchorPoint({0.5f, 0.25f});
    node.SetContentSize({100, 50});
    EXPECT_EQ(node.AnchorPointInPixels(), (CGPoint{1, 2}));

    node.SetContentSize({100, 60});
    // A real size change recomputes the anchor: 0.5 * 100 and 0.25 * 60 give (50, 15).
    EXPECT_EQ(node.AnchorPointInPixels(), (CGPoint{50, 15}));
    node.SetAnchorPointInPixels({1, 2});
    node.SetAnchorPoint({0, 0.25f});
    // A real anchor change overrides the directly set value: 0 * 100 and 0.25 * 60 give (0, 15).
    EXPECT_EQ(node.AnchorPointInPixels(), (CGPoint{0, 15}));
}

// A child's hook adds a node to the parent whose children are being walked.
struct GuardedWalkCase {
    // Also chooses per-case setup in the test body: "Exit" needs the parent entered first, and
    // "Visit" needs a matrix pop afterwards.
    const char* name;
    // Returns a reference to one of the child's hook slots, so the test can assign into it and
    // later clear it.
    std::function<std::function<void()>&(RecordingNode&)> hook;
    // Starts the walk over the parent's children.
    std::function<void(Node&)> walk;
};

void PrintTo(const GuardedWalkCase& c, std::ostream* out) {
    *out << c.name;
}

class NodeGuardedWalkTest : public NodeGLTest, public ::testing::WithParamInterface<GuardedWalkCase> {};

TEST_P(NodeGuardedWalkTest, AdditionToTheWalkedNodeRaisesAndChangesNothing) {
    auto parent = RecordingNode::Make("parent", log);
    auto child = RecordingNode::Make("child", log);
    parent->AddChild(child);
    if (std::string(GetParam().name) == "Exit") {
        parent->OnEnter();
    }
    auto newcomer = std::make_shared<Node>();
    // The lambda captures by reference, which is sound because parent and newcomer outlive every
    // walk in this test.
    GetParam().hook(*child) = [&] { parent->AddChild(newcomer); };

    EXPECT_THROW(GetParam().walk(*parent), platform::InvalidOperationException);
    // The refused addition left the parent with only its original child and the newcomer detached.
    EXPECT_EQ(parent->ChildCount(), 1u);
    EXPECT_EQ(newcomer->Parent(), nullptr);

    // The guard is released when the walk leaves by the error.
    GetParam().hook(*child) = nullptr;
    // The throw skipped the visit's pop, so it is undone here before GL errors are checked.
    if (std::string(GetParam().name) == "Visit") {
        glPopMatrix(); // the failed visit leaves its push behind
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Succeeding now shows the guard was released as the error left the walk.
    parent->AddChild(newcomer);
    EXPECT_EQ(parent->ChildCount(), 2u);
}

// Pairs each walk with the hook that runs inside it: onDraw for Visit, onEnter for OnEnter and
// onExit for OnExit.
INSTANTIATE_TEST_SUITE_P(
    Node, NodeGuardedWalkTest,
    ::testing::Values(GuardedWalkCase{"Visit", [](RecordingNode& n) -> auto& { return n.onDraw;
} // namespace
, [](Node& n) { n.Visit(); }
}
, GuardedWalkCase{"Entry", [](RecordingNode& n) -> auto& {return n.onEnter;
}
, [](Node& n) { n.OnEnter(); }
}
, GuardedWalkCase{"Exit", [](RecordingNode& n) -> auto& {return n.onExit;
}
, [](Node& n) { n.OnExit(); }
}),
    testsupport::CaseName());

// A layer adding to its own children from its entry hook is allowed: the addition succeeds and the
// sprite ends up entered under the layer.
TEST(NodeTest, ChildMayAddToItselfDuringItsOwnEntry) {
    auto log = std::make_shared<Log>();
    auto scene = RecordingNode::Make("scene", log);
    auto layer = RecordingNode::Make("layer", log);
    auto sprite = RecordingNode::Make("sprite", log);
    scene->AddChild(layer);
    layer->onEnter = [&] { layer->AddChild(sprite); };

    scene->OnEnter();
    EXPECT_TRUE(sprite->IsRunning());
    EXPECT_EQ(sprite->Parent(), layer);
}

} // namespace
