#include "platform/Dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

using platform::Dispatcher;
using platform::Message;

struct Recorder : platform::MessageEndpoint {
    std::vector<Message> received;
    std::function<void(const Message&)> onMessage;
    void HandleMessage(const Message& message) override {
        received.push_back(message);
        if (onMessage) onMessage(message);
    }
};

TEST(Dispatcher, DeliversMessagesFromOtherThreadsInOrderOnPump) {
    Dispatcher dispatcher;
    Recorder endpoint;
    const auto id = dispatcher.Register(&endpoint);
    EXPECT_FALSE(dispatcher.WaitForMessages(0));

    constexpr int kThreads = 3;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                EXPECT_TRUE(dispatcher.Post(
                    id, Message{0x400u + static_cast<uint32_t>(t), static_cast<uintptr_t>(i), -i}));
        });
    for (auto& thread : threads) thread.join();

    EXPECT_TRUE(dispatcher.WaitForMessages(0));
    EXPECT_EQ(endpoint.received.size(), 0u) << "nothing arrives before the owner pumps";
    EXPECT_EQ(dispatcher.Pump(), static_cast<size_t>(kThreads * kEach));
    std::vector<uintptr_t> next(kThreads, 0);
    for (const Message& m : endpoint.received) {
        const size_t t = m.message - 0x400u;
        ASSERT_LT(t, next.size());
        EXPECT_EQ(m.wParam, next[t]++) << "one thread's messages arrive in posting order";
        EXPECT_EQ(m.lParam, -static_cast<intptr_t>(m.wParam));
    }
    EXPECT_FALSE(dispatcher.WaitForMessages(0));
}

TEST(Dispatcher, UnregisteredEndpointsGetNothing) {
    Dispatcher dispatcher;
    Recorder first, second;
    const auto firstId = dispatcher.Register(&first);
    const auto secondId = dispatcher.Register(&second);
    ASSERT_TRUE(dispatcher.Post(secondId, {1, 0, 0}));
    ASSERT_TRUE(dispatcher.Post(firstId, {2, 0, 0}));
    ASSERT_TRUE(dispatcher.Post(secondId, {3, 0, 0}));
    // The first handler removes the second endpoint: its queued messages are dropped.
    first.onMessage = [&](const Message&) { dispatcher.Unregister(secondId); };
    dispatcher.Pump();
    ASSERT_EQ(second.received.size(), 1u);
    EXPECT_EQ(second.received[0].message, 1u);
    EXPECT_FALSE(dispatcher.Post(secondId, {4, 0, 0}));
    EXPECT_FALSE(dispatcher.Post(platform::kNoEndpoint, {5, 0, 0}));
}

TEST(Dispatcher, MessagesPostedWhileHandlingWaitForTheNextPump) {
    Dispatcher dispatcher;
    Recorder endpoint;
    const auto id = dispatcher.Register(&endpoint);
    endpoint.onMessage = [&](const Message& m) {
        if (m.message < 3) dispatcher.Post(id, {m.message + 1, 0, 0});
    };
    dispatcher.Post(id, {1, 0, 0});
    EXPECT_EQ(dispatcher.Pump(), 1u);
    EXPECT_TRUE(dispatcher.WaitForMessages(0));
    EXPECT_EQ(dispatcher.Pump(), 1u);
    EXPECT_EQ(dispatcher.Pump(), 1u);
    EXPECT_EQ(dispatcher.Pump(), 0u);
    ASSERT_EQ(endpoint.received.size(), 3u);
    EXPECT_EQ(endpoint.received[2].message, 3u);
}

}  // namespace
