#include <cstdio>

#include "app/core_services/start.hpp"
#include "app/startup/child_modes.hpp"
#include "app/startup/service_address.hpp"

int main(int argc, char** argv) {
  using namespace kalvex;
  if (const auto code = startup::run_child_mode(argc, argv)) return *code;
  const auto telemetry_state =
      core_services::start(KALVEX_APP_VERSION, startup::api_base_url_in_force());
  std::fputs("kalvex-vivu-vevar: the desktop shell is not built yet\n", stderr);
  return 0;
}
