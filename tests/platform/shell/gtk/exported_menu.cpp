/*
 * Finds a window's menu bar through its X11 properties, then reads and drives it with blocking
 * D-Bus calls. The bus name and paths taken from the window become the address that the later
 * requests are sent to. Each request goes through one helper, which returns null on failure and
 * keeps the reason in error_; its callers turn that null into an empty result or false. An empty
 * result is therefore ambiguous until the error text is read.
 */
#include "tests/platform/shell/gtk/exported_menu.hpp"

#include <X11/Xlib.h>

#include <set>

#include "tests/tools/x11_title.hpp"

namespace kalvex::testing {
namespace {

std::string text_attribute(GVariant* attributes, const char* name) {
  // "&s" borrows the text from the variant, and the returned string copies it, so the caller may
  // release the attributes afterwards. An attribute that is absent or not a string gives "".
  const gchar* value = nullptr;
  return g_variant_lookup(attributes, name, "&s", &value) ? value : "";
}

std::optional<MenuId> link_attribute(GVariant* attributes, const char* name) {
  std::uint32_t group = 0;
  std::uint32_t menu = 0;
  if (!g_variant_lookup(attributes, name, "(uu)", &group, &menu)) return std::nullopt;
  return MenuId{group, menu};
}

}  // namespace

std::optional<BusAddress> published_by_window(const std::string& title) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  std::optional<BusAddress> address;
  if (const auto window = tools::mapped_window(display, title)) {
    const auto bus_name = tools::utf8_property(display, *window, "_GTK_UNIQUE_BUS_NAME");
    const auto object_path = tools::utf8_property(display, *window, "_GTK_APPLICATION_OBJECT_PATH");
    const auto menubar_path = tools::utf8_property(display, *window, "_GTK_MENUBAR_OBJECT_PATH");
    // A window lacking even one of the three properties counts as having no address, so callers
    // never get a half-filled one.
    if (bus_name && object_path && menubar_path)
      address = BusAddress{*bus_name, *object_path, *menubar_path};
  }
  XCloseDisplay(display);
  return address;
}

ExportedApplication::ExportedApplication(BusAddress address) : address_(std::move(address)) {
  // Null when there is no session bus; the constructor still succeeds and the first request
  // reports it.
  connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

ExportedApplication::~ExportedApplication() {
  // The session connection is shared within the process, so only this object's reference is
  // dropped and the connection is not closed.
  if (connection_) g_object_unref(connection_);
}

ExportedMenus ExportedApplication::menus() {
  ExportedMenus found;
  // Groups already requested. Links can repeat or lead back to an earlier group, and this set is
  // what makes the walk end.
  std::set<std::uint32_t> asked;
  std::set<std::uint32_t> wanted{0};
  while (!wanted.empty()) {
    const std::uint32_t group = *wanted.begin();
    wanted.erase(wanted.begin());
    asked.insert(group);
    // One request returns the menus of a whole group, so only the group half of a link is
    // followed: a link to (2, 1) queues group 2.
    for (auto& [id, items] : start_group(group)) {
      for (const ExportedItem& item : items) {
        for (const auto& link : {item.section, item.submenu})
          if (link && !asked.contains(link->first)) wanted.insert(link->first);
      }
      // The items are moved out only after their links have been read above.
      found[id] = std::move(items);
    }
  }
  return found;
}

std::map<std::string, bool> ExportedApplication::actions() {
  std::map<std::string, bool> found;
  GVariant* reply =
      call(address_.object_path, "org.gtk.Actions", "DescribeAll", nullptr, "(a{s(bgav)})");
  if (reply == nullptr) return found;
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(a{s(bgav)})", &iter);
  const gchar* name = nullptr;
  gboolean enabled = FALSE;
  // The name is borrowed from the reply and copied as the map's key before the reply is released.
  // The nulls skip the parameter type and the state.
  while (g_variant_iter_next(iter, "{&s(b&g@av)}", &name, &enabled, nullptr, nullptr))
    found[name] = enabled;
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  return found;
}

bool ExportedApplication::activate(const std::string& action) {
  // "app.copy" becomes "copy". Without a dot, find gives npos, and npos + 1 wraps to 0, so the
  // whole name is kept.
  const std::string name = action.substr(action.find('.') + 1);
  // The empty array says that the action takes no parameter, and the null builder makes an empty
  // dictionary of platform data.
  GVariant* reply =
      call(address_.object_path, "org.gtk.Actions", "Activate",
           g_variant_new("(s@ava{sv})", name.c_str(),
                         g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0), nullptr),
           "()");
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

// Subscribes to one group of the menu bar's model: its menus and their items.
ExportedMenus ExportedApplication::start_group(std::uint32_t group) {
  ExportedMenus found;
  // The request takes a list of groups; group 3 is sent as ([3],).
  GVariant* reply = call(address_.menubar_path, "org.gtk.Menus", "Start",
                         g_variant_new_parsed("([%u],)", group), "(a(uuaa{sv}))");
  if (reply == nullptr) return found;
  GVariantIter* menus = nullptr;
  g_variant_get(reply, "(a(uuaa{sv}))", &menus);
  std::uint32_t menu_group = 0;
  std::uint32_t menu = 0;
  GVariantIter* items = nullptr;
  // Each step allocates a new items iterator, and the inner loop a new reference to the
  // attributes, so both are released once per round.
  while (g_variant_iter_next(menus, "(uuaa{sv})", &menu_group, &menu, &items)) {
    // Creates the entry even when the menu has no items, so an empty menu is still found by its
    // id.
    std::vector<ExportedItem>& listed = found[{menu_group, menu}];
    GVariant* attributes = nullptr;
    while (g_variant_iter_next(items, "@a{sv}", &attributes)) {
      listed.push_back({text_attribute(attributes, "label"), text_attribute(attributes, "action"),
                        text_attribute(attributes, "accel"), link_attribute(attributes, ":section"),
                        link_attribute(attributes, ":submenu")});
      g_variant_unref(attributes);
    }
    g_variant_iter_free(items);
  }
  g_variant_iter_free(menus);
  g_variant_unref(reply);
  return found;
}

GVariant* ExportedApplication::call(const std::string& path, const char* interface,
                                    const char* method, GVariant* args, const char* reply_type) {
  if (connection_ == nullptr) {
    error_ = "no session bus";
    return nullptr;
  }
  GError* error = nullptr;
  // A reply of another type than reply_type counts as an error, which lets callers unpack with
  // fixed formats. The call blocks for at most 10 seconds.
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, address_.bus_name.c_str(), path.c_str(), interface, method, args,
      G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (reply == nullptr) {
    // Written only on failure: a later success leaves the old text, so it means something only
    // right after a failed call.
    error_ = error->message;
    g_error_free(error);
  }
  return reply;
}

}  // namespace kalvex::testing
