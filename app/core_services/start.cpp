/*
 * Brings up the process-wide services one after another and returns the telemetry state, which the
 * caller then owns. Later steps use what earlier ones set: the version is read back for the
 * signature producer, the start line and any crash report.
 */
#include "app/core_services/start.hpp"

#include <fmt/format.h>

#include "app/crash/panic_hook.hpp"
#include "app/logging/app_version.hpp"
#include "app/logging/init.hpp"
#include "app/telemetry/consent.hpp"
#include "core/incremental/producer.hpp"
#include "platform/log/log.hpp"

namespace kalvex::core_services {

std::unique_ptr<telemetry::TelemetryState> start(std::string_view version,
                                                 std::string_view api_base_url,
                                                 std::string_view error_report_dsn) {
  logging::APP_VERSION.set(version);
  // Signature dictionaries name this program in their build record.
  incremental::set_producer({"KalvexRivadavu", std::string(logging::APP_VERSION.get())});
  // Comes before the crash hook, whose terminate path writes an error line to the log.
  logging::init();
  crash::install_panic_hook();
  log::emit(log::Level::Info, "kalvex_imza_devod",
            fmt::format("Kalvex Masaüstü {} (linux/x86_64) başlıyor, sunucu: {}",
                        logging::APP_VERSION.get(), api_base_url));
  auto guard = telemetry::init_if_consented(telemetry::load_consent(), error_report_dsn);
  // The guard is moved into the state, so it does not end with this function.
  return std::make_unique<telemetry::TelemetryState>(std::move(guard),
                                                     std::string(error_report_dsn));
}

}  // namespace kalvex::core_services
