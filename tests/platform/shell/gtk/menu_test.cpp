// The application's native menu on the GTK shell, under
// tests/support/gui-session: exported on the session bus for desktops that
// show an application's menu outside its windows, drawn by no window (the
// page draws its own bar), and its actions reaching main's page as a desktop
// activating them over the bus makes them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/menu/menu_bar.hpp"
#include "base/file.hpp"
#include "platform/raster/png.hpp"
#include "tests/platform/shell/gtk/exported_menu.hpp"
#include "tests/support/gui_program.hpp"
#include "tests/support/run.hpp"

namespace kalvex::shell {
namespace {

using namespace std::chrono_literals;
using testing::BusAddress;
using testing::ExportedApplication;
using testing::ExportedItem;
using testing::ExportedMenus;
using testing::MenuId;

constexpr char kMainTitle[] = "Kalvex Masaüstü";
// The page's own bar: 32 pixels of this colour at the top of its window.
constexpr std::uint8_t kPageBar[3] = {0x1c, 0x5d, 0x99};
constexpr std::uint32_t kPageBarHeight = 32;

// The exported bar in the shape of the table: each submenu's title and items,
// a separator where a section ends, table items without an accelerator.
struct ShownItem {
  std::string label;
  std::string accel;
  bool enabled = true;
  bool operator==(const ShownItem&) const = default;
};
using ShownBar = std::vector<std::pair<std::string, std::vector<ShownItem>>>;

ShownItem shown_separator() { return {"—", "", true}; }

ShownBar table_as_shown(const MenuBar& bar) {
  ShownBar shown;
  for (const Submenu& submenu : bar) {
    auto& items = shown.emplace_back(submenu.title, std::vector<ShownItem>{}).second;
    for (const MenuItem& item : submenu.items) {
      items.push_back(item.kind == MenuItem::Kind::Separator
                          ? shown_separator()
                          : ShownItem{item.label, item.accel, item.enabled});
    }
  }
  return shown;
}

ShownBar exported_as_shown(const ExportedMenus& menus, const std::map<std::string, bool>& actions) {
  ShownBar shown;
  const auto items_of = [&](const std::optional<MenuId>& id) {
    const auto it = id ? menus.find(*id) : menus.end();
    return it != menus.end() ? it->second : std::vector<ExportedItem>{};
  };
  for (const ExportedItem& title : items_of(MenuId{0, 0})) {
    auto& items = shown.emplace_back(title.label, std::vector<ShownItem>{}).second;
    for (const ExportedItem& section : items_of(title.submenu)) {
      if (!items.empty()) items.push_back(shown_separator());
      for (const ExportedItem& item : items_of(section.section)) {
        const auto action = actions.find(item.action.substr(item.action.find('.') + 1));
        items.push_back({item.label, item.accel, action != actions.end() && action->second});
      }
    }
  }
  return shown;
}

// The action of the item labelled `label` in the submenu titled `title`.
std::string action_of(const ExportedMenus& menus, const std::string& title,
                      const std::string& label) {
  for (const ExportedItem& submenu : menus.at({0, 0})) {
    if (submenu.label != title || !submenu.submenu) continue;
    for (const ExportedItem& section : menus.at(*submenu.submenu)) {
      if (!section.section) continue;
      for (const ExportedItem& item : menus.at(*section.section))
        if (item.label == label) return item.action;
    }
  }
  return "";
}

// The harness starting as the application does (the splash, then main once
// the page is ready) with the application's menu and the menu page in main.
class MenuPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness_.started());
    ASSERT_TRUE(harness_.wait_for_log("menu installed", 30s)) << harness_.log();
    ASSERT_TRUE(page_reported("listening", "true")) << harness_.log();
    for (int i = 0; i < 50 && !address_; ++i, std::this_thread::sleep_for(100ms))
      address_ = testing::published_by_window(kMainTitle);
    ASSERT_TRUE(address_.has_value()) << "main's window names no application menu bar";
    bus_.emplace(*address_);
  }

  void TearDown() override {
    if (!harness_.started()) return;
    ASSERT_TRUE(harness_.close_window(kMainTitle)) << harness_.log();
    EXPECT_EQ(harness_.wait().code, 0) << harness_.log();
  }

  // Whether the page reported `value` under `name` after the report the last
  // call found, already or within 30 s.
  bool page_reported(const std::string& name, const std::string& value) {
    const std::string line = "page report name=\"" + name + "\" value=\"" + value + "\"";
    for (auto until = std::chrono::steady_clock::now() + 30s;;) {
      if (const auto at = harness_.log().find(line, reports_seen_); at != std::string::npos) {
        reports_seen_ = at + line.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !harness_.wait_for_log("page report", left)) return false;
    }
  }

  testing::GuiProgram harness_{"shell-gtk-harness", {"index.html#menu", "--splash", "--menu"}};
  std::optional<BusAddress> address_;
  std::optional<ExportedApplication> bus_;
  std::size_t reports_seen_ = 0;  // where in the log the last found report ends
};

