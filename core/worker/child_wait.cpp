#include "core/worker/child_wait.hpp"

#include <fmt/format.h>

#include <thread>

#include "platform/log/log.hpp"
#include "platform/process/pipe_reader.hpp"

namespace kalvex::worker {
namespace {

constexpr log::Logger kLog{"kalvex_qes_core::worker"};
constexpr std::chrono::milliseconds kPollInterval{50};

}  // namespace

ChildWait wait_child_collecting(process::Child& child, std::chrono::seconds limit,
                                std::string_view name) {
  child.close_stdin();
  process::PipeReader out(child.release_stdout());
  process::PipeReader err(child.release_stderr());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto exited = child.query_exit();
    if (!exited) {
      kLog.warn(fmt::format("subprocess {} wait failed: {}", name, exited.error().text));
      child.kill();
      child.wait();
      out.finish(kReaderGrace);
      err.finish(kReaderGrace);
      return ChildWaitFailed{};
    }
    if (*exited) {
      Bytes out_bytes = out.finish(kReaderGrace);
      return ChildExited{**exited, std::move(out_bytes), err.finish(kReaderGrace)};
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kPollInterval);
  }
  kLog.warn(fmt::format(
      "subprocess {} exceeded {}s without exiting — killing it (likely blocked in a native "
      "PKCS#11 call, e.g. no reader present or the token was removed mid-call)",
      name, limit.count()));
  child.kill();
  child.wait();
  Bytes out_bytes = out.finish(kReaderGrace);
  return ChildTimedOut{std::move(out_bytes), err.finish(kReaderGrace)};
}

std::optional<ChildExited> wait_child_with_timeout(process::Child& child,
                                                   std::chrono::seconds limit,
                                                   std::string_view name) {
  ChildWait outcome = wait_child_collecting(child, limit, name);
  if (auto* exited = std::get_if<ChildExited>(&outcome)) return std::move(*exited);
  return std::nullopt;
}

}  // namespace kalvex::worker
