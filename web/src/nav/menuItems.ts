// The in-window menu bar: the native menu's ids, labels and enabled flags.
export interface MenuItem {
  id: string;
  label: string;
  enabled: boolean;
  separatorAbove: boolean;
  hint?: string;
}

export interface Menu {
  title: string;
  items: MenuItem[];
}

const item = (id: string, label: string, extra: Partial<MenuItem> = {}): MenuItem => ({
  id,
  label,
  enabled: true,
  separatorAbove: false,
  ...extra,
});

export const kMenus: Menu[] = [
  {
    title: "Dosya",
    items: [
      item("dosya.ac", "Aç…"),
      item("dosya.kaydet", "Kaydet", { enabled: false }),
      item("dosya.cikis", "Çıkış", { separatorAbove: true }),
    ],
  },
  {
    title: "İmza",
    items: [
      item("imza.at", "İmza At"),
      item("imza.toplu", "Toplu İmzala", {
        hint: "Toplu imzalama, imzalama adımında giriş yapılmış hesap gerektirir.",
      }),
      item("imza.dogrula", "Belge Doğrula"),
    ],
  },
  { title: "Şablonlar", items: [item("sablonlar.ac", "Şablon Editörü"), item("sablonlar.kisiler", "Kişiler")] },
  {
    title: "Ayarlar",
    items: [
      item("ayarlar.token", "Token"),
      item("ayarlar.tsa", "TSA"),
      item("ayarlar.dogrulama", "Doğrulama"),
      item("ayarlar.onbellek", "Önbellek"),
      item("ayarlar.guncelleme", "Güncelleme"),
      item("ayarlar.genel", "Genel"),
      item("ayarlar.guvenlik", "Güvenlik"),
    ],
  },
  {
    title: "Yardım",
    items: [
      item("yardim.cihaz_testi", "Cihaz/Token Testi"),
      item("yardim.surucu_kurulum", "Sürücü Kurulumu"),
      item("yardim.kilavuz", "Kullanım Kılavuzu"),
      item("yardim.gunluk", "Günlük Klasörünü Aç"),
      item("yardim.hakkinda", "Hakkında", { separatorAbove: true }),
      item("yardim.guncelle", "Güncellemeleri Denetle"),
    ],
  },
];

// Every id the native menu sends as an event ("menu:" + id with "." as "_").
export const kNativeMenuEventIds: string[] = kMenus
  .flatMap((menu) => menu.items)
  .map((entry) => entry.id)
  .filter((id) => !["dosya.kaydet", "dosya.cikis", "yardim.kilavuz", "yardim.gunluk"].includes(id));
