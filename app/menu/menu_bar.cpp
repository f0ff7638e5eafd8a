/*
 * Builds the native menu bar as plain data: small helpers make the items, table() and
 * edit_submenu() arrange them, and menu_bar() joins the two. Nothing here reacts to a click; an
 * item of the application's own submenus carries an id that handle_menu_event() later acts on.
 */
#include "app/menu/menu_bar.hpp"

namespace kalvex::menu {
namespace {

using shell::EditAction;
using shell::MenuItem;
using shell::Submenu;

MenuItem item(std::string id, std::string label, bool enabled = true) {
  MenuItem made;
  made.id = std::move(id);
  made.label = std::move(label);
  made.enabled = enabled;
  return made;
}

MenuItem separator() {
  MenuItem made;
  made.kind = MenuItem::Kind::Separator;
  return made;
}

// Carries an action instead of an id, so unlike item() it gives handle_menu_event() no name of its
// own to act on.
MenuItem edit(EditAction action, std::string label, std::string accel) {
  MenuItem made;
  made.kind = MenuItem::Kind::Edit;
  made.label = std::move(label);
  made.edit = action;
  made.accel = std::move(accel);
  return made;
}

// The application's own submenus; no item has a shortcut.
std::vector<Submenu> table() {
  // Ids take the form "group.item". handle_menu_event() compares "dosya.cikis", "yardim.kilavuz"
  // and "yardim.gunluk" literally and builds an event name from the others, so renaming an id here
  // also changes what its click does.
  return {
      {"Dosya",
       {item("dosya.ac", "Aç…"), item("dosya.kaydet", "Kaydet", false), separator(),
        item("dosya.cikis", "Çıkış")}},
      {"İmza",
       {item("imza.at", "İmza At"), item("imza.toplu", "Toplu İmzala"),
        item("imza.dogrula", "Belge Doğrula")}},
      {"Şablonlar", {item("sablonlar.ac", "Şablon Editörü"), item("sablonlar.kisiler", "Kişiler")}},
      {"Ayarlar",
       {item("ayarlar.token", "Token"), item("ayarlar.tsa", "TSA"),
        item("ayarlar.dogrulama", "Doğrulama"), item("ayarlar.onbellek", "Önbellek"),
        item("ayarlar.guncelleme", "Güncelleme"), item("ayarlar.genel", "Genel"),
        item("ayarlar.guvenlik", "Güvenlik")}},
      {"Yardım",
       {item("yardim.cihaz_testi", "Cihaz/Token Testi"),
        item("yardim.surucu_kurulum", "Sürücü Kurulumu"),
        item("yardim.kilavuz", "Kullanım Kılavuzu"), item("yardim.gunluk", "Günlük Klasörünü Aç"),
        separator(), item("yardim.hakkinda", "Hakkında"),
        item("yardim.guncelle", "Güncellemeleri Denetle")}},
  };
}

// The shortcuts are the page's own key handling (a field's undo), shown here
// as labels only.
Submenu edit_submenu() {
  return {
      "Düzenle",
      {edit(EditAction::Undo, "Geri Al", "<Control>z"),
       edit(EditAction::Redo, "Yinele", "<Control><Shift>z"), separator(),
       edit(EditAction::Cut, "Kes", "<Control>x"), edit(EditAction::Copy, "Kopyala", "<Control>c"),
       edit(EditAction::Paste, "Yapıştır", "<Control>v"), separator(),
       edit(EditAction::SelectAll, "Tümünü Seç", "<Control>a")}};
}

}  // namespace

shell::MenuBar menu_bar() {
  shell::MenuBar bar = table();
  // Position 1 puts "Düzenle" between "Dosya" and "İmza"; the table must hold at least one submenu
  // for this to be valid.
  bar.insert(bar.begin() + 1, edit_submenu());
  return bar;
}

}  // namespace kalvex::menu
