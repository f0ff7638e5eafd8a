#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "app/core_services/start.hpp"
#include "app/logging/app_version.hpp"
#include "core/incremental/producer.hpp"
#include "core/pkcs11/probe.hpp"
#include "core/token_child/protocol.hpp"
#include "core/worker/list_child.hpp"

namespace {

// The two child modes of the program run before anything else starts (no
// logging, no desktop shell): the module probe and the certificate-listing
// child. None when neither applies.
std::optional<int> run_child_mode(int argc, char** argv) {
  using namespace kalvex;
  if (argc >= 2 && std::string_view(argv[1]) == token_child::kProbeArgument) {
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    return pkcs11::probe::run_probe_cli(args);
  }
  const char* module = std::getenv(token_child::kListCertsModuleVariable.data());
  if (module != nullptr && module[0] != '\0') return worker::run_list_certs_child(module);
  return std::nullopt;
}

// The desktop start: the core services first, then (once it is built) the
// desktop shell, which takes the telemetry state as managed state.
int run_desktop() {
  using namespace kalvex;
  const auto telemetry_state = core_services::start();
  // Signature dictionaries name this program in their build record.
  incremental::set_producer({"KalvexRivadavu", std::string(logging::APP_VERSION.get())});
  std::fputs("kalvex-vivu-vevar: the desktop shell is not built yet\n", stderr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = run_child_mode(argc, argv)) return *code;
  return run_desktop();
}
