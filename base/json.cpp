/*
 * Parses JSON text while recording repeated object keys and limiting depth, and reads typed
 * members out of parsed objects. During a parse, a callback keeps a stack of open containers in
 * step with the parser, and a counting iterator tells it how far the text has been read; together
 * they give each duplicate its path, line and column. The getters report failures as Error values:
 * the optional ones treat an absent or null member as empty, and the required ones turn that into
 * MissingKey.
 */
#include "base/json.hpp"

#include <iterator>
#include <set>
#include <tuple>

namespace kalvex::json {
namespace {

// Thrown from the parser's callback to stop at the first too-deep container.
struct TooDeep {};

// Walks the text for the parser and notes how far it has read, so that the
// parser's callback knows where in the text it stands.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  // `read_up_to` points to a variable of the caller's that every copy of the iterator updates, so
  // it must outlive them all.
  CountingIterator(const char* at, const char** read_up_to) : at_(at), read_up_to_(read_up_to) {}

  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    *read_up_to_ = ++at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  // Only the position counts, which lets the parser compare against the end iterator.
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char** read_up_to_ = nullptr;
};

// Line and column of offsets asked for in increasing order, counting each
// part of the text once.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}

  std::pair<std::size_t, std::size_t> position(std::size_t offset) {
    for (; counted_ < offset && counted_ < text_.size(); ++counted_) {
      if (text_[counted_] == '\n') {
        ++line_;
        line_start_ = counted_ + 1;
      }
    }
    return {line_, offset - line_start_};
  }

 private:
  std::string_view text_;
  std::size_t counted_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

// One entry of the stack that mirrors the parser's nesting. `step` is stored when the container
// opens, because the parent's last_key and elements move on afterwards.
struct OpenContainer {
  bool is_object = false;
  PathStep step;               // how the parent reaches this container
  std::set<std::string> keys;  // objects: keys met so far
  std::string last_key;
  std::size_t elements = 0;  // arrays: elements met so far
};

Error wrong_type(std::string_view key, std::string_view expected) {
  return Error{ErrorKind::WrongType, std::string(key), std::string(expected)};
}

// The pointer refers into `object`, so it is valid only while that value lives and is not changed.
const Value* find_member(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Finds a member that must be present and not null.
Result<const Value*> require(const Value& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(Error{ErrorKind::NotObject, {}, {}});
  const Value* member = find_member(object, key);
  if (member == nullptr || member->is_null()) {
    return std::unexpected(Error{ErrorKind::MissingKey, std::string(key), {}});
  }
  return member;
}

// Shared body of the optional getters. Absent and null both give an empty optional, so `check` and
// `get` only see a real value.
template <class T, class Check, class Get>
Result<std::optional<T>> optional_member(const Value& object, std::string_view key,
                                         std::string_view type, Check check, Get get) {
  if (!object.is_object()) return std::unexpected(Error{ErrorKind::NotObject, {}, {}});
  const Value* member = find_member(object, key);
  if (member == nullptr || member->is_null()) return std::optional<T>{};
  // The check must come before `get`, because the library's conversions throw on a type mismatch.
  if (!check(*member)) return std::unexpected(wrong_type(key, type));
  return std::optional<T>{get(*member)};
}

// Makes an optional result mandatory: errors pass through unchanged, and an empty optional becomes
// MissingKey, so a null member is reported as missing too.
template <class T>
Result<T> required(Result<std::optional<T>> member, std::string_view key) {
  if (!member) return std::unexpected(member.error());
  if (!*member) return std::unexpected(Error{ErrorKind::MissingKey, std::string(key), {}});
  return std::move(**member);
}

}  // namespace

std::string display(const Error& e) {
  switch (e.kind) {
    case ErrorKind::Syntax:
      return "invalid JSON: " + e.detail;
    case ErrorKind::DuplicateKey:
      return "duplicate key: " + e.key;
    case ErrorKind::MissingKey:
      return "missing key: " + e.key;
    case ErrorKind::WrongType:
      return "key " + e.key + ": expected " + e.detail;
    case ErrorKind::NotObject:
      return "expected a JSON object";
  }
  return "invalid JSON";
}

Result<Parsed> parse(std::string_view text) {
  Parsed parsed;
  std::vector<OpenContainer> open;
  const char* read_up_to = text.data();
  LineCounter lines(text);
  // Must run exactly once for each child, since it uses up an array index. In [5, {}] the number
  // takes index 0 and the object gets step 1.
  const auto step_into = [&open]() -> PathStep {
    OpenContainer& parent = open.back();
    if (parent.is_object) return parent.last_key;
    return parent.elements++;
  };
  const auto track = [&](int depth, Value::parse_event_t event, Value& value) {
    switch (event) {
      case Value::parse_event_t::array_start:
      case Value::parse_event_t::object_start: {
        // The outermost container starts at depth 0, so exactly kMaxDepth levels are accepted. The
        // exception leaves the parser at once, before anything deeper is read.
        if (depth >= kMaxDepth) throw TooDeep{};
        OpenContainer container;
        container.is_object = event == Value::parse_event_t::object_start;
        // The step comes from the parent, so it is taken before the new container is pushed and
        // becomes the top of the stack.
        if (!open.empty()) container.step = step_into();
        open.push_back(std::move(container));
        break;
      }
      case Value::parse_event_t::array_end:
      case Value::parse_event_t::object_end:
        open.pop_back();
        break;
      case Value::parse_event_t::key: {
        OpenContainer& object = open.back();
        object.last_key = value.get_ref<const std::string&>();
        // insert reports false for a key already met in this object; the same key in another
        // object is no duplicate.
        if (!object.keys.insert(object.last_key).second) {
          DuplicateKey duplicate{depth, object.last_key, {}, 0, 0};
          // Starts at 1 because the root has no step. In {"a": [0, {"b": 1, "b": 2}]} the second
          // "b" gets the path "a", 1.
          for (std::size_t i = 1; i < open.size(); ++i)
            duplicate.object_path.push_back(open[i].step);
          std::tie(duplicate.line, duplicate.column) =
              lines.position(static_cast<std::size_t>(read_up_to - text.data()));
          parsed.duplicates.push_back(std::move(duplicate));
        }
        break;
      }
      case Value::parse_event_t::value:
        // Scalars move an array's index on here, as containers do when they start. A scalar as the
        // whole document has no parent, hence the test.
        if (!open.empty()) (void)step_into();
        break;
    }
    // Returning false would make the parser drop the value.
    return true;
  };
  try {
    // The parser is given counting iterators instead of the text itself, as that is what keeps
    // read_up_to current for the callback.
    parsed.value = Value::parse(CountingIterator(text.data(), &read_up_to),
                                CountingIterator(text.data() + text.size(), &read_up_to), track);
  } catch (const Value::exception& e) {
    return std::unexpected(Error{ErrorKind::Syntax, {}, e.what()});
  } catch (const TooDeep&) {
    return std::unexpected(Error{
        ErrorKind::Syntax, {}, "nested deeper than " + std::to_string(kMaxDepth) + " levels"});
  }
  return parsed;
}

Result<Value> parse_strict(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->duplicates.empty()) {
    // Duplicates are recorded in reading order, so the error names the first one in the text.
    return std::unexpected(Error{ErrorKind::DuplicateKey, parsed->duplicates.front().key, {}});
  }
  return std::move(parsed->value);
}

