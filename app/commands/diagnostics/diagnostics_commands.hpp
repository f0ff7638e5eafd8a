#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/shell/shell.hpp"

namespace kalvex::commands::diagnostics {

// Makes sure logs/ of the data directory exists and hands it to the system
// opener. Errors: "Günlük klasörü bulunamadı.", "Günlük klasörü
// oluşturulamadı: {}", "Günlük klasörü açılamadı: {}".
std::expected<std::filesystem::path, std::string> open_log_directory(shell::Shell& shell);

// The same, answering the folder's path as text (bytes that are not UTF-8
// become U+FFFD).
std::expected<std::string, std::string> open_log_dir(shell::Shell& shell);

// An error of the page, as log_client_error receives it.
struct ClientError {
  std::string message;
  std::optional<std::string> stack;
  std::optional<std::string> url;
  std::optional<std::uint32_t> line;
  std::optional<std::uint32_t> col;
};

// "[frontend] <message>[ @ <url>[:<line>[:<col>]]][\nstack:\n<stack>]" with the
// message, address and stack cut to 2000, 500 and 8000 characters.
std::string client_error_line(const ClientError& error);

// Writes the line as one error event of the application log. It is not
// scrubbed and does not go to the audit log.
void log_client_error(const ClientError& error);

}  // namespace kalvex::commands::diagnostics
