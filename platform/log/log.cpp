/*
 * Keeps one process-wide filter and list of sinks, and hands the events the filter admits to those
 * sinks in order. install publishes both as one immutable object behind a mutex; enabled and emit
 * take a shared_ptr to it through current and then work without the lock. Filter::parse turns a
 * directive string into limits per target plus a default, and Filter::enabled picks the limit that
 * applies to an event.
 */
#include "platform/log/log.hpp"

#include <mutex>

#include "base/text.hpp"

namespace kalvex::log {
namespace {

struct Installed {
  Filter filter;
  std::vector<std::shared_ptr<Sink>> sinks;
};

std::mutex& state_mutex() {
  static std::mutex m;
  return m;
}

// Callers must hold state_mutex(). Being a function-local static, it is created on first use, so
// code that logs during static initialisation finds it ready.
std::shared_ptr<const Installed>& state() {
  static std::shared_ptr<const Installed> s;
  return s;
}

// The returned copy keeps the filter and sinks alive for its holder even if install or uninstall
// replaces them meanwhile.
std::shared_ptr<const Installed> current() {
  std::lock_guard lock(state_mutex());
  return state();
}

// Reads a level name or "off" (none) into `out`; false for anything else.
bool parse_level(std::string_view text, std::optional<Level>& out) {
  std::string lower;
  for (const char c : text) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  constexpr std::pair<std::string_view, Level> kNames[] = {{"error", Level::Error},
                                                           {"warn", Level::Warn},
                                                           {"info", Level::Info},
                                                           {"debug", Level::Debug},
                                                           {"trace", Level::Trace}};
  for (const auto& [name, level] : kNames) {
    if (lower == name) {
      out = level;
      return true;
    }
  }
  // Reached for "off" and for unknown words; both leave `out` empty, so only the return value
  // separates them.
  out.reset();
  return lower == "off";
}

// The "::" test stops a mere prefix from matching: "pkcs11" covers "pkcs11::loader" but not
// "pkcs11x".
bool covers(std::string_view directive, std::string_view target) {
  return target == directive ||
         (target.size() > directive.size() + 2 && target.starts_with(directive) &&
          target.substr(directive.size(), 2) == "::");
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "INFO";
}

std::string format_fields(std::span<const Field> fields) {
  std::string out;
  for (const Field& f : fields) {
    // Each field brings its own leading space, so the result can be appended straight to a
    // message.
    out += ' ';
    out += f.name;
    out += '=';
    out += f.value;
  }
  return out;
}

std::optional<Filter> Filter::parse(std::string_view directives) {
  Filter filter;
  bool has_default = false;
  std::size_t start = 0;
  // The bound is inclusive and `start` moves one past the comma, or past the end for the last
  // part. "debug,pkcs11=trace" has 18 characters: `start` goes 0, 6, 19 and the loop ends. Empty
  // parts are skipped, so an empty string yields the Info default.
  while (start <= directives.size()) {
    const std::size_t comma = std::min(directives.find(',', start), directives.size());
    const std::string_view part =
        text::trim(directives.substr(start, comma - start), text::kBlanks);
    start = comma + 1;
    if (part.empty()) continue;
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      if (!parse_level(part, filter.default_level_)) return std::nullopt;
      has_default = true;
      continue;
    }
    const std::string_view target = text::trim(part.substr(0, eq), text::kBlanks);
    Directive directive{std::string(target), std::nullopt};
    if (target.empty() ||
        !parse_level(text::trim(part.substr(eq + 1), text::kBlanks), directive.level)) {
      return std::nullopt;
    }
    filter.directives_.push_back(std::move(directive));
  }
  // Directives naming modules only turn everything else off, as the usual
  // directive syntax does.
  if (!has_default && !filter.directives_.empty()) filter.default_level_ = std::nullopt;
  return filter;
}

Filter Filter::at(Level level) {
  Filter filter;
  filter.default_level_ = level;
  return filter;
}

bool Filter::enabled(Level level, std::string_view target) const {
  const Directive* best = nullptr;
  for (const Directive& d : directives_) {
    // The comparison is strict, so of two directives for the same target the earlier one wins.
    if (covers(d.target, target) && (best == nullptr || d.target.size() > best->target.size())) {
      best = &d;
    }
  }
  const std::optional<Level> limit = best != nullptr ? best->level : default_level_;
  // Levels are declared from Error up to Trace, so a limit of Info admits Error, Warn and Info. An
  // empty limit means off and admits nothing.
  return limit.has_value() && level <= *limit;
}

void install(Filter filter, std::vector<std::shared_ptr<Sink>> sinks) {
  auto next = std::make_shared<const Installed>(Installed{std::move(filter), std::move(sinks)});
  std::lock_guard lock(state_mutex());
  // The old state may be destroyed here with the mutex held, so a sink's destructor must not log.
  state() = std::move(next);
}

bool installed() { return current() != nullptr; }

void uninstall() {
  std::lock_guard lock(state_mutex());
  state().reset();
}

bool enabled(Level level, std::string_view target) {
  const auto s = current();
  return s && s->filter.enabled(level, target);
}

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields) {
  const auto s = current();
  if (!s || !s->filter.enabled(level, target)) return;
  // The record only views the caller's message and fields; a sink that keeps them after write
  // returns must copy them.
  const Record record{time::system_now(), level, target, message,
                      std::span<const Field>(fields.begin(), fields.size())};
  for (const auto& sink : s->sinks) sink->write(record);
}

}  // namespace kalvex::log
