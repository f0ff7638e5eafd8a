#pragma once

#include <condition_variable>
#include <cstdint>
#include <istream>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>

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
// A line that is an array of calls sends them all at once, as a page does;
// each reply is printed when it comes as {"i":index,"ok"|"err":v}, and the
// next line is read once all have replied.
// {"menu":null} prints the native menu bar, {"menu":"<id>"} chooses that
// item as a user would and then prints {"ok":null}.
class IpcSession {
 public:
  IpcSession(shell::HeadlessShell& shell, std::ostream& out);

  // Reads `in` to its end, each line waiting for the reply of the one
  // before unless it said otherwise, then waits for every reply and asks the
  // shell to end with 0. A line that ends the shell (exit_app, the menu's
  // exit) is the last one run.
  void feed(std::istream& in);

 private:
  // How a reply is told apart from others: a key and a number printed with it.
  struct Tag {
    std::string key;  // "id" after the value, "i" before it
    std::int64_t value = 0;
  };

  void run_line(const shell::Json& line, std::int64_t line_number);
  void run_call(const shell::Json& line, std::int64_t line_number);
  void run_calls(const shell::Json& calls);
  void run_menu(const shell::Json& what);
  // Sends one call; its id.
  std::int64_t send(shell::Json call, std::optional<Tag> tag);
  void print(const shell::Json& line);
  void on_message(std::string_view text);
  void await(const std::set<std::int64_t>& ids);
  void await_all_replies();

  shell::HeadlessShell& shell_;
  std::ostream& out_;
  std::mutex mutex_;
  std::condition_variable replied_;
  std::int64_t last_id_ = 0;
  std::set<std::int64_t> pending_;
  std::map<std::int64_t, Tag> tags_;
};

}  // namespace kalvex::ipc_tool
