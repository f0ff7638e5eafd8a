#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kalvex::crash {

// What is known about one fatal error: its message when the payload is a
// text, and its source location ("file:line:column") when one is known.
struct PanicInfo {
  std::optional<std::string> message;
  std::optional<std::string> location;
};

inline constexpr std::string_view kUnknownPayload = "bilinmeyen panic yükü";
inline constexpr std::string_view kUnknown = "bilinmiyor";
inline constexpr std::string_view kReportPrefix = "crash-";
inline constexpr std::size_t kReportsKept = 10;

// The writers below fill a std::string, or a FixedText inside a signal
// handler; they allocate nothing of their own.

// "crash-<time>.log" with every character of the time other than an ASCII
// letter, digit, '-', '.' or '_' replaced by '-'.
template <class Out>
void write_report_file_name(Out& out, std::string_view time) {
  out += kReportPrefix;
  for (const char c : time) {
    // One '-' per character: continuation bytes of a UTF-8 sequence add none.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
    out.push_back(kept ? c : '-');
  }
  out += ".log";
}

struct ReportFacts {
  std::string_view time, version, platform, location, message, backtrace;
};

// The report's text up to its call stack: the fixed Turkish header, the
// labelled facts and the call stack's heading (facts.backtrace is not used).
template <class Out>
void write_report_head(Out& out, const ReportFacts& f) {
  out +=
      "Kalvex Masaüstü çökme raporu\n"
      "Bu dosya yalnızca bu bilgisayarda tutulur, hiçbir yere gönderilmez.\n"
      "\n";
  const std::array<std::pair<std::string_view, std::string_view>, 5> facts = {{
      {"Zaman   : ", f.time},
      {"Sürüm   : ", f.version},
      {"Platform: ", f.platform},
      {"Konum   : ", f.location},
      {"Mesaj   : ", f.message},
  }};
  for (const auto& [label, value] : facts) {
    out += label;
    out += value;
    out += '\n';
  }
  out += "\n--- Çağrı yığını (backtrace) ---\n";
}

std::string report_file_name(std::string_view time);

// The whole report: its head, the call stack and a closing line feed.
std::string report_text(const ReportFacts& facts);

// "linux/x86_64" on this build's target.
std::string platform_text();

}  // namespace kalvex::crash
