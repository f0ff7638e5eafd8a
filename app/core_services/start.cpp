#include "app/core_services/start.hpp"

#include "app/crash/panic_hook.hpp"
#include "app/crash/report.hpp"
#include "app/logging/app_version.hpp"
#include "app/logging/init.hpp"
#include "app/telemetry/consent.hpp"
#include "platform/log/log.hpp"

namespace kalvex::core_services {

std::unique_ptr<telemetry::TelemetryState> start(std::string_view error_report_dsn) {
  logging::APP_VERSION.set(KALVEX_APP_VERSION);
  logging::init();
  crash::install_panic_hook();
  log::info("kalvex-vivu-vevar starting",
            {{"version", logging::APP_VERSION.get()}, {"platform", crash::platform_text()}});
  auto guard = telemetry::init_if_consented(telemetry::load_consent(), error_report_dsn);
  return std::make_unique<telemetry::TelemetryState>(std::move(guard),
                                                     std::string(error_report_dsn));
}

}  // namespace kalvex::core_services
