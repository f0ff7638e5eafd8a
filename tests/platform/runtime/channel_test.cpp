/*
 * Tests two ways to pass values between threads: `Channel`, a queue whose senders can be copied,
 * and `OneShot`, which carries a single value. Both close when an end goes away, so the tests move
 * an end into a short inner scope to drop it at a known point and then look at what the other end
 * reports.
 */
#include "platform/runtime/channel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/oneshot.hpp"

namespace kalvex::runtime {
namespace {

using namespace std::chrono_literals;

TEST(Channel, KeepsEachSendersOrderAndClosesWhenTheLastSenderGoes) {
  auto [tx, rx] = Channel<std::pair<int, int>>::open();
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    // Each thread owns a copy of the sender, which goes away with the thread's closure.
    producers.emplace_back([p, sender = tx] {
      for (int i = 0; i < 100; ++i) ASSERT_TRUE(sender.send({p, i}));
    });
  }
  { auto drop = std::move(tx); }
  std::vector<int> next(4, 0);
  int received = 0;
  // The loop ends once the last sender is gone and the queue is empty. That is why `tx` is dropped
  // above: while it lived, `recv` would keep waiting after message 400.
  while (auto message = rx.recv()) {
    // Messages of different producers may interleave, so a separate counter follows each one.
    EXPECT_EQ(message->second, next[message->first]++);
    ++received;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(received, 400);
}

TEST(Channel, SendFailsOnceTheReceiverIsGoneAndRecvForTimesOut) {
  auto [tx, rx] = Channel<std::string>::open();
  EXPECT_FALSE(rx.recv_for(10ms).has_value());
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send("late"));
}

TEST(Channel, CopiesOfAMovedFromSenderSendNothingAndKeepNoChannelOpen) {
  auto [tx, rx] = Channel<int>::open();
  auto moved = std::move(tx);
  auto copied = tx;
  auto assigned = moved;
  // `assigned` held a working sender until now; taking over the empty `tx` makes it let go, which
  // leaves `moved` as the last one.
  assigned = tx;
  EXPECT_FALSE(copied.send(1));
  EXPECT_FALSE(assigned.send(2));
  EXPECT_TRUE(moved.send(3));
  { auto last = std::move(moved); }
  // A message sent before the channel closed is still delivered; only the next `recv` reports the
  // end.
  EXPECT_EQ(rx.recv(), 3);
  EXPECT_FALSE(rx.recv().has_value());  // closed: the copies hold it open for no one
}

TEST(Channel, AMovedFromReceiverGetsNothingAndAReplacedOneClosesItsChannel) {
  auto [tx, rx] = Channel<int>::open();
  auto moved = std::move(rx);
  EXPECT_FALSE(rx.recv().has_value());
  EXPECT_FALSE(rx.recv_for(10ms).has_value());
  auto [other_tx, other_rx] = Channel<int>::open();
  // The assignment drops the receiver of the first channel, so `tx` has nobody left to send to,
  // while the second channel carries on through `moved`.
  moved = std::move(other_rx);
  EXPECT_FALSE(tx.send(1));
  EXPECT_TRUE(other_tx.send(2));
  EXPECT_EQ(moved.recv(), 2);
}

TEST(OneShot, DeliversAcrossThreads) {
  auto [tx, rx] = OneShot<std::string>::open();
  // `send` is called on an rvalue, using the sender up, so the lambda must be `mutable` to move
  // from its capture.
  std::thread replier([sender = std::move(tx)]() mutable { std::move(sender).send("reply"); });
  auto value = rx.wait();
  replier.join();
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, "reply");
}

TEST(OneShot, ReportsClosedWhenTheSenderIsDroppedAndTimedOutWhenNothingCame) {
  {
    auto [tx, rx] = OneShot<int>::open();
    { auto dropped = std::move(tx); }
    EXPECT_EQ(rx.wait().error(), RecvError::Closed);
  }
  {
    auto [tx, rx] = OneShot<int>::open();
    // Timing out does not use up the receiver: the value sent afterwards still arrives.
    EXPECT_EQ(rx.wait_for(10ms).error(), RecvError::TimedOut);
    EXPECT_TRUE(std::move(tx).send(7));
    EXPECT_EQ(rx.wait_for(10ms).value(), 7);
  }
  {
    auto [tx, rx] = OneShot<int>::open();
    { auto gone = std::move(rx); }
    EXPECT_FALSE(std::move(tx).send(1));
  }
}

}  // namespace
}  // namespace kalvex::runtime
