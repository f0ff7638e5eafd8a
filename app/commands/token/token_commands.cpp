/*
 * Answers the token and driver commands by listing certificates through the worker and shaping the
 * outcome as JSON. list_through is the shared path to the worker, so a failed start reaches
 * callers as an ordinary token error. list_certificates passes errors on as text, while the status
 * functions turn them into flags.
 */
#include "app/commands/token/token_commands.hpp"

#include <fmt/format.h>

#include "app/build_settings/build_settings.hpp"
#include "app/commands/audit/audit_event.hpp"
#include "app/commands/token/cert_dto.hpp"
#include "app/commands/token/token_error_tr.hpp"
#include "base/utf8.hpp"
#include "platform/log/log.hpp"

namespace kalvex::commands::token {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::commands::token"};

// This error counts as good news for the driver checks: the module had to load before it could
// report an empty reader.
bool is_no_token(const pkcs11::PkcsError& e) {
  return e.kind == pkcs11::PkcsErrorKind::NoTokenPresent;
}

// The worker's listing; a worker that cannot be started counts as unavailable.
pkcs11::Result<std::vector<pkcs11::CertInfo>> list_through(worker::TokenWorker& worker) {
  auto handle = worker.handle();
  if (!handle) {
    kLog.error(handle.error());
    return std::unexpected(pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::WorkerUnavailable));
  }
  return handle->list_certs();
}

// token_present is derived from the count, so a listing that succeeds with 0 certificates gives
// false, just like "no token".
Json status(bool found, std::optional<std::string> middleware, std::size_t certs) {
  Json out;
  out["middleware_found"] = found;
  out["middleware"] = middleware ? Json(*middleware) : Json(nullptr);
  out["token_present"] = certs > 0;
  out["cert_count"] = certs;
  return out;
}

}  // namespace

Discover system_discovery() {
  return [] { return pkcs11::discovery::discover_modules(); };
}

std::expected<Json, std::string> list_certificates(worker::TokenWorker& worker) {
  auto certificates = list_through(worker);
  if (!certificates) return std::unexpected(std::string(token_error_tr(certificates.error())));
  // Reached only after a successful listing; a failure has already returned without this audit
  // entry.
  audit_event(audit::AuditAction::ListCerts, true);
  Json out = Json::array();
  for (const auto& certificate : *certificates) out.push_back(cert_dto_from(certificate));
  return out;
}

Json token_status(worker::TokenWorker& worker, const Discover& discover) {
  const auto modules = discover();
  // With no module discovered the worker is not asked at all.
  if (modules.empty()) return status(false, std::nullopt, 0);
  // The first discovered module gives the displayed name, even when several are found.
  const std::string middleware(pkcs11::display_name(modules.front().vendor));
  auto certificates = list_through(worker);
  if (certificates) return status(true, middleware, certificates->size());
  if (is_no_token(certificates.error())) return status(true, middleware, 0);
  // Any other failure is reported as no middleware although a module was discovered; the actual
  // cause goes to the log alone.
  kLog.warn("token_status enumeration failed: {}", pkcs11::display(certificates.error()));
  return status(false, std::nullopt, 0);
}

bool any_module_loads(worker::TokenWorker& worker, const Discover& discover) {
  if (discover().empty()) return false;
  auto certificates = list_through(worker);
  // The order matters: error() may be read only when the listing holds no value.
  return certificates || is_no_token(certificates.error());
}

Json driver_status(worker::TokenWorker& worker, const Discover& discover) {
  // Discovery runs once inside this call and again for the list below, so modules are listed even
  // when none of them loads.
  const bool any_found = any_module_loads(worker, discover);
  Json modules = Json::array();
  for (const auto& module : discover()) {
    Json entry;
    // A Linux path can hold any bytes, and the JSON library throws when it serializes invalid
    // UTF-8.
    entry["path"] = utf8::lossy(module.path.string());
    entry["vendor"] = pkcs11::serial_name(module.vendor);
    modules.push_back(std::move(entry));
  }
  Json out;
  out["modules"] = std::move(modules);
  out["anyFound"] = any_found;
  out["bitnessMismatch"] = false;
  out["readerServiceDown"] = false;
  return out;
}

Json host_platform() {
  Json out;
  out["os"] = "linux";
  out["arch"] = build_settings::kTargetArch;
  return out;
}

}  // namespace kalvex::commands::token
