/*
 * Decides from the first argument, then from the environment, whether this process is a child; the
 * probe wins when both are given.
 */
#include "app/startup/child_modes.hpp"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/pkcs11/probe.hpp"
#include "core/token_child/protocol.hpp"
#include "core/worker/list_child.hpp"

namespace kalvex::startup {

std::optional<int> run_child_mode(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == token_child::kProbeArgument) {
    // argc is at least 2 here, so a bare probe argument gives an empty list.
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    return pkcs11::probe::run_probe_cli(args);
  }
  const char* module = std::getenv(token_child::kListCertsModuleVariable.data());
  // A variable set to the empty string counts as unset.
  if (module != nullptr && module[0] != '\0') return worker::run_list_certs_child(module);
  return std::nullopt;
}

}  // namespace kalvex::startup
