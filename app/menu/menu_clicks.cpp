/*
 * Installs the menu and handles its clicks. The manual, the log directory and the exit are dealt
 * with natively; other ids become "menu:" events for the page.
 */
#include "app/menu/menu_clicks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "app/commands/diagnostics/diagnostics_commands.hpp"
#include "app/commands/window/links.hpp"
#include "app/menu/menu_bar.hpp"
#include "platform/log/log.hpp"

namespace kalvex::menu {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::menu"};

std::string help_page() {
  return fmt::format("https://{}/yardim", commands::window::kAllowedLinkDomain);
}

// The names the page may listen for: letters, digits, '-', '/', ':', '_'.
bool is_event_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    // isalnum is undefined for negative char values, hence the cast; the 0x80 bound keeps the test
    // to ASCII in any locale.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x80 && std::isalnum(byte)) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

}  // namespace

void handle_menu_event(shell::Shell& shell, std::string_view id) {
  if (id == "yardim.kilavuz") {
    (void)shell.open(help_page());
  } else if (id == "yardim.gunluk") {
    if (auto opened = commands::diagnostics::open_log_directory(shell); !opened) {
      kLog.error("günlük klasörü açılamadı: {}", opened.error());
    }
  } else if (id == "dosya.cikis") {
    shell.exit(0);
  } else {
    std::string name = "menu:" + std::string(id);
    // A dot is not allowed in an event name, so "imza.at" is sent as "menu:imza_at".
    std::ranges::replace(name, '.', '_');
    if (is_event_name(name)) shell.emit(name, nullptr);
  }
}

std::expected<void, std::string> install(shell::Shell& shell) {
  // The handler keeps a reference to the shell, which must therefore outlive the installed menu.
  return shell.install_menu(menu_bar(),
                            [&shell](std::string_view id) { handle_menu_event(shell, id); });
}

}  // namespace kalvex::menu
