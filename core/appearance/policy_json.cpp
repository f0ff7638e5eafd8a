/*
 * Reads appearance policies from JSON with errors that name the field, and writes them back in a
 * fixed member order. Raw text is parsed under a callback that watches for repeated field keys,
 * and the resulting value then takes the same path as one that arrives already parsed, through
 * policy_from_value(). A wrong type or value ends the reading at once, while a missing required
 * member is only noted and reported at the end of its object. Writing goes through emit_policy()
 * for the compact, indented and value forms alike.
 */
#include "core/appearance/policy_json.hpp"

#include <fmt/format.h>

#include <array>
#include <set>

#include "base/json_emitter.hpp"

namespace kalvex::appearance {

std::string display(const PolicyError& e) {
  return e.location.empty() ? e.detail : fmt::format("{} at {}", e.detail, e.location);
}

namespace {

// Supplies the word for the value that was met in "invalid type" messages. Signed and unsigned
// numbers are both "integer", because the difference lies only in how the JSON library stores
// them.
std::string_view type_name(const json::Value& v) {
  switch (v.type()) {
    case json::Value::value_t::null:
      return "null";
    case json::Value::value_t::boolean:
      return "boolean";
    case json::Value::value_t::string:
      return "string";
    case json::Value::value_t::number_integer:
    case json::Value::value_t::number_unsigned:
      return "integer";
    case json::Value::value_t::number_float:
      return "floating point";
    case json::Value::value_t::array:
      return "sequence";
    case json::Value::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// Reads the members of one JSON object, remembering the first required one
// that is missing so it can be reported after the type checks.
class ObjectReader {
 public:
  // Keeps a reference, so the JSON value must outlive the reader. It may be built over a value
  // that is not an object: the callers use it to word that error before they look up a member.
  ObjectReader(const json::Value& object, std::string location)
      : object_(object), location_(std::move(location)) {}

  PolicyError error(PolicyErrorKind kind, std::string detail) const {
    return PolicyError{kind, std::move(detail), location_};
  }

  // Null when absent; a present null stays a null value.
  const json::Value* find(std::string_view key) const {
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  // Returns null for a missing key and lets the caller go on, so that later members still get
  // their type checks. Only the first missing key is kept, which makes the order of the require()
  // calls the order of reporting.
  const json::Value* require(std::string_view key) {
    const json::Value* v = find(key);
    if (v == nullptr && !missing_) missing_ = std::string(key);
    return v;
  }

  PolicyError invalid_type(const json::Value& v, std::string_view expected) const {
    return error(PolicyErrorKind::InvalidType,
                 fmt::format("invalid type: {}, expected {}", type_name(v), expected));
  }

  // Has to come after the last require(), since it reports only what has been noted by then.
  PolicyResult<void> finish() const {
    if (missing_)
      return std::unexpected(
          error(PolicyErrorKind::MissingField, fmt::format("missing field `{}`", *missing_)));
    return {};
  }

 private:
  const json::Value& object_;
  std::string location_;
  std::optional<std::string> missing_;
};

// With `nullable`, an absent member and a null one give the same empty result; without it, null is
// a type error.
PolicyResult<std::optional<std::string>> read_text(const ObjectReader& r, std::string_view key,
                                                   bool nullable) {
  const json::Value* v = r.find(key);
  if (v == nullptr || (nullable && v->is_null())) return std::optional<std::string>{};
  if (!v->is_string()) return std::unexpected(r.invalid_type(*v, "a string"));
  return std::optional<std::string>{v->get<std::string>()};
}

// Null is not accepted here: it gives "invalid type: null, expected a boolean", while an absent
// member gives an empty optional that the caller can replace with a default.
PolicyResult<std::optional<bool>> read_bool(const ObjectReader& r, std::string_view key) {
  const json::Value* v = r.find(key);
  if (v == nullptr) return std::optional<bool>{};
  if (!v->is_boolean()) return std::unexpected(r.invalid_type(*v, "a boolean"));
  return std::optional<bool>{v->get<bool>()};
}

PolicyResult<std::optional<std::uint8_t>> read_u8(const ObjectReader& r, std::string_view key,
                                                  bool nullable) {
  const json::Value* v = r.find(key);
  if (v == nullptr || (nullable && v->is_null())) return std::optional<std::uint8_t>{};
  constexpr std::string_view expected = "an integer from 0 to 255";
  // The JSON parser stores non-negative integers as unsigned and negative ones as signed, and
  // is_number_integer() is true for both, so this test must come first. 300 fails here as out of
  // range, -5 fails in the next branch, and 40.0 is a floating point number and ends as a type
  // error.
  if (v->is_number_unsigned()) {
    const auto n = v->get<std::uint64_t>();
    if (n <= 255) return std::optional<std::uint8_t>{static_cast<std::uint8_t>(n)};
    return std::unexpected(
        r.error(PolicyErrorKind::InvalidValue,
                fmt::format("invalid value: integer `{}`, expected {}", n, expected)));
  }
  if (v->is_number_integer()) {
    return std::unexpected(r.error(
        PolicyErrorKind::InvalidValue,
        fmt::format("invalid value: integer `{}`, expected {}", v->get<std::int64_t>(), expected)));
  }
  return std::unexpected(r.invalid_type(*v, expected));
}

// A unit enumeration: a string naming the variant, or a map with that name as
// its single key and null as its value.
template <class Enum, std::size_t N>
PolicyResult<Enum> read_variant(const ObjectReader& r, const json::Value& v,
                                const std::array<std::pair<std::string_view, Enum>, N>& variants) {
  std::string name;
  if (v.is_string()) {
    name = v.get<std::string>();
  } else if (v.is_object()) {
    if (v.size() != 1) {
      return std::unexpected(r.error(PolicyErrorKind::InvalidValue,
                                     "invalid value: map, expected a map with a single key"));
    }
    name = v.begin().key();
    // The shape is checked before the name: {"image-top": null} means the same as "image-top", but
    // {"image-top": 1} is a type error, as it would be under a key that names no variant.
    if (!v.begin().value().is_null()) {
      return std::unexpected(r.invalid_type(v.begin().value(), "unit variant (null)"));
    }
  } else {
    return std::unexpected(r.invalid_type(v, "a string or a map"));
  }
  for (const auto& [variant, value] : variants) {
    if (variant == name) return value;
  }
  // Lists the names in table order, so an unknown source ends with "expected one of `from-cert`,
  // `custom`".
  std::string accepted;
  for (const auto& [variant, value] : variants) {
    accepted += fmt::format("{}`{}`", accepted.empty() ? "" : ", ", variant);
  }
  return std::unexpected(
      r.error(PolicyErrorKind::UnknownVariant,
              fmt::format("unknown variant `{}`, expected one of {}", name, accepted)));
}

// These names must stay equal to those that layout_name() and source_name() return, or a policy
// written by emit_policy() could not be read back.
constexpr std::array<std::pair<std::string_view, Layout>, 4> kLayouts = {{
    {"image-left", Layout::ImageLeft},
    {"image-right", Layout::ImageRight},
    {"image-top", Layout::ImageTop},
    {"image-bottom", Layout::ImageBottom},
}};
constexpr std::array<std::pair<std::string_view, TextSource>, 2> kSources = {{
    {"from-cert", TextSource::FromCert},
    {"custom", TextSource::Custom},
}};

// Evaluates a PolicyResult, returns its error from the enclosing function, or else declares
// `target` with the value moved out. It expands to several statements that declare two variables,
// so it needs braces around it under an `if`, and a name not yet used in that scope.
#define KALVEX_TRY(target, expr)                                     \
  auto target##_read = (expr);                                       \
  if (!target##_read) return std::unexpected(target##_read.error()); \
  auto target = std::move(*target##_read)

PolicyResult<TextLine> read_line(const json::Value& v, std::string location) {
  ObjectReader r(v, std::move(location));
  // Without this check a number or string would look like an object with no members and be
  // reported as a missing field.
  if (!v.is_object()) return std::unexpected(r.invalid_type(v, "struct TextLine"));
  TextLine line;
  if (const json::Value* key = r.require("key")) {
    if (!key->is_string()) return std::unexpected(r.invalid_type(*key, "a string"));
    line.key = key->get<std::string>();
  }
  if (const json::Value* source = r.require("source")) {
    KALVEX_TRY(value, read_variant(r, *source, kSources));
    line.source = value;
  }
  KALVEX_TRY(custom, read_text(r, "custom_value", true));
  line.custom_value = std::move(custom);
  if (r.require("enabled")) {
    KALVEX_TRY(enabled, read_bool(r, "enabled"));
    // The optional holds a value here, because require() found the key and read_bool() turns a
    // present null into an error.
    line.enabled = *enabled;
  }
  // Comes last so that a wrong type in any field of the line is reported ahead of a missing one:
  // {"enabled": 1} gives the type error for `enabled`, not the missing `key`.
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  return line;
}

}  // namespace

// An empty object gives "missing field `text_lines`", the first required member in reading order.
// {"title": 5} gives the type error instead, since that returns before finish() is reached.
PolicyResult<AppearancePolicy> policy_from_value(const json::Value& v) {
  ObjectReader r(v, "");
  if (!v.is_object()) return std::unexpected(r.invalid_type(v, "struct AppearancePolicy"));
  AppearancePolicy p;
  KALVEX_TRY(title, read_text(r, "title", true));
  p.title = std::move(title);
  KALVEX_TRY(heading, read_text(r, "heading", true));
  p.heading = std::move(heading);
  if (const json::Value* lines = r.require("text_lines")) {
    if (!lines->is_array()) return std::unexpected(r.invalid_type(*lines, "a sequence"));
    for (std::size_t i = 0; i < lines->size(); ++i) {
      // An error inside a line, a missing field included, returns at once and so comes before
      // missing members of the policy: {"text_lines": [{}]} gives "missing field `key` at
      // text_lines[0]", although `layout` is missing too.
      KALVEX_TRY(line, read_line((*lines)[i], fmt::format("text_lines[{}]", i)));
      p.text_lines.push_back(std::move(line));
    }
  }
  if (const json::Value* layout = r.require("layout")) {
    KALVEX_TRY(value, read_variant(r, *layout, kLayouts));
    p.layout = value;
  }
  KALVEX_TRY(image_ref, read_text(r, "image_ref", true));
  p.image_ref = std::move(image_ref);
  if (r.require("image_ratio")) {
    KALVEX_TRY(ratio, read_u8(r, "image_ratio", false));
    p.image_ratio = *ratio;
  }
  if (r.require("border")) {
    KALVEX_TRY(border, read_bool(r, "border"));
    p.border = *border;
  }
  KALVEX_TRY(show_emblem, read_bool(r, "show_emblem"));
  // Not a required member: when absent it counts as true, but a null is still a type error.
  p.show_emblem = show_emblem.value_or(true);
  KALVEX_TRY(font_pt, read_u8(r, "font_pt", true));
  p.font_pt = font_pt;
  KALVEX_TRY(show_legal_note, read_bool(r, "show_legal_note"));
  p.show_legal_note = show_legal_note.value_or(true);
  if (auto done = r.finish(); !done) return std::unexpected(done.error());
  return p;
}

#undef KALVEX_TRY

namespace {

// Tracks, while the parser runs, which objects are the policy and its lines
// and reports the first field key that one of them holds twice.
class DuplicateFieldFinder {
 public:
  // Keeps one frame per open object or array, pushed at its start and popped at its end, so the
  // last frame is the container being parsed. Returning true tells the parser to keep the value,
  // which leaves the parsed result as it would be without the callback.
  bool on_event(json::Value::parse_event_t event, const json::Value& parsed) {
    using Event = json::Value::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start: {
        Frame frame;
        frame.is_object = event == Event::object_start;
        frame.role = role_of_new(event);
        frames_.push_back(std::move(frame));
        break;
      }
      case Event::object_end:
      case Event::array_end:
        frames_.pop_back();
        break;
      case Event::key:
        on_key(parsed.get<std::string>());
        break;
      default:
        break;
    }
    return true;
  }

  const std::optional<PolicyError>& found() const { return found_; }

 private:
  enum class Role { Policy, LineArray, Line, Other };
  struct Frame {
    bool is_object = false;
    Role role = Role::Other;
    std::set<std::string> keys;
    std::string last_key;
    std::size_t elements = 0;
  };

  // Called before the new frame is pushed, so the last frame is the parent and an empty stack
  // means the top-level value. Only an array directly under the policy's "text_lines" becomes a
  // LineArray, and only objects directly in it become a Line. Everything else is Other, where
  // repeated keys are not reported.
  Role role_of_new(json::Value::parse_event_t event) {
    const bool object = event == json::Value::parse_event_t::object_start;
    if (frames_.empty()) return object ? Role::Policy : Role::Other;
    Frame& parent = frames_.back();
    if (!parent.is_object) ++parent.elements;
    if (object && parent.role == Role::LineArray) return Role::Line;
    if (!object && parent.role == Role::Policy && parent.last_key == "text_lines") {
      return Role::LineArray;
    }
    return Role::Other;
  }

  void on_key(const std::string& key) {
    Frame& frame = frames_.back();
    frame.last_key = key;
    if (found_ || (frame.role != Role::Policy && frame.role != Role::Line)) return;
    const bool is_field =
        frame.role == Role::Policy
            ? std::find(kPolicyKeys.begin(), kPolicyKeys.end(), key) != kPolicyKeys.end()
            : std::find(kTextLineKeys.begin(), kTextLineKeys.end(), key) != kTextLineKeys.end();
    // The set holds only field keys, so a repeated unknown key passes. In {"border": true,
    // "border": false} the second insert fails and gives "duplicate field `border`" with an empty
    // location.
    if (is_field && !frame.keys.insert(key).second) {
      std::string location;
      if (frame.role == Role::Line) {
        location = fmt::format("text_lines[{}]", frames_[frames_.size() - 2].elements - 1);
      }
      found_ = PolicyError{PolicyErrorKind::DuplicateField,
                           fmt::format("duplicate field `{}`", key), location};
    }
  }

  std::vector<Frame> frames_;
  std::optional<PolicyError> found_;
};

}  // namespace

PolicyResult<AppearancePolicy> policy_from_text(std::string_view text) {
  // The search has to run during parsing, because the finished value holds one entry per key and
  // no longer shows that a key came twice.
  DuplicateFieldFinder finder;
  json::Value value;
  try {
    value =
        json::Value::parse(text.begin(), text.end(),
                           [&finder](int, json::Value::parse_event_t event, json::Value& parsed) {
                             return finder.on_event(event, parsed);
                           });
  } catch (const json::Value::exception& e) {
    return std::unexpected(PolicyError{PolicyErrorKind::Syntax, e.what(), ""});
  }
  // Looked at only after the whole text has parsed, so a syntax error further on comes before a
  // duplicate, and a duplicate comes before the type and missing-field errors of
  // policy_from_value().
  if (finder.found()) return std::unexpected(*finder.found());
  return policy_from_value(value);
}

namespace {

void emit_optional_text(json::Emitter& out, std::string_view key,
                        const std::optional<std::string>& value) {
  // An empty optional is left out rather than written as null; read_text() reads both back as
  // empty.
  if (!value) return;
  out.key(key);
  out.string(*value);
}

}  // namespace

// The emitter writes members as they are given, so the order of these calls is the order in the
// text and should follow kPolicyKeys and kTextLineKeys. Each key must be followed by exactly one
// value.
void emit_policy(json::Emitter& out, const AppearancePolicy& p) {
  out.begin_object();
  emit_optional_text(out, "title", p.title);
  emit_optional_text(out, "heading", p.heading);
  out.key("text_lines");
  out.begin_array();
  for (const TextLine& line : p.text_lines) {
    out.begin_object();
    out.key("key");
    out.string(line.key);
    out.key("source");
    out.string(source_name(line.source));
    emit_optional_text(out, "custom_value", line.custom_value);
    out.key("enabled");
    out.raw(line.enabled ? "true" : "false");
    out.end_object();
  }
  out.end_array();
  out.key("layout");
  out.string(layout_name(p.layout));
  emit_optional_text(out, "image_ref", p.image_ref);
  out.key("image_ratio");
  // std::to_string() takes the 8-bit value as an integer, so 40 is written as the digits 40 and
  // not as a character.
  out.raw(std::to_string(p.image_ratio));
  out.key("border");
  out.raw(p.border ? "true" : "false");
  out.key("show_emblem");
  out.raw(p.show_emblem ? "true" : "false");
  if (p.font_pt) {
    out.key("font_pt");
    out.raw(std::to_string(*p.font_pt));
  }
  out.key("show_legal_note");
  out.raw(p.show_legal_note ? "true" : "false");
  out.end_object();
}

std::string policy_to_compact(const AppearancePolicy& policy) {
  json::Emitter out(json::Emitter::Style::Compact);
  emit_policy(out, policy);
  return out.take();
}

std::string policy_to_indented(const AppearancePolicy& policy, int level) {
  json::Emitter out(json::Emitter::Style::Indented, level);
  emit_policy(out, policy);
  return out.take();
}

// Goes through the text so that the value cannot differ from it in names or members. Parsing also
// stores the numbers as unsigned, the kind that read_u8() accepts.
json::Value policy_to_value(const AppearancePolicy& policy) {
  return json::Value::parse(policy_to_compact(policy));
}

}  // namespace kalvex::appearance
