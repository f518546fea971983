// The multicast event: raise order, and handlers that change the subscriber list while it is raised.
#include "platform/system/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EventTest, RaisesInSubscriptionOrderAndUnsubscribes) {
    platform::Event<int> event;
    std::vector<std::string> log;
    auto a = event.Subscribe([&](int v) { log.push_back("a" + std::to_string(v)); });
    event.Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
    event.Raise(1);
    // The first Unsubscribe finds the token and returns true. The second finds nothing and returns
    // false. Handler b still runs on the later raise.
    EXPECT_TRUE(event.Unsubscribe(a));
    EXPECT_FALSE(event.Unsubscribe(a));
    event.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2"}));
}

// While a raise is under way, the first handler removes the second and adds a third. That raise
// still calls the second handler and not the added one. Only the next raise sees the changed list.
TEST(EventTest, HandlerChangingTheListAffectsOnlyLaterRaises) {
    platform::Event<> event;
    std::vector<std::string> log;
    // Declared before the first Subscribe so that lambda can capture it by reference and read the
    // token assigned afterwards.
    platform::Event<>::Token second = 0;
    event.Subscribe([&] {
        log.push_back("first");
        event.Unsubscribe(second);
        event.Subscribe([&] { log.push_back("added"); });
    });
    second = event.Subscribe([&] { log.push_back("second"); });
    event.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    log.clear();
    event.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));
}

} // namespace
