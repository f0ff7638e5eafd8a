#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/child.hpp"

namespace kalvex::testing {

// kalvex-ipc as a running process that a test talks to line by line: it can
// send a call while an earlier one still runs ("wait": false) and kill the
// application in the middle of a command. Its standard error is read along
// and dropped, so the process never blocks on a full pipe.
class IpcProcess {
 public:
  using Json = nlohmann::ordered_json;
  using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

  // Starts kalvex-ipc with `env` on top of this process's environment; the
  // test fails when it cannot.
  explicit IpcProcess(Env env);

  void send(const Json& call);
  // The lines printed until one matches (that one included), within the
  // limit; the test fails when none does.
  std::vector<Json> read_until(const std::function<bool(const Json&)>& match,
                               std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Closes standard input and reads every remaining line until the process ends.
  std::vector<Json> finish();
  // SIGKILL to kalvex-ipc alone, as when the application is killed: what it
  // started keeps running on its own.
  void kill_application();

 private:
  std::optional<Json> next_line(std::chrono::steady_clock::time_point deadline);

  std::optional<process::Child> child_;
  std::string out_;
};

}  // namespace kalvex::testing
