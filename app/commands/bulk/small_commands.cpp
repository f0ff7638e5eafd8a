/*
 * Reads the token's PIN flags ahead of a batch and opens a batch's results afterwards. The cause
 * of a missing worker or a failed opener goes to the log, while the caller gets only a Turkish
 * text.
 */
#include "app/commands/bulk/small_commands.hpp"

#include "app/commands/token/token_error_tr.hpp"
#include "base/utf8.hpp"
#include "core/bulk/revealable_paths.hpp"
#include "platform/log/log.hpp"

namespace kalvex::commands::bulk {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::commands::bulk"};

pkcs11::Result<worker::PinFlagsReading> read_flags(worker::TokenWorker& worker) {
  auto handle = worker.handle();
  if (!handle) {
    kLog.error(handle.error());
    // Recast as a PkcsError so that pin_status handles a missing worker and a failed reading in
    // one place.
    return std::unexpected(pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::WorkerUnavailable));
  }
  return handle->pin_flags();
}

}  // namespace

std::expected<pin_gate::PinGate, std::string> pin_status(worker::TokenWorker& worker) {
  const auto reading = read_flags(worker);
  if (reading) return pin_gate::from_token_flags(reading->flags);
  if (reading.error().kind == pkcs11::PkcsErrorKind::NoTokenPresent) return pin_gate::PinGate::Ok;
  return std::unexpected(std::string(token::token_error_tr(reading.error())));
}

std::expected<void, std::string> reveal(shell::Shell& shell, std::string_view path) {
  // This test must stay ahead of the opener: the path is the caller's string, and the list of run
  // results is what limits what gets opened.
  if (!kalvex::bulk::revealable::contains(path)) {
    kLog.warn("bulk_reveal refused a path no bulk run produced");
    return std::unexpected(std::string(kRevealFailed));
  }
  if (auto opened = shell.open(path); !opened) {
    kLog.warn("bulk_reveal: opener failed: {}", opened.error());
    return std::unexpected(std::string(kRevealFailed));
  }
  return {};
}

}  // namespace kalvex::commands::bulk
