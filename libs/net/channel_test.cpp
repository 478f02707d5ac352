#include "net/channel.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace qlm::net {
namespace {

using namespace std::chrono_literals;

TEST(Channel, ValuesArriveInOrderAndDisconnectOnlyOnceDrained) {
  auto [sender, receiver] = make_channel<int>();
  EXPECT_TRUE(sender.send(1));
  std::vector<int> batch{2, 3};
  EXPECT_TRUE(sender.send_all(batch));
  EXPECT_TRUE(batch.empty());
  sender.reset();
  EXPECT_FALSE(receiver.disconnected());  // values are still waiting
  EXPECT_EQ(receiver.try_recv(), 1);
  EXPECT_EQ(receiver.recv(), 2);
  EXPECT_EQ(receiver.recv_for(1s), 3);
  EXPECT_TRUE(receiver.disconnected());
  EXPECT_EQ(receiver.recv(), std::nullopt);  // does not wait once disconnected
}

TEST(Channel, ASendFailsOnlyWhenEveryReceiverIsGone) {
  auto [sender, receiver] = make_channel<int>();
  Receiver<int> second = receiver;
  receiver.reset();
  EXPECT_TRUE(sender.send(1));
  EXPECT_EQ(second.try_recv(), 1);
  second.reset();
  EXPECT_FALSE(sender.send(2));
}

TEST(Channel, AWaitEndsWithAValueATimeOutOrTheLastSender) {
  auto [sender, receiver] = make_channel<int>();
  EXPECT_EQ(receiver.recv_for(20ms), std::nullopt);
  EXPECT_FALSE(receiver.disconnected());
  Sender<int> copy = sender;
  std::thread later([s = std::move(sender)]() mutable {
    std::this_thread::sleep_for(20ms);
    s.send(5);
  });
  EXPECT_EQ(receiver.recv(), 5);
  later.join();
  std::thread drop([c = std::move(copy)]() mutable {
    std::this_thread::sleep_for(20ms);
    c.reset();
  });
  EXPECT_EQ(receiver.recv(), std::nullopt);  // woken by the last sender leaving
  EXPECT_TRUE(receiver.disconnected());
  drop.join();
}

// The socket thread's way in for its answers: it may still send, but the queue reports
// disconnected once the counted senders are gone, so a WebSocket loop can end with its Close.
TEST(Channel, AnUncountedSenderKeepsNoQueueConnected) {
  auto [sender, receiver] = make_channel<int>();
  Sender<int> answers = Sender<int>::uncounted(sender);
  Sender<int> copied = answers;
  EXPECT_TRUE(copied.send(1));
  sender.reset();
  EXPECT_FALSE(receiver.disconnected()) << "a value still waits";
  EXPECT_EQ(receiver.recv(), 1);
  EXPECT_TRUE(receiver.disconnected());
  EXPECT_EQ(receiver.recv(), std::nullopt) << "no wait for a sender that does not count";
}

}  // namespace
}  // namespace qlm::net
