#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace kalvex::logging {

// The application version, recorded once by the process entry before the log
// starts and read by the start-up line and by crash reports. Reading is a
// single atomic load, so a signal handler may read it too.
class AppVersion {
 public:
  // The first call wins; later calls change nothing.
  void set(std::string_view version);
  // "bilinmiyor" until set.
  std::string_view get() const;

 private:
  std::atomic<const std::string*> text_{nullptr};
};

inline AppVersion APP_VERSION;

}  // namespace kalvex::logging
