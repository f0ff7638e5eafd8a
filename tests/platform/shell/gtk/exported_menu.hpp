#pragma once

// The application's menu as a desktop that shows it outside the window reads
// it: where the window says it is on the session bus (the X11 properties GTK
// sets on it), its models there (org.gtk.Menus) and its actions
// (org.gtk.Actions).
#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kalvex::testing {

using MenuId = std::pair<std::uint32_t, std::uint32_t>;  // (group, menu)

// One exported menu item: what a desktop shows, the action it activates, or
// the menu it links to as a section or a submenu.
struct ExportedItem {
  std::string label;
  std::string action;  // "app.<name>", or empty for a link
  std::string accel;
  std::optional<MenuId> section;
  std::optional<MenuId> submenu;
};

using ExportedMenus = std::map<MenuId, std::vector<ExportedItem>>;

struct BusAddress {
  std::string bus_name;
  std::string object_path;   // the application's
  std::string menubar_path;  // its menu bar's model
};

// What the mapped window titled `title` on $DISPLAY names as its
// application's place on the bus; none while it names no menu bar.
std::optional<BusAddress> published_by_window(const std::string& title);

// The application at `address`, read and driven over the session bus.
class ExportedApplication {
 public:
  explicit ExportedApplication(BusAddress address);
  ~ExportedApplication();
  ExportedApplication(const ExportedApplication&) = delete;
  ExportedApplication& operator=(const ExportedApplication&) = delete;

  // Every menu reachable from the menu bar's model; the bar is (0, 0).
  ExportedMenus menus();
  // Every action's name (without "app.") and whether it is enabled.
  std::map<std::string, bool> actions();
  // Activates "app.<name>" as a desktop's menu does when it is chosen.
  bool activate(const std::string& action);

  // Why the last call failed.
  const std::string& last_error() const { return error_; }

 private:
  ExportedMenus start_group(std::uint32_t group);
  GVariant* call(const std::string& path, const char* interface, const char* method, GVariant* args,
                 const char* reply_type);

  BusAddress address_;
  GDBusConnection* connection_ = nullptr;
  std::string error_;
};

}  // namespace kalvex::testing
