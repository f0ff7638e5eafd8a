#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include "base/secret_buffer.hpp"
#include "platform/process/child.hpp"

namespace kalvex::worker {

// The output of a child may hold the PIN it was given (a middleware may echo
// what it read), so it is kept in buffers that wipe themselves.

// The child ended on its own within the limit.
struct ChildExited {
  process::ExitStatus status;
  SecretBuffer out;
  SecretBuffer err;
};

// The child was still running at the limit and was killed.
struct ChildTimedOut {
  SecretBuffer out;
  SecretBuffer err;
};

// The child wrote more than kKeptOutputCap to one stream and was killed;
// its output is dropped.
struct ChildOutputTooLarge {
  std::string_view stream;  // "stdout" or "stderr"
};

// The exit query failed (logged); the child was killed.
struct ChildWaitFailed {};

using ChildWait = std::variant<ChildExited, ChildTimedOut, ChildOutputTooLarge, ChildWaitFailed>;

// What is kept of each of a child's output streams. The children print a
// few lines; more is a child gone wrong, which would otherwise fill memory
// for as long as it may run.
inline constexpr std::size_t kKeptOutputCap = 1024 * 1024;

// How long the pipe readers may still take to reach end of file once the
// child has ended or been killed. A grandchild that kept the pipes open (a
// middleware that forked a daemon) is cut off after it.
inline constexpr std::chrono::milliseconds kReaderGrace{500};

// Closes the child's stdin, drains stdout and stderr on two threads, waits
// for the exit until `limit`, then kills the child's process group; a stream
// past kKeptOutputCap gets the child killed within 50 ms. `name` is how the
// log shows the child.
ChildWait wait_child_collecting(process::Child& child, std::chrono::seconds limit,
                                std::string_view name);

// "<name> output exceeded 1048576 bytes on stdout — killed", the error text
// of the ChildOutputTooLarge outcome.
std::string output_too_large_text(std::string_view name, const ChildOutputTooLarge& outcome);

}  // namespace kalvex::worker
