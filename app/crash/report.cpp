/*
 * Builds the crash report's name and text as std::string through the header's writer templates,
 * which the signal path fills into fixed buffers, so both share one layout.
 */
#include "app/crash/report.hpp"

#include "app/build_settings/build_settings.hpp"

namespace kalvex::crash {

std::string report_file_name(std::string_view time) {
  std::string name;
  write_report_file_name(name, time);
  return name;
}

std::string report_text(const ReportFacts& facts) {
  std::string text;
  write_report_head(text, facts);
  text += facts.backtrace;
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
