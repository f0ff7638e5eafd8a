/*
 * Keeps one sign-worker process logged in so that several hashes can be signed with the PIN sent
 * once. begin spawns the child, writes the PIN as a line to its stdin and waits for the ready
 * line; after that, each sign call writes one line with a hash and reads one line back. Every wait
 * for a line has a deadline. A child that closes its output or misses the deadline is reaped, and
 * the session then refuses further requests. Destroying a live session closes stdin and gives the
 * child a short time to leave.
 */
#include "core/worker/held_session.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>

#include "base/hex.hpp"
#include "base/text.hpp"
#include "core/token_child/protocol.hpp"
#include "core/worker/child_output.hpp"
#include "core/worker/child_wait.hpp"
#include "core/worker/sign_worker_location.hpp"
#include "platform/log/log.hpp"
#include "platform/process/child.hpp"
#include "platform/process/pipe_reader.hpp"

namespace kalvex::worker {
namespace {

constexpr log::Logger kLog{"kalvex_qes_core::worker"};
// A signature line is a few hundred characters; much more is a child gone wrong.
constexpr std::size_t kMaxAnswerLine = 64 * 1024;

using Clock = std::chrono::steady_clock;

pkcs11::PkcsError detail(std::string text) { return pkcs11::PkcsError::der_parse(std::move(text)); }

// Closed stands for end of file, a failed poll or read, and a line that grows too long.
enum class LineEnd { Line, Closed, TimedOut };

// Standard output of the child, one line at a time, each within a deadline.
class AnswerLines {
 public:
  // Takes over the descriptor and closes it in the destructor; copying is off because two owners
  // would close it twice.
  explicit AnswerLines(int fd) : fd_(fd) {}
  AnswerLines(const AnswerLines&) = delete;
  AnswerLines& operator=(const AnswerLines&) = delete;
  ~AnswerLines() {
    if (fd_ >= 0) ::close(fd_);
  }

  // One read may bring more than a line, and the rest waits in pending_ for the next call:
  // "ab\r\ncd" gives "ab" and keeps "cd".
  LineEnd next(std::string& line, Clock::time_point deadline) {
    for (;;) {
      if (const auto end = pending_.find('\n'); end != std::string::npos) {
        line = pending_.substr(0, end);
        if (line.ends_with('\r')) line.pop_back();
        pending_.erase(0, end + 1);
        return LineEnd::Line;
      }
      if (pending_.size() > kMaxAnswerLine) return LineEnd::Closed;
      // Worked out anew on each turn, so interrupted polls and partial lines do not extend the
      // deadline. The cast rounds down, so less than 1 ms left counts as timed out.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return LineEnd::TimedOut;
      pollfd ready{fd_, POLLIN, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0) return LineEnd::TimedOut;
      char buffer[4096];
      // A failed poll is treated like a failed read and ends as Closed. When the child has closed
      // its end, poll wakes and read returns 0.
      const ssize_t n = polled < 0 ? -1 : ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return LineEnd::Closed;
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string pending_;
};

std::string limit_text(std::chrono::seconds limit) { return std::to_string(limit.count()) + "s"; }

pkcs11::PkcsError session_lost(const std::string& why) {
  kLog.error("held sign-worker session lost: {}", why);
  return pkcs11::PkcsError::session_lost(why);
}

}  // namespace

// process must be declared before out, since members are initialised in that order and out takes
// its descriptor from process.
struct HeldSession::Child {
  process::Child process;
  AnswerLines out;
  std::chrono::seconds limit;
  bool alive = true;

  Child(process::Child p, std::chrono::seconds l)
      : process(std::move(p)), out(process.release_stdout()), limit(l) {}

  // Waits up to `within` for the exit, then kills; the exit status when it
  // ended on its own.
  std::optional<process::ExitStatus> reap(std::chrono::seconds within) {
    // Set before the wait, so that neither the destructor nor a later sign call turns to this
    // child again.
    alive = false;
    const auto deadline = Clock::now() + within;
    // With a limit of zero the loop is skipped and the child is killed at once.
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
      if (auto status = process.try_wait()) return status;
      process.await_exit(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    }
    process.kill();
    process.wait();
    return std::nullopt;
  }

