#include "core/worker/sign_worker_run.hpp"

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/hex.hpp"
#include "base/text.hpp"
#include "core/token_child/protocol.hpp"
#include "core/worker/child_output.hpp"
#include "core/worker/child_wait.hpp"
#include "core/worker/sign_worker_location.hpp"
#include "platform/log/log.hpp"
#include "platform/process/child.hpp"

namespace kalvex::worker {
namespace {

constexpr log::Logger kLog{"kalvex_qes_core::worker"};

// The two modes differ only in their arguments, their name in texts and what
// a clean exit and the ambiguous-key exit code mean.
struct Mode {
  std::string_view name;  // "sign-worker" or "verify-worker"
  bool signs;
};

constexpr Mode kSignMode{"sign-worker", true};
constexpr Mode kVerifyMode{"verify-worker", false};

pkcs11::PkcsError detail(std::string text) { return pkcs11::PkcsError::der_parse(std::move(text)); }

// The error of a run that ended otherwise than with exit code 0.
pkcs11::PkcsError failure_of(const Mode& mode, const process::ExitStatus& status,
                             const std::string& err) {
  if (!status.code) return detail(fmt::format("{} killed by signal", mode.name));
  switch (*status.code) {
    case token_child::kSignExitLoginFailed:
      return pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::LoginFailed);
    case token_child::kSignExitProtocol:
      return detail(fmt::format("{} PKCS#11 protocol error: {}", mode.name, err));
    case token_child::kSignExitModuleLoad:
      return detail(fmt::format("{} dlopen failed: {}", mode.name, err));
    case token_child::kSignExitAmbiguousKey:
      if (mode.signs) return pkcs11::PkcsError::ambiguous(err);
      break;
    default:
      break;
  }
  return detail(fmt::format("{} exited with code {}: {}", mode.name, *status.code, err));
}

// Starts the child, feeds it the PIN and waits for it; the exit contents of a
// run that ended with exit code 0, or the error of any other outcome.
pkcs11::Result<ChildExited> run_child(const Mode& mode, const std::filesystem::path& module,
                                      std::vector<std::string> args, const SecretBuffer& pin,
                                      std::chrono::seconds limit) {
  auto program = locate_sign_worker();
  if (!program) {
    return std::unexpected(
        detail("sign-worker binary missing from bundle: " + program.error().path));
  }
  if (mode.signs) {
    kLog.debug("spawning sign-worker: {} {} <hash> ckaid_len={}", program->string(),
               module.string(), args[2].size() / 2);
  } else {
    kLog.debug("spawning verify-worker (sign-cli VERIFY_ONLY): {} {}", program->string(),
               module.string());
  }
  process::ignore_sigpipe();
  process::SpawnOptions options;
  options.program = *program;
  options.args = std::move(args);
  auto child = process::Child::spawn(options);
  if (!child) {
    kLog.error("{} spawn failed: {}", mode.name, child.error().text);
    return std::unexpected(detail(fmt::format("spawn {}: {}", mode.name, child.error().text)));
  }
  // A child whose PIN could not be written is killed and reaped when `child`
  // is released.
  if (auto written = child->write_stdin(pin.bytes()); !written) {
    return std::unexpected(
        detail(fmt::format("write PIN to {}: {}", mode.name, written.error().text)));
  }
  ChildWait outcome = wait_child_collecting(*child, limit, mode.name);
  if (const auto* too_large = std::get_if<ChildOutputTooLarge>(&outcome)) {
    return std::unexpected(detail(output_too_large_text(mode.name, *too_large)));
  }
  auto* exit = std::get_if<ChildExited>(&outcome);
  if (!exit) {
    return std::unexpected(detail(fmt::format(
        "{} timed out after {}s — killed (kart yanıt vermiyor)", mode.name, limit.count())));
  }
  const std::string err =
      std::string(text::trim(scrub_child_output(exit->err.bytes(), pin.bytes())));
  if (!err.empty()) kLog.warn("{} stderr: {}", mode.name, err);
  if (!exit->status.success()) return std::unexpected(failure_of(mode, exit->status, err));
  return std::move(*exit);
}

// The strict decoder gives no reason of its own.
std::string base64_refusal(std::string_view line) {
  if (line.size() % 4 != 0) {
    return fmt::format("invalid Base64 length {} (not a multiple of 4)", line.size());
  }
  return "invalid Base64 padding or trailing bits";
}

// Reads the raw output: a Base64 line is ASCII, so no converted copy (which
// would hold an echoed PIN) is needed.
pkcs11::Result<Bytes> signature_from(const ChildExited& exit, const SecretBuffer& pin) {
  const auto line = last_base64_line(exit.out.view());
  if (!line) {
    kLog.error("sign-worker exit 0 but no base64 line found in stdout. Raw stdout: {:?}",
               scrub_child_output(exit.out.bytes(), pin.bytes()));
    return std::unexpected(detail("sign-worker stdout had no base64 line"));
  }
  return decode_signature_line(*line);
}

}  // namespace

pkcs11::PkcsError sign_worker_failure(const process::ExitStatus& status, const std::string& err) {
  return failure_of(kSignMode, status, err);
}

pkcs11::Result<Bytes> decode_signature_line(std::string_view line) {
  auto signature = base64::decode(line);
  if (!signature) {
    return std::unexpected(detail("decode sign-worker stdout: " + base64_refusal(line)));
  }
  return std::move(*signature);
}

pkcs11::Result<Bytes> spawn_sign_worker(const std::filesystem::path& module, ByteView hash,
                                        ByteView ckaid, const SecretBuffer& pin,
                                        std::chrono::seconds limit) {
  auto exit = run_child(kSignMode, module, {module.string(), hex::encode(hash), hex::encode(ckaid)},
                        pin, limit);
  if (!exit) return std::unexpected(exit.error());
  return signature_from(*exit, pin);
}

pkcs11::Result<void> spawn_verify_worker(const std::filesystem::path& module,
                                         const SecretBuffer& pin, std::chrono::seconds limit) {
  auto exit =
      run_child(kVerifyMode, module,
                {module.string(), std::string(token_child::kVerifyOnlyArgument), ""}, pin, limit);
  if (!exit) return std::unexpected(exit.error());
  return {};
}

}  // namespace kalvex::worker
