#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/http/client.hpp"

namespace kalvex::http {

// A GET whose body streams into a file instead of memory.
struct Download {
  std::optional<std::uint64_t> announced;  // the Content-Length, when sent
  std::uint64_t size = 0;                  // bytes written
};

// Gets `url` into `file` (created or truncated) with the client's options
// (its cap bounds the file). `on_piece` sees each piece after it is written,
// with the announced size; false stops the download as a failure. Anything
// but a 200 answer writes nothing and fails with "Download request failed
// with status: <status>". On failure the file may hold part of the body; the
// caller removes it.
std::expected<Download, std::string> download_to_file(
    const Client& client, const std::string& url, const std::filesystem::path& file,
    const std::function<bool(ByteView piece, std::optional<std::uint64_t> announced)>& on_piece);

}  // namespace kalvex::http
