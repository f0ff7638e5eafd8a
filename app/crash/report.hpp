#pragma once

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

// "crash-<time>.log" with every character of the time other than an ASCII
// letter, digit, '-', '.' or '_' replaced by '-'.
std::string report_file_name(std::string_view time);

struct ReportFacts {
  std::string_view time, version, platform, location, message, backtrace;
};

// The crash report's text: the fixed Turkish header, the labelled facts and
// the call stack.
std::string report_text(const ReportFacts& facts);

// "linux/x86_64" on this build's target.
std::string platform_text();

}  // namespace kalvex::crash
