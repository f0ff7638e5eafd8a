#pragma once

#include <filesystem>

namespace kalvex::worker {

// The listing child: loads the module, prints the loaded marker, then the
// certificate list as JSON between the begin and end markers, and gives the
// exit code. Diagnostics go to standard error. Nothing else of the program
// runs in this mode.
int run_list_certs_child(const std::filesystem::path& module);

}  // namespace kalvex::worker
