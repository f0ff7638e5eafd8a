#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error_report/event.hpp"

namespace kalvex::error_report {

struct Options {
  std::string dsn{};
  std::string release{};
  // Runs on every event before it is queued; it may rewrite the texts.
  std::function<void(Event&)> before_send{};
  std::size_t max_breadcrumbs = 100;
  std::chrono::milliseconds shutdown_timeout{2000};
};

class Client;

// Keeps the process-wide client running. Dropping it waits up to the
// shutdown timeout for queued reports to leave, then stops the client; a
// report still in flight is abandoned.
class ClientGuard {
 public:
  explicit ClientGuard(std::shared_ptr<Client> client) : client_(std::move(client)) {}
  ClientGuard(ClientGuard&&) noexcept = default;
  ClientGuard& operator=(ClientGuard&&) noexcept;
  ClientGuard(const ClientGuard&) = delete;
  ClientGuard& operator=(const ClientGuard&) = delete;
  ~ClientGuard();

 private:
  void release();
  std::shared_ptr<Client> client_;
};

// Starts a client with a background sender and makes it the one every thread
// reports through (replacing an earlier one). None when the DSN is invalid.
std::optional<ClientGuard> init(Options options);

// Whether a process-wide client is running.
bool is_running();

// Queues a message event with the client's breadcrumbs; nothing without a
// running client.
void capture_message(std::string_view message, Level level);

// Keeps the newest breadcrumbs (up to the client's limit) for later events.
void add_breadcrumb(Breadcrumb breadcrumb);

// Waits until every queued report has been sent or the time is up; true
// when the queue is empty. Without a client there is nothing to wait for.
bool flush(std::chrono::milliseconds timeout);

}  // namespace kalvex::error_report
