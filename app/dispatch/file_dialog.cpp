/*
 * Shows a native file dialog, waits for it to end, and reduces the first choice to a local
 * filesystem path. Absolute paths pass through untouched; file URLs are split into host and path,
 * and only the path part is percent-decoded.
 */
#include "app/dispatch/file_dialog.hpp"

namespace kalvex::dispatch {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%2F" and the like decoded; none for a broken escape or a NUL byte.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    // Both digits zero means %00, which would put a NUL byte inside the path. For %2F the digits
    // are 2 and 15, giving 47, the slash.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> local_path(const std::filesystem::path& answer) {
  const std::string& text = answer.native();
  if (answer.is_absolute()) return answer;
  constexpr std::string_view kScheme = "file://";
  if (!text.starts_with(kScheme)) return std::nullopt;
  const std::string_view rest = std::string_view(text).substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  auto path = percent_decoded(rest.substr(slash));
  if (!path) return std::nullopt;
  return std::filesystem::path(std::move(*path));
}

LocalPathAnswer ask_local_path(Invocation& in, shell::FileDialog dialog,
                               std::string_view closed_text) {
  auto choice = in.app.shell.show_file_dialog(std::move(dialog)).wait();
  if (!choice) return std::unexpected(std::string(closed_text));
  // An empty choice is a cancel, not an error; it has to be told apart before front() is called.
  if (choice->empty()) return std::nullopt;
  auto path = local_path(choice->front());
  if (!path) return std::unexpected("Seçilen konum yerel bir dosya yolu değil.");
  return std::move(*path);
}

}  // namespace kalvex::dispatch
