#pragma once

// The PDF object model as the reader hands it out. This header is also read
// by the C++17 bridge to the PDF library, so it keeps to C++17.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kalvex::pdf {

struct Value;
struct DictEntry;

struct Null {};

struct Name {
  std::string bytes;  // without the slash, #xx escapes decoded
};

enum class StringForm { Literal, Hex };

struct String {
  std::string bytes;
  StringForm form = StringForm::Literal;
};

struct Ref {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
};

// Where the cross-reference section puts an object in use.
enum class XrefKind { Uncompressed, Compressed };

struct XrefEntry {
  Ref ref;
  XrefKind kind = XrefKind::Uncompressed;
  std::uint64_t offset = 0;         // Uncompressed: the file offset of "N G obj"
  std::uint32_t stream_number = 0;  // Compressed: the object stream holding it
  std::uint32_t stream_index = 0;   // Compressed: its place in that stream
};

inline bool operator==(const XrefEntry& a, const XrefEntry& b) {
  return a.ref.number == b.ref.number && a.ref.generation == b.ref.generation && a.kind == b.kind &&
         a.offset == b.offset && a.stream_number == b.stream_number &&
         a.stream_index == b.stream_index;
}

using Array = std::vector<Value>;

// Keeps insertion order. Setting an existing key replaces its value in place,
// a new key goes to the end, and removing a key moves the last entry into its
// place, so rewritten dictionaries keep the order they were read in.
class Dict {
 public:
  const Value* find(std::string_view key) const;
  void set(std::string key, Value value);
  bool remove(std::string_view key);
  const std::vector<DictEntry>& entries() const { return entries_; }

 private:
  std::vector<DictEntry> entries_;
};

// A stream is handed out by its dictionary; the engine never reads data.
struct Stream {
  Dict dict;
};

struct Value {
  std::variant<Null, bool, std::int64_t, float, Name, String, Array, Dict, Stream, Ref> v;

  template <class T>
  const T* get() const {
    return std::get_if<T>(&v);
  }
  // A dictionary, or the dictionary of a stream.
  const Dict* dict() const;
  // An integer or a real, as a double.
  bool number(double& out) const;
};

struct DictEntry {
  std::string key;
  Value value;
};

}  // namespace kalvex::pdf
