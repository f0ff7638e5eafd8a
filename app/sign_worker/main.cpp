#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/sign_worker/request.hpp"
#include "app/sign_worker/session_mode.hpp"
#include "app/sign_worker/token_signer.hpp"
#include "base/base64.hpp"
#include "base/secret_buffer.hpp"

namespace {

using namespace kalvex;
using namespace kalvex::sign_worker;

// Longer input is not a PIN.
constexpr std::size_t kMaxPinBytes = 1024;

// The held session's PIN: its first input line, read a byte at a time so
// that nothing after it is taken.
Result<SecretBuffer> read_pin_line() {
  std::uint8_t buffer[kMaxPinBytes];
  std::size_t length = 0;
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == '\n') break;
    if (length == sizeof buffer) {
      secure_zero(buffer, sizeof buffer);
      return std::unexpected(Failure{token_child::kSignExitUsage, "PIN input too long"});
    }
    buffer[length++] = byte;
  }
  SecretBuffer pin(ByteView(buffer, length));
  secure_zero(buffer, sizeof buffer);
  return pin;
}

Result<SecretBuffer> read_pin() {
  std::uint8_t buffer[kMaxPinBytes + 1];
  std::size_t length = 0;
  while (length < sizeof buffer) {
    const ssize_t n = ::read(STDIN_FILENO, buffer + length, sizeof buffer - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += static_cast<std::size_t>(n);
  }
  SecretBuffer pin(ByteView(buffer, std::min(length, kMaxPinBytes)));
  secure_zero(buffer, sizeof buffer);
  if (length > kMaxPinBytes)
    return std::unexpected(Failure{token_child::kSignExitUsage, "PIN input too long"});
  return pin;
}

int fail(const Failure& f) {
  std::fprintf(stderr, "%s\n", f.message.c_str());
  return f.exit_code;
}

}  // namespace

// The signing child of the token worker: arguments name the module, the hash
// and the key; the PIN arrives on standard input; the signature leaves as one
// Base64 line on standard output; the exit code tells what went wrong. In
// its session mode one login serves every hash its input brings.
int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  auto request = parse_request(args);
  if (!request) return fail(request.error());
  auto pin = request->session ? read_pin_line() : read_pin();
  if (!pin) return fail(pin.error());

  if (request->session) {
    auto ended = run_session(*request, std::move(*pin));
    return ended ? token_child::kSignExitOk : fail(ended.error());
  }
  if (request->verify_only) {
    auto checked = check_pin(*request, pin->bytes());
    return checked ? token_child::kSignExitOk : fail(checked.error());
  }
  auto signature = sign_hash(*request, pin->bytes());
  if (!signature) return fail(signature.error());
  std::printf("%s\n", base64::encode(*signature).c_str());
  return std::fflush(stdout) == 0 ? token_child::kSignExitOk : token_child::kSignExitProtocol;
}