  // The child is gone or stuck: ends it and says what happened.
  pkcs11::PkcsError lost_after(LineEnd end) {
    if (end == LineEnd::TimedOut) {
      reap(std::chrono::seconds(0));
      return session_lost("sign-worker did not answer within " + limit_text(limit) + " — killed");
    }
    // Closed output often means that the child is just exiting, so it gets time to do so and its
    // status can explain the loss.
    const auto status = reap(limit);
    if (!status) return session_lost("sign-worker stopped answering — killed");
    if (status->signal)
      return session_lost("sign-worker killed by signal " + std::to_string(*status->signal));
    return session_lost("sign-worker exited with code " +
                        std::to_string(status->code.value_or(-1)));
  }
};

pkcs11::Result<HeldSession> HeldSession::begin(const std::filesystem::path& module, ByteView ckaid,
                                               const SecretBuffer& pin,
                                               std::chrono::seconds limit) {
  // The PIN is sent as one line, so a line feed inside it would end it early and leave the rest to
  // be read as further input.
  if (as_text(pin.bytes()).find('\n') != std::string_view::npos) {
    return std::unexpected(detail("a PIN with a line feed cannot start a held session"));
  }
  auto program = locate_sign_worker();
  if (!program) {
    return std::unexpected(
        detail("sign-worker binary missing from bundle: " + program.error().path));
  }
  kLog.debug("spawning sign-worker session: {} {} ckaid_len={}", program->string(), module.string(),
             ckaid.size());
  // Otherwise writing to a child that has ended could raise SIGPIPE, whose default action ends
  // this whole process.
  process::ignore_sigpipe();
  process::SpawnOptions options;
  options.program = *program;
  // The PIN is not among the arguments, which other processes may be able to list; it goes through
  // stdin below.
  options.args = {module.string(), std::string(token_child::kSessionArgument), hex::encode(ckaid)};
  auto spawned = process::Child::spawn(options);
  if (!spawned) {
    kLog.error("sign-worker spawn failed: {}", spawned.error().text);
    return std::unexpected(detail("spawn sign-worker: " + spawned.error().text));
  }
  auto child = std::make_unique<Child>(std::move(*spawned), limit);
  // Started before the PIN is written, so a child that prints a lot to stderr does not block on a
  // full pipe.
  process::PipeReader err(child->process.release_stderr(), kKeptOutputCap);
  // A failed write gets no error of its own; the wait for the ready line and the exit status
  // decide what is reported.
  if (auto written = child->process.write_stdin(pin.bytes()); written) {
    written = child->process.write_stdin(as_bytes("\n"));
  }

  std::string line;
  const LineEnd end = child->out.next(line, Clock::now() + limit);
  // Standard error is read only up to the login: a middleware echoes a PIN
  // there if at all, and only while the PIN is still at hand to scrub it.
  const SecretBuffer err_bytes =
      err.finish(end == LineEnd::Line ? std::chrono::milliseconds(0) : kReaderGrace);
  const std::string err_text =
      std::string(text::trim(scrub_child_output(err_bytes.bytes(), pin.bytes())));
  if (!err_text.empty()) kLog.warn("sign-worker stderr: {}", err_text);
  if (end == LineEnd::Line && line == token_child::kSessionReadyLine) {
    return HeldSession(std::move(child));
  }
  if (end == LineEnd::TimedOut) {
    child->reap(std::chrono::seconds(0));
    return std::unexpected(detail("sign-worker timed out after " + limit_text(limit) +
                                  " — killed (kart yanıt vermiyor)"));
  }
  // Reached when the output closed or the first line was not the ready line. An exit with success
  // is still an error here, as no session came of it.
  const auto status = child->reap(limit);
  if (!status) return std::unexpected(detail("sign-worker session never became ready — killed"));
  if (status->success()) return std::unexpected(detail("sign-worker session ended before login"));
  return std::unexpected(sign_worker_failure(*status, err_text));
}

HeldSession::HeldSession(std::unique_ptr<Child> child) : child_(std::move(child)) {}
// The move leaves child_ null in the source, which is why alive and the destructor test for it.
HeldSession::HeldSession(HeldSession&&) noexcept = default;

HeldSession::~HeldSession() {
  if (!child_ || !child_->alive) return;
  // End of input is the request to finish; the kill in reap is for a child that ignores it.
  child_->process.close_stdin();
  if (!child_->reap(kSessionEndLimit)) {
    kLog.warn("held sign-worker session did not end within {} — killed",
              limit_text(kSessionEndLimit));
  }
}

// Tells whether the child has been reaped, not whether it still runs: one that ended since the
// last call is noticed by the next write or read.
bool HeldSession::alive() const { return child_ && child_->alive; }

pkcs11::Result<Bytes> HeldSession::sign(const Hash& hash) {
  if (!alive()) return std::unexpected(session_lost("the sign-worker session has ended"));
  // A hash of 32 bytes becomes 64 hex digits and a line feed.
  const std::string request = hex::encode(hash) + "\n";
  if (auto written = child_->process.write_stdin(as_bytes(request)); !written) {
    return std::unexpected(child_->lost_after(LineEnd::Closed));
  }
  std::string line;
  const LineEnd end = child_->out.next(line, Clock::now() + child_->limit);
  if (end != LineEnd::Line) return std::unexpected(child_->lost_after(end));
  // An error answer fails this request alone: the child is not reaped, and the session stays
  // usable.
  if (line.starts_with(token_child::kSessionErrorPrefix)) {
    const std::string_view rest =
        std::string_view(line).substr(token_child::kSessionErrorPrefix.size());
    int code = 0;
    // The number must follow the prefix directly, as from_chars skips no spaces. A rest of "5 card
    // removed" gives code 5 and the message "card removed".
    const auto [after, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
    const std::string message(text::trim(std::string_view(after, rest.data() + rest.size())));
    if (ec != std::errc{}) return std::unexpected(detail("sign-worker answered: " + line));
    // The code is dressed up as an exit status, so an answered error is mapped by the same
    // function as a failed start in begin.
    return std::unexpected(sign_worker_failure(process::ExitStatus{code, std::nullopt}, message));
  }
  return decode_signature_line(text::trim(line));
}

}  // namespace kalvex::worker
