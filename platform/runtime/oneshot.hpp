/*
 * Hands one value from one thread to another through a State that both ends own jointly. open()
 * makes the pair; the sender finishes either by send() or by being destroyed or assigned over, and
 * both routes set the same flag under the mutex and then notify. The receiver sleeps until that
 * flag is set and only then looks at the value, which tells a reply from a closed channel.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// A one-value reply channel: a task that awaits a reply blocks its thread on
// the receiver. A sender released without sending closes the channel, so the
// waiter never hangs on a reply that cannot come.
namespace kalvex::runtime {

enum class RecvError { Closed, TimedOut };

template <class T>
class OneShot {
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<T> value;
    // Set by a delivery and by a close alike, so it says that nothing more will come, not that a
    // value is there.
    bool sender_done = false;
    bool receiver_alive = true;
  };

 public:
  class Sender {
   public:
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
      if (this != &other) {
        close();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { close(); }

    // Delivers the reply; false (the value dropped) when the receiver is gone
    // or the reply was already sent.
    bool send(T value) && {
      if (!state_) return false;
      bool delivered = false;
      {
        std::lock_guard lock(state_->mutex);
        if (state_->receiver_alive) {
          state_->value.emplace(std::move(value));
          delivered = true;
        }
        state_->sender_done = true;
      }
      state_->ready.notify_all();
      // Letting go of the state here leaves close() nothing to do when the destructor runs.
      state_.reset();
      return delivered;
    }

   private:
    friend class OneShot;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void close() {
      if (!state_) return;
      {
        std::lock_guard lock(state_->mutex);
        state_->sender_done = true;
      }
      state_->ready.notify_all();
      state_.reset();
    }
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    // The guard is released at the end of the body, before state_ is destroyed, so the mutex
    // outlives its lock even when this is the last owner.
    ~Receiver() {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
    }

    std::expected<T, RecvError> wait() {
      std::unique_lock lock(state_->mutex);
      state_->ready.wait(lock, [&] { return state_->sender_done; });
      return take();
    }

    template <class Rep, class Period>
    std::expected<T, RecvError> wait_for(std::chrono::duration<Rep, Period> limit) {
      std::unique_lock lock(state_->mutex);
      // A timeout changes nothing in the state, so the receiver can wait again and still get a
      // later reply.
      if (!state_->ready.wait_for(lock, limit, [&] { return state_->sender_done; })) {
        return std::unexpected(RecvError::TimedOut);
      }
      return take();
    }

   private:
    friend class OneShot;
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // Runs with the mutex held. The value is moved out and the slot emptied, so another wait after
    // a successful one gives Closed at once.
    std::expected<T, RecvError> take() {
      if (!state_->value) return std::unexpected(RecvError::Closed);
      T value = std::move(*state_->value);
      state_->value.reset();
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