// Main's pixels as the screen shows them, written to test-output/`name`.
std::optional<raster::Pixmap> capture_main(const std::string& name) {
  const auto folder = std::filesystem::path(KALVEX_BIN_DIR).parent_path() / "test-output";
  std::filesystem::create_directories(folder);
  const auto png = folder / name;
  const auto captured =
      testing::run(std::string(KALVEX_BIN_DIR) + "/window-capture", {kMainTitle, png.string()},
                   {.env = {}, .input = {}, .timeout = 10s});
  if (!captured || !captured->status.success()) return std::nullopt;
  const auto bytes = file::read_all(png);
  if (!bytes) return std::nullopt;
  auto pixels = raster::decode_png(*bytes);
  return pixels ? std::optional(std::move(*pixels)) : std::nullopt;
}

// The first row from the top with a pixel not of the page's bar colour.
std::uint32_t rows_of_page_bar(const raster::Pixmap& pixels) {
  for (std::uint32_t row = 0; row < pixels.height(); ++row) {
    for (std::uint32_t column = 0; column < pixels.width(); ++column) {
      const std::uint8_t* pixel = pixels.pixel(column, row);
      if (pixel[0] != kPageBar[0] || pixel[1] != kPageBar[1] || pixel[2] != kPageBar[2]) return row;
    }
  }
  return pixels.height();
}

TEST_F(MenuPage, IsExportedOnTheSessionBusAsTheTableAndDrawnByNoWindow) {
  // The window names the application's own object and a menu bar beside it.
  EXPECT_NE(harness_.log().find("menu installed path=\"" + address_->object_path + "\""),
            std::string::npos)
      << harness_.log();
  EXPECT_TRUE(address_->menubar_path.starts_with(address_->object_path + "/"))
      << address_->menubar_path;
  const auto menus = bus_->menus();
  ASSERT_FALSE(menus.empty()) << bus_->last_error();
  EXPECT_EQ(exported_as_shown(menus, bus_->actions()), table_as_shown(menu::menu_bar()));

  // Nothing above the page's own bar: its colour from the window's first
  // row. The page paints it soon after it runs, hence the retries.
  std::optional<raster::Pixmap> shot;
  for (int i = 0; i < 50; ++i, std::this_thread::sleep_for(100ms)) {
    shot = capture_main("main-with-native-menu.png");
    if (shot && rows_of_page_bar(*shot) > 0) break;
  }
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(rows_of_page_bar(*shot), kPageBarHeight) << "test-output/main-with-native-menu.png";
}

TEST_F(MenuPage, ItsActionsReachTheFocusedFieldAndThePageAndLeaveItsKeysToThePage) {
  const auto menus = bus_->menus();
  ASSERT_FALSE(menus.empty()) << bus_->last_error();

  ASSERT_TRUE(bus_->activate(action_of(menus, "Ayarlar", "Genel"))) << bus_->last_error();
  EXPECT_TRUE(page_reported("event", "menu:ayarlar_genel")) << harness_.log();

  // "ğüşöç" is selected in the first field; the page moves the focus to the
  // second once it copied.
  ASSERT_TRUE(bus_->activate(action_of(menus, "Düzenle", "Kopyala"))) << bus_->last_error();
  ASSERT_TRUE(page_reported("copied", "true")) << harness_.log();
  const std::string paste = action_of(menus, "Düzenle", "Yapıştır");
  ASSERT_TRUE(bus_->activate(paste)) << bus_->last_error();
  ASSERT_TRUE(page_reported("second field", "ğüşöç")) << harness_.log();
  ASSERT_TRUE(bus_->activate(paste)) << bus_->last_error();
  ASSERT_TRUE(page_reported("second field", "ğüşöçğüşöç")) << harness_.log();

  // Ctrl+W closes a page tab and Ctrl+Z undoes in a field: both reach the
  // page first, and the menu's Ctrl+Z (the view has none of its own) then
  // takes back the last paste, once.
  const auto pressed = testing::run(std::string(KALVEX_BIN_DIR) + "/press-keys",
                                    {kMainTitle, "Control+w", "Control+z"});
  ASSERT_TRUE(pressed && pressed->status.success()) << (pressed ? pressed->err : pressed.error());
  EXPECT_TRUE(page_reported("key", "Ctrl+w")) << harness_.log();
  EXPECT_TRUE(page_reported("key", "Ctrl+z")) << harness_.log();
  EXPECT_TRUE(page_reported("second field", "ğüşöç")) << harness_.log();
}

}  // namespace
}  // namespace kalvex::shell
