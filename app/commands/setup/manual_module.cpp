/*
 * Examines a card-software file the user chose and pins it when a probe finds a token through it.
 * set_manual_module_path runs the stages in order: path checks, first digest, probe in a child
 * process, parsing of the child's output, second digest, pin. A stage that rules the file out
 * returns at once with its own result kind, so later stages can rely on the earlier ones.
 * manual_module_result_json turns the result into the page's reply.
 */
#include "app/commands/setup/manual_module.hpp"

#include <fmt/format.h>

#include "app/commands/audit/audit_event.hpp"
#include "app/commands/setup/reject_message.hpp"
#include "app/commands/token/cert_dto.hpp"
#include "base/utf8.hpp"
#include "core/app_dirs/config.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/pkcs11/manual_path.hpp"
#include "core/pkcs11/probe.hpp"
#include "core/token_child/protocol.hpp"
#include "core/worker/child_wait.hpp"
#include "platform/log/log.hpp"
#include "platform/process/child.hpp"

namespace kalvex::commands::setup {
namespace {

namespace mp = pkcs11::manual_path;
constexpr log::Logger kLog{"kalvex_imza_devod::commands::setup"};

ManualModuleResult rejected(std::string_view message) {
  return {ManualModuleKind::RejectedPath, {}, std::string(message)};
}

ManualModuleResult load_failed(std::string message) {
  return {ManualModuleKind::LoadFailed, {}, std::move(message)};
}

// Reduces a hashing error to "no digest"; the caller needs only to know whether it has one to
// compare.
std::optional<std::string> digest_of(const std::filesystem::path& path) {
  auto digest = app_dirs::sha256_file(path);
  if (!digest) return std::nullopt;
  return *digest;
}

// Records the approved module; failures to write are not reported.
void pin(const std::string& path_text, const std::string& sha256) {
  if (const auto config_path = app_dirs::config_path()) {
    // The config is read, changed in two fields and written back, so the other settings that were
    // read are kept.
    app_dirs::Config config = app_dirs::read_config(*config_path).value_or(app_dirs::Config{});
    config.pkcs11_module_path = path_text;
    config.pkcs11_module_sha256 = sha256;
    (void)app_dirs::write_config(*config_path, config);
  }
  audit_event(audit::AuditAction::ManualPkcs11ModuleApproved, true, std::nullopt, std::nullopt,
              sha256, std::nullopt, "unknown");
}

}  // namespace

nlohmann::ordered_json manual_module_result_json(const ManualModuleResult& result) {
  switch (result.kind) {
    case ManualModuleKind::Ok: {
      nlohmann::ordered_json certs = nlohmann::ordered_json::array();
      for (const auto& cert : result.certs) certs.push_back(token::cert_dto_from(cert));
      return {{"kind", "ok"}, {"certs", std::move(certs)}};
    }
    case ManualModuleKind::NoToken:
      return {{"kind", "noToken"}};
    case ManualModuleKind::LoadFailed:
      return {{"kind", "loadFailed"}, {"message", result.message}};
    case ManualModuleKind::RejectedPath:
      return {{"kind", "rejectedPath"}, {"message", result.message}};
  }
  // Reached only by a value outside the enumerators. The switch has no default label, so a
  // compiler can warn when a new kind is left out.
  return {{"kind", "loadFailed"}, {"message", result.message}};
}

ManualModuleResult set_manual_module_path(const std::filesystem::path& path,
                                          const ManualModuleOptions& options) {
  if (auto valid = mp::validate_manual_module_path(path); !valid) {
    return rejected(reject_message(valid.error()));
  }
  std::error_code error;
  // Resolves symbolic links and dot segments, and fails when the file does not exist. Every
  // failure, a permission error included, is reported as not found.
  const auto canonical = std::filesystem::canonical(path, error);
  if (error) return rejected(reject_message(mp::ManualPathReject::NotFound));
  // The first check saw the path as given. A link inside a system directory can lead to a file
  // elsewhere, so the resolved path has to pass the same check.
  if (auto valid = mp::validate_manual_module_path(canonical); !valid) {
    return rejected(reject_message(valid.error()));
  }
  const std::string canonical_text = utf8::lossy(canonical.native());
  // Must be taken before the child starts. A failure here does not stop the examination; it only
  // rules out the pin later.
  const auto digest_before = digest_of(canonical);

  auto executable = options.executable ? IoResult<std::filesystem::path>(*options.executable)
                                       : process::current_executable();
  if (!executable) {
    return load_failed(
        fmt::format("Uygulama yürütülebiliri bulunamadı: {}", executable.error().text));
  }
  // The module is exercised in the child, so a crash or hang there costs only the child and ends
  // here as a failed load.
  auto child = process::Child::spawn(
      {*executable,
       {std::string(token_child::kProbeArgument), canonical.string(), "unknown"},
       {},
       false});
  if (!child) {
    return load_failed(fmt::format("Kart yazılımı denetlenemedi: {}", child.error().text));
  }
  const worker::ChildWait outcome = worker::wait_child_collecting(
      *child, options.limit, fmt::format("{:?} (manual)", canonical_text));
  // A probe that floods its output (logged by the wait) is a module that does not load.
  const bool flooded = std::holds_alternative<worker::ChildOutputTooLarge>(outcome);
  const auto* exited = std::get_if<worker::ChildExited>(&outcome);
  // Any outcome other than an exit or a flood gets the timeout text.
  if (!exited && !flooded) {
    return load_failed("Kart yazılımı yanıt vermedi (zaman aşımı). Kartı çıkarıp tekrar deneyin.");
  }
  // A flooded probe has no output to parse, so it takes the empty value and shares the text for
  // unparsable output. The verdict rests on the output alone; no exit code is looked at here.
  const auto probe = exited ? pkcs11::probe::parse_probe_output(exited->out.bytes()) : std::nullopt;
  if (!probe) {
    return load_failed(
        "Seçilen dosya geçerli bir kart yazılımı (PKCS#11) değil ya da yüklenemedi.");
  }
  // Returns before the second digest, so a module that loads but sees no token is not pinned; the
  // user has to choose it again with the card inserted.
  if (!probe->token_present) return {ManualModuleKind::NoToken, {}, {}};

  const auto digest_after = digest_of(canonical);
  // Both digests must exist before they are compared: two failed reads would be equal as empty
  // optionals, and there would be no digest to pin.
  if (digest_before && digest_after && *digest_before == *digest_after) {
    pin(canonical_text, *digest_after);
  } else {
    kLog.warn(
        "manual module {:?} changed or became unreadable during its probe; "
        "not pinned",
        canonical_text);
  }
  // Reached with or without a pin, so a file that changed during the probe still yields the
  // certificates found.
  return {ManualModuleKind::Ok, std::move(probe->certs), {}};
}

}  // namespace kalvex::commands::setup
