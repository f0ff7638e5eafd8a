#pragma once

#include <fmt/format.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/time.hpp"

// The logging facade every module calls. Events carry a message and named
// fields; the application installs the writers and the filter. Until it does,
// events go nowhere (the child-process modes never log).
namespace kalvex::log {

enum class Level { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);  // "ERROR", "WARN", "INFO", "DEBUG", "TRACE"

// One named field. Texts are shown quoted, everything else as fmt prints it.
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

inline constexpr std::string_view kDefaultTarget = "kalvex";

inline void error(std::string_view m, std::initializer_list<Field> f = {}) {
  emit(Level::Error, kDefaultTarget, m, f);
}
inline void warn(std::string_view m, std::initializer_list<Field> f = {}) {
  emit(Level::Warn, kDefaultTarget, m, f);
}
inline void info(std::string_view m, std::initializer_list<Field> f = {}) {
  emit(Level::Info, kDefaultTarget, m, f);
}
inline void debug(std::string_view m, std::initializer_list<Field> f = {}) {
  emit(Level::Debug, kDefaultTarget, m, f);
}
inline void trace(std::string_view m, std::initializer_list<Field> f = {}) {
  emit(Level::Trace, kDefaultTarget, m, f);
}

// A module's logger: `constexpr log::Logger kLog{"pkcs11"}; kLog.warn(...)`.
struct Logger {
  std::string_view target;
  void error(std::string_view m, std::initializer_list<Field> f = {}) const {
    emit(Level::Error, target, m, f);
  }
  void warn(std::string_view m, std::initializer_list<Field> f = {}) const {
    emit(Level::Warn, target, m, f);
  }
  void info(std::string_view m, std::initializer_list<Field> f = {}) const {
    emit(Level::Info, target, m, f);
  }
  void debug(std::string_view m, std::initializer_list<Field> f = {}) const {
    emit(Level::Debug, target, m, f);
  }
  void trace(std::string_view m, std::initializer_list<Field> f = {}) const {
    emit(Level::Trace, target, m, f);
  }
};

}  // namespace kalvex::log
