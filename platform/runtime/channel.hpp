#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// An unbounded multi-producer, single-consumer channel. Senders are cheap to
// copy and never block; the receiver learns that the channel is closed once
// every sender is gone and the queue is drained.
namespace kalvex::runtime {

template <class T>
class Channel {
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    std::size_t senders = 1;
    bool receiver_alive = true;
  };

 public:
  class Sender {
   public:
    Sender(const Sender& other) : state_(other.state_) { attach(); }
    Sender& operator=(const Sender& other) {
      if (this != &other) {
        detach();
        state_ = other.state_;
        attach();
      }
      return *this;
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
      if (this != &other) {
        detach();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    ~Sender() { detach(); }

    // Queues the value; false (the value dropped) when the receiver is gone
    // or this sender was moved from.
    bool send(T value) const {
      if (!state_) return false;
      {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_alive) return false;
        state_->queue.push_back(std::move(value));
      }
      state_->ready.notify_one();
      return true;
    }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // A copy of a moved-from sender is moved-from too: it counts for no channel.
    void attach() {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
    void detach() {
      if (!state_) return;
      {
        std::lock_guard lock(state_->mutex);
        --state_->senders;
      }
      state_->ready.notify_all();
      state_.reset();
    }
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
      if (this != &other) {
        close();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    // The next value, blocking; none once every sender is gone and the queue
    // is empty, and at once on a moved-from receiver.
    std::optional<T> recv() {
      if (!state_) return std::nullopt;
      std::unique_lock lock(state_->mutex);
      state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
      return take(lock);
    }

    // As recv, but gives none also when nothing arrives within the limit.
    template <class Rep, class Period>
    std::optional<T> recv_for(std::chrono::duration<Rep, Period> limit) {
      if (!state_) return std::nullopt;
      std::unique_lock lock(state_->mutex);
      state_->ready.wait_for(lock, limit,
                             [&] { return !state_->queue.empty() || state_->senders == 0; });
      return take(lock);
    }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // Senders learn that nobody receives; what they queued goes.
    void close() {
      if (!state_) return;
      std::deque<T> dropped;  // released outside the lock
      {
        std::lock_guard lock(state_->mutex);
        state_->receiver_alive = false;
        dropped.swap(state_->queue);
      }
      state_.reset();
    }
    std::optional<T> take(std::unique_lock<std::mutex>&) {
      if (state_->queue.empty()) return std::nullopt;
      T value = std::move(state_->queue.front());
      state_->queue.pop_front();
      return value;
    }
    std::shared_ptr<State> state_;
  };

  static std::pair<Sender, Receiver> open() {
    auto state = std::make_shared<State>();
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace kalvex::runtime
