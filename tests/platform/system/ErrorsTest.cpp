// Error kinds carry what they name, and in-flight exceptions of any kind can be described.
#include "platform/system/Errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each exception kind keeps the detail it was built with, and what() carries that detail too. For
// the enum case, both the numeric value and the enum's type name must appear.
TEST(ErrorsTest, KindsCarryTheirDetails) {
    platform::ArgumentNullException null("texture");
    EXPECT_EQ(null.ParamName(), "texture");
    EXPECT_THAT(null.what(), HasSubstr("texture"));

    platform::InvalidEnumArgumentException badEnum("orientation", 7, "DeviceOrientation");
    EXPECT_EQ(badEnum.Value(), 7);
    EXPECT_THAT(badEnum.what(), HasSubstr("7"));
    EXPECT_THAT(badEnum.what(), HasSubstr("DeviceOrientation"));

    platform::FileNotFoundException missing("PVRTexture: no such file", "Images/glow.pvr");
    EXPECT_EQ(missing.Path(), "Images/glow.pvr");

    platform::AudioSessionException session("AudioSessionSetActive failed", -50);
    EXPECT_EQ(session.Status(), -50);
    EXPECT_THAT(session.what(), HasSubstr("-50"));
}

TEST(ErrorsTest, DescribesAnyThrownObject) {
    // The generic lambda takes the thrown object by value and rethrows it.
    // DescribeCurrentException therefore runs inside catch(...) with that object in flight,
    // whatever its type.
    auto describe = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return platform::DescribeCurrentException();
        }
    };
    // A platform error is described as its namespace-qualified type name, a colon and its message.
    // For an int, only the "int: " prefix is checked.
    EXPECT_EQ(describe(platform::InvalidOperationException("stack is empty")),
              "platform::InvalidOperationException: stack is empty");
    EXPECT_THAT(describe(42), StartsWith("int: "));
}

// noinline keeps this function a frame of its own, so the trace has a raise site outside the test
// body.
[[gnu::noinline]] void RaiseFromHere() {
    throw platform::InvalidOperationException("nothing to pop");
}

TEST(ErrorsTest, TraceTellsWherePlatformErrorsWereRaised) {
    std::string described;
    try {
        RaiseFromHere();
    } catch (...) {
        described = platform::DescribeCurrentExceptionWithTrace();
    }
    // The traced form keeps the plain description first and puts the raise site after " | raised
    // at ".
    EXPECT_THAT(described, StartsWith("platform::InvalidOperationException: nothing to pop | raised at "));
    EXPECT_EQ(described.find('\n'), std::string::npos) << "one console line";

    try {
        throw 7;
    } catch (...) {
        // A thrown int is not a platform error and carries no raise site, so the traced form
        // equals the plain one.
        EXPECT_EQ(platform::DescribeCurrentExceptionWithTrace(), platform::DescribeCurrentException());
    }
}

} // namespace
