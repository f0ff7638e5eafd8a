// config.json as read from the data directory. A file that reads must come
// back unchanged from the text the writer makes of it.
#include "core/app_dirs/config.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/bytes.hpp"
#include "base/file.hpp"

namespace {

const std::filesystem::path& scratch_file() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kalvex-fuzz-config-" + std::to_string(::getpid()));
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  const std::filesystem::path& path = scratch_file();
  if (!file::write_all(path, ByteView(data, size))) std::abort();
  const auto config = app_dirs::read_config(path);
  if (!config) return 0;
  const std::string text = app_dirs::config_text(*config);
  if (!file::write_all(path, as_bytes(text))) std::abort();
  const auto again = app_dirs::read_config(path);
  if (!again || *again != *config) std::abort();
  return 0;
}
