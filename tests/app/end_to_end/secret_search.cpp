/*
 * Walks a directory tree and collects the regular files whose raw bytes contain the given string;
 * a file that cannot be read is left out.
 */
#include "tests/app/end_to_end/secret_search.hpp"

#include "base/file.hpp"

namespace kalvex::testing {

namespace fs = std::filesystem;

std::vector<fs::path> files_holding(const fs::path& root, const std::string& secret) {
  std::vector<fs::path> found;
  std::error_code error;
  // The error_code forms report a failed open or step without throwing; either ends the walk with
  // what was found so far.
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
       it.increment(error)) {
    if (!it->is_regular_file()) continue;
    const auto bytes = file::read_all(it->path());
    if (bytes && as_text(*bytes).find(secret) != std::string_view::npos)
      found.push_back(it->path());
  }
  return found;
}

}  // namespace kalvex::testing
