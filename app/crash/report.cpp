#include "app/crash/report.hpp"

#include "app/build_settings/build_settings.hpp"

namespace kalvex::crash {

std::string report_file_name(std::string_view time) {
  std::string name(kReportPrefix);
  for (const char c : time) {
    // One '-' per character: continuation bytes of a UTF-8 sequence add none.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
    name.push_back(kept ? c : '-');
  }
  return name + ".log";
}

std::string report_text(const ReportFacts& f) {
  std::string text =
      "Kalvex Masaüstü çökme raporu\n"
      "Bu dosya yalnızca bu bilgisayarda tutulur, hiçbir yere gönderilmez.\n"
      "\n";
  const std::pair<std::string_view, std::string_view> facts[] = {
      {"Zaman   : ", f.time},     {"Sürüm   : ", f.version}, {"Platform: ", f.platform},
      {"Konum   : ", f.location}, {"Mesaj   : ", f.message},
  };
  for (const auto& [label, value] : facts) {
    text += label;
    text += value;
    text += '\n';
  }
  text += "\n--- Çağrı yığını (backtrace) ---\n";
  text += f.backtrace;
  text += '\n';
  return text;
}

std::string platform_text() {
#if defined(__linux__)
  return "linux/" + std::string(build_settings::kTargetArch);
#else
  return "unknown/unknown";
#endif
}

}  // namespace kalvex::crash
