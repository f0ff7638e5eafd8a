/*
 * Builds the application's menu bar from a table and runs its items, by click or by shortcut. Each
 * entry in the GMenu carries only an action name; the matching GAction on the application holds
 * the callback, so the two names must agree. Shortcuts stay in the model as "accel" attributes
 * after GTK's own accelerators are cleared, and a key event is matched by searching those
 * attributes and activating the action found.
 */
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

// The map takes its own reference, so the local one is dropped at the end. Adding a name that is
// already present replaces the earlier action.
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
  // The "app." prefix selects the application's action group; the action itself is registered
  // without it.
  GMenuItem* entry = g_menu_item_new(item.label.c_str(), ("app." + action).c_str());
  if (!item.accel.empty()) g_menu_item_set_attribute(entry, "accel", "s", item.accel.c_str());
  return entry;
}

// One submenu: its items in sections split at each separator.
GMenu* submenu_model(GtkApplication* application, const Submenu& submenu, std::size_t& next_item,
                     const MenuHandler& on_click, const EditRunner& on_edit) {
  // Items A, separator, B give two sections, [A] and [B]. The lambda captures section by
  // reference, so it closes whichever one is current, and the call after the loop adds the last
  // one.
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
      // The name comes from the editing action alone, so the same action listed twice shares one
      // GAction.
      action = "edit-" + std::string(edit_action_name(item.edit));
      add_action(application, action, true, [on_edit, edit = item.edit] { on_edit(edit); });
    } else {
      // The counter belongs to install_menu_bar and runs on across submenus: two table items in
      // the first take item-0 and item-1, and the next submenu starts at item-2. Starting again in
      // each submenu would replace earlier actions.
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

// GTK registers every "accel" attribute of a menu bar as an accelerator of
// the application, which would take those keys before the page sees them.
// The shell registers no accelerator of its own, so all of them go again.
void unregister_accelerators(GtkApplication* application) {
  gchar** actions = gtk_application_list_action_descriptions(application);
  // A list holding only the terminator means no accelerators, which clears those of the action.
  const gchar* none[] = {nullptr};
  for (gchar** action = actions; *action != nullptr; ++action)
    gtk_application_set_accels_for_action(application, *action, none);
  g_strfreev(actions);
}

// The action ("app.<name>") of the item in `model`, or in a menu it links
// to, whose shown shortcut is `key` with `modifiers`; empty when none is.
std::string action_shown_for(GMenuModel* model, guint key, GdkModifierType modifiers) {
  for (gint i = 0; i < g_menu_model_get_n_items(model); ++i) {
    gchar* accel = nullptr;
    gchar* action = nullptr;
    std::string found;
    // An item without a shortcut fails the first test and leaves both strings null, which g_free
    // accepts.
    if (g_menu_model_get_item_attribute(model, i, "accel", "s", &accel) &&
        g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) {
      guint accel_key = 0;
      GdkModifierType accel_modifiers{};
      gtk_accelerator_parse(accel, &accel_key, &accel_modifiers);
      if (accel_key == key && accel_modifiers == modifiers) found = action;
    }
    g_free(accel);
    g_free(action);
    GMenuLinkIter* links = g_menu_model_iterate_item_links(model, i);
    GMenuModel* linked = nullptr;
    // Testing found first ends the walk before another link is fetched; each fetched link carries
    // a reference that must be dropped.
    while (found.empty() && g_menu_link_iter_get_next(links, nullptr, &linked)) {
      found = action_shown_for(linked, key, modifiers);
      g_object_unref(linked);
    }
    g_object_unref(links);
    if (!found.empty()) return found;
  }
  return "";
}

}  // namespace

bool activate_shown_shortcut(GtkApplication* application, const GdkEventKey& event) {
  GMenuModel* bar = gtk_application_get_menubar(application);
  if (bar == nullptr) return false;
  // The mask drops states such as Caps Lock that are not part of a shortcut. Ctrl+Shift+Z arrives
  // as an upper-case Z; lowered, it equals the lower-case key that gtk_accelerator_parse gives,
  // and Shift is still compared among the modifiers.
  const auto modifiers =
      static_cast<GdkModifierType>(event.state & gtk_accelerator_get_default_mod_mask());
  const std::string action = action_shown_for(bar, gdk_keyval_to_lower(event.keyval), modifiers);
  // The group knows its actions without the prefix: "app.item-0" becomes "item-0". For an empty
  // string npos + 1 wraps to 0, so substr stays in range.
  const std::string name = action.substr(action.find('.') + 1);
  if (action.empty() ||
      !g_action_group_get_action_enabled(G_ACTION_GROUP(application), name.c_str()))
    return false;
  g_action_group_activate_action(G_ACTION_GROUP(application), name.c_str(), nullptr);
  return true;
}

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
  // Must follow gtk_application_set_menubar, which is what registers the accelerators.
  unregister_accelerators(application);
}

}  // namespace kalvex::shell::gtk
