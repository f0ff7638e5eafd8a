#pragma once

#include <condition_variable>
#include <cstdint>
#include <istream>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "platform/shell/headless/headless_shell.hpp"

namespace kalvex::ipc_tool {

// Feeds JSON lines {"cmd":..,"args":..} to the page of the main window, one
// call at a time, and prints what comes back as lines of its own:
// {"channel":n,"message":v} per channel message and {"event":name,
// "payload":v} per event as they happen, then {"ok":v} or {"err":v}.
// A line with "wait":false does not wait for its reply before the next line
// is read, so a later call (bulk_cancel) can reach a command still running;
// its reply is printed when it comes, with "id" (the line's number from 1)
// after "ok" or "err".
class IpcSession {
 public:
  IpcSession(shell::HeadlessShell& shell, std::ostream& out);

  // Reads `in` to its end, each line waiting for the reply of the one
  // before unless it said otherwise, then waits for every reply and asks the
  // shell to end with 0. A call that ends the shell (exit_app) is the last
  // one sent.
  void feed(std::istream& in);

 private:
  void print(const shell::Json& line);
  void on_message(std::string_view text);
  void await_reply(std::int64_t id);
  void await_all_replies();

  shell::HeadlessShell& shell_;
  std::ostream& out_;
  std::mutex mutex_;
  std::condition_variable replied_;
  std::set<std::int64_t> pending_;
  std::set<std::int64_t> unawaited_;
};

}  // namespace kalvex::ipc_tool
