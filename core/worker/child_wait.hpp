#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <variant>

#include "base/bytes.hpp"
#include "platform/process/child.hpp"

namespace kalvex::worker {

// The child ended on its own within the limit.
struct ChildExited {
  process::ExitStatus status;
  Bytes out;
  Bytes err;
};

// The child was still running at the limit and was killed.
struct ChildTimedOut {
  Bytes out;
  Bytes err;
};

// The exit query failed (logged); the child was killed.
struct ChildWaitFailed {};

using ChildWait = std::variant<ChildExited, ChildTimedOut, ChildWaitFailed>;

// How long the pipe readers may still take to reach end of file once the
// child has ended or been killed. A grandchild that kept the pipes open (a
// middleware that forked a daemon) is cut off after it.
inline constexpr std::chrono::milliseconds kReaderGrace{500};

// Closes the child's stdin, drains stdout and stderr on two threads, polls
// for the exit every 50 ms until `limit`, then kills the child's process
// group. `name` is how the log shows the child.
ChildWait wait_child_collecting(process::Child& child, std::chrono::seconds limit,
                                std::string_view name);

// The Exited outcome; none when the child timed out or could not be waited for.
std::optional<ChildExited> wait_child_with_timeout(process::Child& child,
                                                   std::chrono::seconds limit,
                                                   std::string_view name);

}  // namespace kalvex::worker
