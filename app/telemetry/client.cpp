/*
 * Gates error reporting on consent and cleans what it sends. init_if_consented registers
 * scrub_event as the client's before_send hook, and report_error scrubs its message itself before
 * handing it over. The client runs for as long as the returned guard is kept.
 */
#include "app/telemetry/client.hpp"

#include "app/logging/app_version.hpp"
#include "app/telemetry/scrub.hpp"
#include "platform/log/log.hpp"

namespace kalvex::telemetry {
namespace {

// An absent text stays absent.
void scrub_in_place(std::optional<std::string>& text) {
  if (text) text = scrub_path_like_text(*text);
}

// Rewrites every text of the event that may carry a path; never drops one.
void scrub_event(error_report::Event& event) {
  scrub_in_place(event.message);
  for (auto& exception : event.exceptions) exception.value = scrub_path_like_text(exception.value);
  for (auto& breadcrumb : event.breadcrumbs) scrub_in_place(breadcrumb.message);
}

}  // namespace

std::string_view built_in_dsn() { return KALVEX_ERROR_REPORT_DSN; }

const std::string& release_text() {
  // A function-local static is initialised once even when several threads call this first, and the
  // reference stays valid until static destruction.
  static const std::string kRelease =
      "kalvex-vivu-vevar@" + std::string(logging::APP_VERSION.get());
  return kRelease;
}

std::optional<error_report::ClientGuard> init_if_consented(ConsentStatus status,
                                                           std::string_view dsn) {
  // NeverAsked is treated like Declined: only an explicit yes starts the client.
  if (status != ConsentStatus::Accepted || dsn.empty()) return std::nullopt;
  auto guard = error_report::init(error_report::Options{
      .dsn = std::string(dsn), .release = release_text(), .before_send = scrub_event});
  if (guard) log::info("telemetry: consent given, GlitchTip client initialized");
  return guard;
}

void report_error(std::string_view context, std::string_view message) {
  // Without a client the call does nothing, so callers need not check consent.
  if (!error_report::is_running()) return;
  error_report::capture_message(std::string(context) + ": " + scrub_path_like_text(message),
                                error_report::Level::Error);
}

}  // namespace kalvex::telemetry
