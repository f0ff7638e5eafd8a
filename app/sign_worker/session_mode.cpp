#include "app/sign_worker/session_mode.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "app/sign_worker/token_signer.hpp"
#include "base/base64.hpp"

namespace kalvex::sign_worker {
namespace {

// A longer line is no hash: what is kept of it is enough to refuse it.
constexpr std::size_t kMaxLine = 256;

// Standard input, a line at a time; none at its end.
class InputLines {
 public:
  std::optional<std::string> next() {
    std::string line;
    bool any = false;
    for (;;) {
      if (at_ == filled_ && !fill()) return any ? std::optional(line) : std::nullopt;
      any = true;
      const char c = buffer_[at_++];
      if (c == '\n') return line;
      if (line.size() < kMaxLine) line += c;
    }
  }

 private:
  bool fill() {
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at_ = 0;
      filled_ = static_cast<std::size_t>(n);
      return true;
    }
  }

  char buffer_[4096];
  std::size_t at_ = 0, filled_ = 0;
};

bool print_line(const std::string& line) {
  return std::fputs(line.c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF &&
         std::fflush(stdout) == 0;
}

std::string answer(const SigningSession& signer, const std::string& line) {
  const auto hash = parse_hash(line);
  if (!hash) {
    return std::string(token_child::kSessionErrorPrefix) +
           std::to_string(token_child::kSignExitUsage) +
           " the hash must be 64 lower-case hexadecimal digits";
  }
  auto signature = sign_with(signer, *hash);
  if (!signature) {
    return std::string(token_child::kSessionErrorPrefix) +
           std::to_string(signature.error().exit_code) + " " + signature.error().message;
  }
  return base64::encode(*signature);
}

}  // namespace

Result<void> run_session(const Request& request, SecretBuffer pin) {
  // The parent stops reading standard error once logged in, and may die;
  // writes to a closed pipe must fail, not end the process before it logs out.
  std::signal(SIGPIPE, SIG_IGN);
  auto signer = open_signing_session(request, pin.bytes());
  pin.clear();
  if (!signer) return std::unexpected(signer.error());
  Result<void> outcome;
  if (!print_line(std::string(token_child::kSessionReadyLine))) {
    outcome = std::unexpected(Failure{token_child::kSignExitProtocol, "cannot write to stdout"});
  }
  InputLines input;
  while (outcome) {
    const auto line = input.next();
    if (!line) break;
    if (!print_line(answer(*signer, *line))) {
      outcome = std::unexpected(Failure{token_child::kSignExitProtocol, "cannot write to stdout"});
    }
  }
  close_signing_session(std::move(*signer));
  return outcome;
}

}  // namespace kalvex::sign_worker
