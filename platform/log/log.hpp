#pragma once

#include <fmt/format.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/time.hpp"

// The logging facade every module calls. Events carry a message and named
// fields; the application installs the writers and the filter. Until it does,
// events go nowhere (the child-process modes never log).
namespace kalvex::log {

enum class Level { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);  // "ERROR", "WARN", "INFO", "DEBUG", "TRACE"

// One named field. Texts are shown quoted, everything else as fmt prints it.
// The value is rendered when the field is made, so a field may outlive what
// it was made from (tables of fields in tests do).
struct Field {
  std::string_view name;
  std::string value;

  template <class T>
  Field(std::string_view n, const T& v) : name(n), value(render(v)) {}

 private:
  template <class T>
  static std::string render(const T& v) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return fmt::format("{:?}", std::string_view(v));
    } else {
      return fmt::format("{}", v);
    }
  }
};

struct Record {
  time::Instant time;
  Level level;
  std::string_view target;  // the emitting module
  std::string_view message;
  std::span<const Field> fields;
};

// " name=value name=value", empty without fields.
std::string format_fields(std::span<const Field> fields);

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Record& record) = 0;
};

// Directives: "info", "debug,pkcs11=trace", "warn,telemetry=off". A target
// matches a directive for itself or for a parent ("pkcs11" covers
// "pkcs11::loader"); the longest match wins, else the default level.
class Filter {
 public:
  static std::optional<Filter> parse(std::string_view directives);
  static Filter at(Level level);
  bool enabled(Level level, std::string_view target) const;

 private:
  struct Directive {
    std::string target;
    std::optional<Level> level;  // none = off
  };
  std::optional<Level> default_level_ = Level::Info;
  std::vector<Directive> directives_;
};

// Installs the process-wide filter and writers; replaces earlier ones.
void install(Filter filter, std::vector<std::shared_ptr<Sink>> sinks);
bool installed();
void uninstall();

// Whether an event of this level and target would be written.
bool enabled(Level level, std::string_view target);

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields = {});

// The message made from a format and its arguments, only when the event
// would be written.
template <class... Args>
void emit_format(Level level, std::string_view target, fmt::format_string<Args...> format,
                 Args&&... args) {
  if (enabled(level, target)) emit(level, target, fmt::format(format, std::forward<Args>(args)...));
}

inline constexpr std::string_view kDefaultTarget = "kalvex";

// A module's logger: `constexpr log::Logger kLog{"pkcs11"};`. Each level takes
// a fixed message with fields, `kLog.info("sign-worker finished", {{"exit", code}})`,
// or a format and its arguments, `kLog.warn("slot {} failed: {}", slot, text)`;
// neither is formatted unless the filter lets the event through.
struct Logger {
  std::string_view target;

  // For a message built by a function of its own: `if (kLog.enabled(Level::Debug)) ...`.
  bool enabled(Level level) const { return log::enabled(level, target); }

#define KALVEX_LOG_LEVEL(name, level)                                        \
  void name(std::string_view m, std::initializer_list<Field> f = {}) const { \
    emit(level, target, m, f);                                               \
  }                                                                          \
  template <class... Args>                                                   \
  void name(fmt::format_string<Args...> format, Args&&... args) const {      \
    emit_format(level, target, format, std::forward<Args>(args)...);         \
  }
  KALVEX_LOG_LEVEL(error, Level::Error)
  KALVEX_LOG_LEVEL(warn, Level::Warn)
  KALVEX_LOG_LEVEL(info, Level::Info)
  KALVEX_LOG_LEVEL(debug, Level::Debug)
  KALVEX_LOG_LEVEL(trace, Level::Trace)
#undef KALVEX_LOG_LEVEL
};

// The same calls for the default target: `log::info(...)`.
inline constexpr Logger kDefault{kDefaultTarget};

inline void error(std::string_view m, std::initializer_list<Field> f = {}) { kDefault.error(m, f); }
inline void warn(std::string_view m, std::initializer_list<Field> f = {}) { kDefault.warn(m, f); }
inline void info(std::string_view m, std::initializer_list<Field> f = {}) { kDefault.info(m, f); }
inline void debug(std::string_view m, std::initializer_list<Field> f = {}) { kDefault.debug(m, f); }
inline void trace(std::string_view m, std::initializer_list<Field> f = {}) { kDefault.trace(m, f); }
template <class... Args>
void error(fmt::format_string<Args...> format, Args&&... args) {
  kDefault.error(format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(fmt::format_string<Args...> format, Args&&... args) {
  kDefault.warn(format, std::forward<Args>(args)...);
}
template <class... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
  kDefault.info(format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(fmt::format_string<Args...> format, Args&&... args) {
  kDefault.debug(format, std::forward<Args>(args)...);
}
template <class... Args>
void trace(fmt::format_string<Args...> format, Args&&... args) {
  kDefault.trace(format, std::forward<Args>(args)...);
}

}  // namespace kalvex::log
