/*
 * Runs a child to its end while collecting both output streams, and reports the one outcome that
 * applies: exited, timed out, too much output or a failed wait. Each turn of the loop looks at the
 * caps, then the exit, then the deadline, and sleeps briefly if none has been reached. Where the
 * child has not ended by itself, it is killed and reaped before the readers are finished, so that
 * they can reach end of file.
 */
#include "core/worker/child_wait.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/log/log.hpp"
#include "platform/process/pipe_reader.hpp"

namespace kalvex::worker {
namespace {

constexpr log::Logger kLog{"kalvex_qes_core::worker"};
constexpr std::chrono::milliseconds kPollInterval{50};

struct Streams {
  process::PipeReader out;
  process::PipeReader err;

  // Standard output is looked at first, so it is the one named when both streams are over the cap.
  std::optional<ChildOutputTooLarge> overflow() {
    if (out.overflowed()) return ChildOutputTooLarge{"stdout"};
    if (err.overflowed()) return ChildOutputTooLarge{"stderr"};
    return std::nullopt;
  }
  void drop() {
    out.finish(kReaderGrace);
    err.finish(kReaderGrace);
  }
};

// The wait after the kill collects the exit status, without which the child would stay a zombie.
void kill_and_reap(process::Child& child) {
  child.kill();
  child.wait();
}

ChildOutputTooLarge overflowed(std::string_view name, const ChildOutputTooLarge& overflow) {
  kLog.warn("subprocess {} wrote more than {} bytes to {} — ended, output dropped", name,
            kKeptOutputCap, overflow.stream);
  return overflow;
}

}  // namespace

ChildWait wait_child_collecting(process::Child& child, std::chrono::seconds limit,
                                std::string_view name) {
  child.close_stdin();
  // Both readers start before the first wait: a child that fills a pipe nobody drains blocks and
  // never exits.
  Streams streams{process::PipeReader(child.release_stdout(), kKeptOutputCap),
                  process::PipeReader(child.release_stderr(), kKeptOutputCap)};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (const auto overflow = streams.overflow()) {
      kill_and_reap(child);
      streams.drop();
      return overflowed(name, *overflow);
    }
    auto exited = child.query_exit();
    if (!exited) {
      kLog.warn("subprocess {} wait failed: {}", name, exited.error().text);
      kill_and_reap(child);
      streams.drop();
      return ChildWaitFailed{};
    }
    if (*exited) {
      // Finishing the readers takes in what was still in the pipes, so the cap is tested again
      // afterwards.
      SecretBuffer out = streams.out.finish(kReaderGrace);
      SecretBuffer err = streams.err.finish(kReaderGrace);
      // Output cut at the cap is not the child's answer, even if it then ended.
      if (const auto overflow = streams.overflow()) return overflowed(name, *overflow);
      return ChildExited{**exited, std::move(out), std::move(err)};
    }
    const auto now = std::chrono::steady_clock::now();
    // The deadline comes after the exit query, so a child found ended is reported as exited even
    // if the limit has just passed. Rounding up below turns 0.3 ms left into a wait of 1 ms, not
    // 0.
    if (now >= deadline) break;
    // The streams' caps are checked at least this often; the exit wakes it.
    child.await_exit(
        std::min(kPollInterval, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
  }
  kLog.warn(
      "subprocess {} exceeded {}s without exiting — killing it (likely blocked in a native "
      "PKCS#11 call, e.g. no reader present or the token was removed mid-call)",
      name, limit.count());
  kill_and_reap(child);
  SecretBuffer out = streams.out.finish(kReaderGrace);
  return ChildTimedOut{std::move(out), streams.err.finish(kReaderGrace)};
}

std::string output_too_large_text(std::string_view name, const ChildOutputTooLarge& outcome) {
  return fmt::format("{} output exceeded {} bytes on {} — killed", name, kKeptOutputCap,
                     outcome.stream);
}

}  // namespace kalvex::worker
