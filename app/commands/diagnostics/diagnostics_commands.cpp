/*
 * Opens the log folder for the user and turns errors reported by the page into log text. Opening
 * runs as a chain of lookup, creation and shell call, where the first failing step ends it with
 * its own message. The page's strings are shortened one by one before they are joined, so a long
 * message cannot push out the address or stack.
 */
#include "app/commands/diagnostics/diagnostics_commands.hpp"

#include <fmt/format.h>

#include "app/logging/log_files.hpp"
#include "base/file.hpp"
#include "base/utf8.hpp"
#include "core/app_dirs/paths.hpp"
#include "platform/log/log.hpp"

namespace kalvex::commands::diagnostics {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::commands::diagnostics"};
constexpr std::size_t kMessageLimit = 2000;
constexpr std::size_t kUrlLimit = 500;
constexpr std::size_t kStackLimit = 8000;

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

}  // namespace

std::expected<std::filesystem::path, std::string> open_log_directory(shell::Shell& shell) {
  const auto dir = logging::log_dir();
  if (!dir) return std::unexpected("Günlük klasörü bulunamadı.");
  if (auto made = file::create_dirs(*dir, app_dirs::kDataDirMode); !made) {
    return std::unexpected(fmt::format("Günlük klasörü oluşturulamadı: {}", display(made.error())));
  }
  if (auto opened = shell.open(dir->string()); !opened) {
    return std::unexpected(fmt::format("Günlük klasörü açılamadı: {}", opened.error()));
  }
  return *dir;
}

std::expected<std::string, std::string> open_log_dir(shell::Shell& shell) {
  const auto dir = open_log_directory(shell);
  if (!dir) return std::unexpected(dir.error());
  return utf8::lossy(dir->string());
}

std::string client_error_line(const ClientError& error) {
  std::string line = "[frontend] " + logging::short_for_audit(error.message, kMessageLimit);
  if (error.url) {
    line += " @ " + logging::short_for_audit(*error.url, kUrlLimit);
    if (error.line) {
      line += fmt::format(":{}", *error.line);
      if (error.col) line += fmt::format(":{}", *error.col);
    }
  }
  if (error.stack && !is_blank(*error.stack)) {
    line += "\nstack:\n" + logging::short_for_audit(*error.stack, kStackLimit);
  }
  return line;
}

void log_client_error(const ClientError& error) {
  // The level check spares building the text when errors are not logged.
  if (kLog.enabled(log::Level::Error)) kLog.error(client_error_line(error));
}

}  // namespace kalvex::commands::diagnostics