Result<std::optional<std::string>> get_optional_string(const Value& object, std::string_view key) {
  return optional_member<std::string>(
      object, key, "text", [](const Value& v) { return v.is_string(); },
      [](const Value& v) { return v.get<std::string>(); });
}

Result<std::string> get_string(const Value& object, std::string_view key) {
  return required(get_optional_string(object, key), key);
}

Result<std::optional<bool>> get_optional_bool(const Value& object, std::string_view key) {
  return optional_member<bool>(
      object, key, "boolean", [](const Value& v) { return v.is_boolean(); },
      [](const Value& v) { return v.get<bool>(); });
}

Result<bool> get_bool(const Value& object, std::string_view key) {
  return required(get_optional_bool(object, key), key);
}

Result<std::optional<std::int64_t>> get_optional_int(const Value& object, std::string_view key) {
  return optional_member<std::int64_t>(
      object, key, "integer",
      [](const Value& v) {
        // The library stores large positive integers as unsigned. 9223372036854775807 passes,
        // while one more would not fit in the signed result and is reported as a wrong type; so is
        // 1.0, which is a floating-point number.
        return v.is_number_integer() &&
               (v.is_number_unsigned() ? v.get<std::uint64_t>() <= INT64_MAX : true);
      },
      [](const Value& v) { return v.get<std::int64_t>(); });
}

Result<std::int64_t> get_int(const Value& object, std::string_view key) {
  return required(get_optional_int(object, key), key);
}

Result<const Value*> get_object(const Value& object, std::string_view key) {
  auto member = require(object, key);
  // Only a member that was found is tested; an error from require is returned as it is. On success
  // the pointer is never null and refers into `object`.
  if (member && !(*member)->is_object()) return std::unexpected(wrong_type(key, "object"));
  return member;
}

Result<const Value*> get_array(const Value& object, std::string_view key) {
  auto member = require(object, key);
  if (member && !(*member)->is_array()) return std::unexpected(wrong_type(key, "array"));
  return member;
}

}  // namespace kalvex::json
