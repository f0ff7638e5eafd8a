/*
 * Collects events and breadcrumbs and sends them from a background thread, so capturing does not
 * wait for the network. The free functions look up the current client in a process-wide slot, take
 * a shared reference and call it without holding the slot's lock. Inside a client, one mutex
 * guards the queue, the breadcrumbs and the two state flags, and changed_ signals each change to
 * the queue or sender. A ClientGuard ends the client it holds.
 */
#include "platform/error_report/client.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/hex.hpp"
#include "platform/crypto/random.hpp"
#include "platform/error_report/dsn.hpp"
#include "platform/error_report/transport.hpp"
#include "platform/thread/start.hpp"

namespace kalvex::error_report {

// Events are turned into envelopes on the capturing thread and sent one by
// one by a sender thread of the client's own.
class Client {
 public:
  Client(Options options, Dsn dsn) : options_(std::move(options)), dsn_(std::move(dsn)) {
    // Started in the constructor body, when the members run() uses are already initialised.
    sender_ = thread::start([this] { run(); });
  }
  ~Client() { close(std::chrono::milliseconds(0)); }

  void capture(Event event) {
    event.event_id = hex::encode(crypto::random_bytes(16));
    event.timestamp = time::system_now();
    event.release = options_.release;
    std::unique_lock lock(mutex_);
    if (closing_) return;
    // Taken under the lock as a snapshot; breadcrumbs added later belong to later events.
    event.breadcrumbs.assign(breadcrumbs_.begin(), breadcrumbs_.end());
    lock.unlock();
    // Runs without the lock, so a hook that adds a breadcrumb does not deadlock on the same mutex.
    if (options_.before_send) options_.before_send(event);
    std::string envelope = envelope_of(event, options_.dsn, time::system_now());
    lock.lock();
    // closing_ is tested again because the lock was released in between. When 64 envelopes wait,
    // the new one is dropped and the older ones stay; one being sent is not counted.
    if (closing_ || queue_.size() >= kMaxQueued) return;
    queue_.push_back(std::move(envelope));
    changed_.notify_all();
  }

  void add_breadcrumb(Breadcrumb breadcrumb) {
    std::lock_guard lock(mutex_);
    // Without this return, a limit of zero would reach pop_front on an empty deque.
    if (options_.max_breadcrumbs == 0) return;
    if (breadcrumbs_.size() >= options_.max_breadcrumbs) breadcrumbs_.pop_front();
    breadcrumbs_.push_back(std::move(breadcrumb));
  }

  bool flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, as the last envelope may still be on its way. True means
    // nothing is pending, not that delivery succeeded.
    return changed_.wait_for(lock, timeout, [this] { return queue_.empty() && !sending_; });
  }

  void close(std::chrono::milliseconds timeout) {
    // After the first close the thread is joined, so the destructor's own call does nothing.
    if (!sender_.joinable()) return;
    flush(timeout);
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      // Whatever the flush could not send in time is discarded.
      queue_.clear();
    }
    // Signals the send in progress, which was given this flag; the join below waits for it to
    // return.
    abort_ = true;
    changed_.notify_all();
    sender_.join();
  }

  std::chrono::milliseconds shutdown_timeout() const { return options_.shutdown_timeout; }

 private:
  static constexpr std::size_t kMaxQueued = 64;

  void run() {
    const std::string url = dsn_.envelope_url();
    const std::string auth = dsn_.auth_header("kalvex-error-report/1.0");
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (closing_) return;
      std::string envelope = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the pop, so flush cannot see an empty queue and an idle sender
      // in between.
      sending_ = true;
      lock.unlock();
      // Delivery failures are the client's business: the report is dropped.
      (void)post_envelope(url, auth, envelope, abort_);
      lock.lock();
      sending_ = false;
      changed_.notify_all();
    }
  }

  const Options options_;
  const Dsn dsn_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  std::deque<Breadcrumb> breadcrumbs_;
  bool sending_ = false;
  bool closing_ = false;
  std::atomic<bool> abort_{false};
  std::thread sender_;
};

namespace {

std::mutex& current_mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Client>& current_slot() {
  static std::shared_ptr<Client> client;
  return client;
}

std::shared_ptr<Client> current() {
  // Returning a copy under the lock keeps the client alive for the caller even if its guard is
  // released meanwhile.
  std::lock_guard lock(current_mutex());
  return current_slot();
}

}  // namespace

ClientGuard& ClientGuard::operator=(ClientGuard&& other) noexcept {
  if (this != &other) {
    release();
    client_ = std::move(other.client_);
  }
  return *this;
}

ClientGuard::~ClientGuard() { release(); }

void ClientGuard::release() {
  if (!client_) return;
  {
    std::lock_guard lock(current_mutex());
    // A later init may have put another client in the slot; that one must stay.
    if (current_slot() == client_) current_slot().reset();
  }
  // Done outside the slot's lock, since it can wait for the shutdown timeout and would block other
  // threads' captures.
  client_->close(client_->shutdown_timeout());
  client_.reset();
}

std::optional<ClientGuard> init(Options options) {
  auto dsn = Dsn::parse(options.dsn);
  if (!dsn) return std::nullopt;
  auto client = std::make_shared<Client>(std::move(options), std::move(*dsn));
  std::lock_guard lock(current_mutex());
  // Replaces an earlier client without closing it; that client runs on until its own guard is
  // released.
  current_slot() = client;
  return ClientGuard(client);
}

bool is_running() { return current() != nullptr; }

void capture_message(std::string_view message, Level level) {
  const auto client = current();
  if (!client) return;
  Event event;
  event.level = level;
  event.message = std::string(message);
  client->capture(std::move(event));
}

void add_breadcrumb(Breadcrumb breadcrumb) {
  if (const auto client = current()) client->add_breadcrumb(std::move(breadcrumb));
}

bool flush(std::chrono::milliseconds timeout) {
  const auto client = current();
  // With no client there is nothing to wait for, which counts as success.
  return !client || client->flush(timeout);
}

}  // namespace kalvex::error_report
