#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kalvex::testing {

// Files under `root` whose bytes hold `secret`: where a secret the program
// was given ended up written.
std::vector<std::filesystem::path> files_holding(const std::filesystem::path& root,
                                                 const std::string& secret);

}  // namespace kalvex::testing
