// The maker's values that the page shows or links to. Neutral example values;
// the web domain is the one the shell's link rule admits.
export const kWebSite = "https://kalvex.com.tr";
export const kHelpPageUrl = `${kWebSite}/yardim`;

export const kContact = {
  email: "destek@kalvex.com.tr",
  phone: "+90 212 000 00 00",
  address: "İstanbul, Türkiye",
  web: kWebSite,
};

export const kLegalNotice = {
  first: "Kalvex Masaüstü, Kalvex Bilişim tarafından geliştirilir.",
  second: (year: number) => `© ${year} Kalvex Bilişim. Tüm hakları saklıdır.`,
};

// The service's account web application, where an account's set-up is
// finished; the native side's build setting names the same address.
export const kAccountWebUrl = "https://hesap.kalvex.com.tr";
// The service's web panel, where organisations are created and joined.
export const kWebPanelUrl = "https://panel.kalvex.com.tr";

// Example addresses the timestamp settings show as placeholders.
export const kExampleTsaUrl = "https://tsa.ornek-sirket.com.tr/rfc3161";
export const kExampleArchiveTsaUrl = "https://arsiv-tsa.ornek-sirket.com.tr/rfc3161";
