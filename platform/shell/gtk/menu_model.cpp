#include "platform/shell/gtk/menu_model.hpp"

#include <memory>
#include <string>

namespace kalvex::shell::gtk {
namespace {

// What an action does when activated; owned by the action (freed with it).
using Activation = std::function<void()>;

void on_activate(GSimpleAction*, GVariant*, gpointer activation) {
  (*static_cast<Activation*>(activation))();
}

void add_action(GtkApplication* application, const std::string& name, bool enabled,
                Activation activation) {
  GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
  g_simple_action_set_enabled(action, enabled);
  auto* owned = new Activation(std::move(activation));
  g_signal_connect_data(
      action, "activate", G_CALLBACK(on_activate), owned,
      [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags{});
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
  g_object_unref(action);
}

GMenuItem* menu_item(const MenuItem& item, const std::string& action) {
  GMenuItem* entry = g_menu_item_new(item.label.c_str(), ("app." + action).c_str());
  if (!item.accel.empty()) g_menu_item_set_attribute(entry, "accel", "s", item.accel.c_str());
  return entry;
}

// One submenu: its items in sections split at each separator.
GMenu* submenu_model(GtkApplication* application, const Submenu& submenu, std::size_t& next_item,
                     const MenuHandler& on_click, const EditRunner& on_edit) {
  GMenu* model = g_menu_new();
  GMenu* section = g_menu_new();
  const auto close_section = [&] {
    g_menu_append_section(model, nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
  };
  for (const MenuItem& item : submenu.items) {
    if (item.kind == MenuItem::Kind::Separator) {
      close_section();
      section = g_menu_new();
      continue;
    }
    std::string action;
    if (item.kind == MenuItem::Kind::Edit) {
      action = "edit-" + std::string(edit_action_name(item.edit));
      add_action(application, action, true, [on_edit, edit = item.edit] { on_edit(edit); });
    } else {
      action = "item-" + std::to_string(next_item++);
      add_action(application, action, item.enabled, [on_click, id = item.id] { on_click(id); });
    }
    GMenuItem* entry = menu_item(item, action);
    g_menu_append_item(section, entry);
    g_object_unref(entry);
  }
  close_section();
  return model;
}

}  // namespace

void install_menu_bar(GtkApplication* application, const MenuBar& bar, MenuHandler on_click,
                      EditRunner on_edit) {
  GMenu* model = g_menu_new();
  std::size_t next_item = 0;
  for (const Submenu& submenu : bar) {
    GMenu* items = submenu_model(application, submenu, next_item, on_click, on_edit);
    g_menu_append_submenu(model, submenu.title.c_str(), G_MENU_MODEL(items));
    g_object_unref(items);
  }
  gtk_application_set_menubar(application, G_MENU_MODEL(model));
  g_object_unref(model);
}

}  // namespace kalvex::shell::gtk
