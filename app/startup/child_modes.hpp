#pragma once

#include <optional>

namespace kalvex::startup {

// The two child modes of the program, chosen before anything else starts (no
// logging, no shell): "--probe" as the first argument runs the module probe,
// a non-empty KALVEX_LIST_CERTS_MODULE the certificate-listing child. Their
// exit code; none for a desktop start.
std::optional<int> run_child_mode(int argc, char** argv);

}  // namespace kalvex::startup
