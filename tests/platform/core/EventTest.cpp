/*
 * Exercises events and their subscriptions alone, without an engine or frames. Handlers write to
 * local variables captured by reference, and the tests compare these after each Invoke. A plain
 * Subscribe returns an id that must be passed to Unsubscribe, while a scoped one returns a handle
 * that ends the subscription when it is released, assigned over or destroyed. Several tests change
 * the handler list from inside a running handler, where a simple loop over the list could skip
 * entries or use freed ones.
 */
#include "platform/core/Event.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using platform::Event;
using platform::Subscription;

TEST(Event, InvokesInSubscriptionOrderAndUnsubscribesById) {
  Event<int> event;
  std::vector<std::string> calls;
  event.Invoke(1);  // empty list: nothing happens
  auto a = event.Subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
  event.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
  auto c = event.Subscribe([&](int v) { calls.push_back("c" + std::to_string(v)); });
  event.Invoke(1);
  EXPECT_TRUE(event.Unsubscribe(a));
  EXPECT_FALSE(event.Unsubscribe(a));
  EXPECT_FALSE(event.Unsubscribe(12345));
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "b2", "c2"}));
  EXPECT_EQ(event.Count(), 2u);
  EXPECT_NE(a, c);
  event.Clear();
  event.Invoke(3);
  EXPECT_EQ(event.Count(), 0u);
  EXPECT_EQ(calls.size(), 5u);
}

TEST(Event, HandlerMayUnsubscribeItselfWhileTheListRuns) {
  Event<> event;
  std::vector<std::string> calls;
  // Declared before the handler, which captures it by reference and reads the id when it runs,
  // after Subscribe has returned and filled it in.
  Event<>::HandlerId once = 0;
  once = event.Subscribe([&] {
    calls.push_back("once");
    event.Unsubscribe(once);
  });
  event.Subscribe([&] { calls.push_back("always"); });
  event.Invoke();
  event.Invoke();
  // "always" follows "once" in the first round, so removing the running handler must not make the
  // loop skip its neighbour.
  EXPECT_EQ(calls, (std::vector<std::string>{"once", "always", "always"}));
}

TEST(Event, ChangesDuringInvokeFollowTheSnapshotRules) {
  Event<> event;
  std::vector<std::string> calls;
  Event<>::HandlerId later = 0;
  event.Subscribe([&] {
    calls.push_back("first");
    event.Unsubscribe(later);                            // removed before its turn: not called
    event.Subscribe([&] { calls.push_back("added"); });  // waits for the next invoke
  });
  later = event.Subscribe([&] { calls.push_back("later"); });
  event.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  calls.clear();
  event.Invoke();
  // The second round adds another handler that has to wait in turn, so "added" appears once.
  // Unsubscribing the id that is already gone has no effect.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(Event, ScopedSubscriptionUnsubscribesOnReleaseMoveAndDestruction) {
  Event<> event;
  int calls = 0;
  {
    Subscription scoped = event.SubscribeScoped([&] { ++calls; });
    EXPECT_TRUE(scoped);
    event.Invoke();
    // The subscription passes to the new handle and stays single: one call before the move and one
    // after it make 2.
    Subscription moved = std::move(scoped);
    EXPECT_FALSE(scoped);
    EXPECT_TRUE(moved);
    event.Invoke();
  }
  event.Invoke();
  EXPECT_EQ(calls, 2);

  Subscription released = event.SubscribeScoped([&] { ++calls; });
  released.Release();
  EXPECT_FALSE(released);
  event.Invoke();
  EXPECT_EQ(calls, 2);

  // Assigning over a live subscription releases the old one.
  Subscription first = event.SubscribeScoped([&] { calls += 10; });
  first = event.SubscribeScoped([&] { calls += 100; });
  event.Invoke();
  // 2 + 100: had the first handler survived the assignment, the sum would be 112.
  EXPECT_EQ(calls, 102);
}

TEST(Event, SubscriptionMayOutliveItsEvent) {
  Subscription survivor;
  {
    Event<> event;
    survivor = event.SubscribeScoped([] {});
    EXPECT_TRUE(survivor);
  }
  // The handle turns false although nobody released it, so its state depends on the event still
  // existing.
  EXPECT_FALSE(survivor);
  survivor.Release();  // nothing to do, no crash
}

TEST(Event, ScopedHandlerReleasingItselfDuringInvoke) {
  Event<> event;
  int calls = 0;
  // An optional lets the handler destroy the handle at a moment of its choosing, and being
  // declared first it can be captured by reference.
  std::optional<Subscription> self;
  self.emplace(event.SubscribeScoped([&] {
    ++calls;
    self.reset();  // destroys the handle, and with it the subscription, while running
  }));
  event.Invoke();
  event.Invoke();
  EXPECT_EQ(calls, 1);
}
