/*
 * Parses one cross-reference section of a PDF into an XrefSection, and finds the offset where the
 * newest one starts. read_xref_section looks for the word "xref" at the offset: with it the
 * section is read as a classic table through TableCursor, without it as a cross-reference stream
 * whose rows are cut up by the /W widths and numbered by /Index. Both paths fill the same fields,
 * and a departure from the accepted form gives no section rather than a partial one. The document
 * reader `whole` parses trailers and stream objects and supplies the stream data.
 */
#include "core/verify/pdf/xref_section.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "core/verify/pdf/revision_changes.hpp"

namespace kalvex::verify::pdf {
namespace {

namespace doc = kalvex::pdf;

// The six white-space bytes of PDF syntax; NUL is one of them, vertical tab (0x0B) is not.
bool is_space(std::uint8_t c) {
  return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// Reads the plain text of a classic table.
class TableCursor {
 public:
  // `pos` must not exceed the size of `bytes`, because keyword subtracts it unsigned; the cursor's
  // own steps keep to that bound.
  TableCursor(ByteView bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}

  std::size_t pos() const { return pos_; }
  void skip_space() {
    while (pos_ < bytes_.size() && is_space(bytes_[pos_])) ++pos_;
  }
  // Moves past the word only on a match, so a failed try leaves the cursor where it was and the
  // caller can read something else there.
  bool keyword(std::string_view word) {
    if (bytes_.size() - pos_ < word.size() || as_text(bytes_.subspan(pos_, word.size())) != word) {
      return false;
    }
    pos_ += word.size();
    return true;
  }
  // Exactly `digits` digits when given, else one or more.
  std::optional<std::uint64_t> number(std::size_t digits = 0) {
    std::size_t end = pos_;
    // Twenty digits are enough for the largest 64-bit value; a 20-digit number above it is refused
    // by from_chars below.
    while (end < bytes_.size() && end - pos_ < 20 && bytes_[end] >= '0' && bytes_[end] <= '9') {
      ++end;
    }
    // The scan does not stop at `digits`, so an 11-digit run fails number(10) instead of being
    // split after ten.
    if (end == pos_ || (digits && end - pos_ != digits)) return std::nullopt;
    std::uint64_t value = 0;
    const char* begin = reinterpret_cast<const char*>(bytes_.data()) + pos_;
    if (std::from_chars(begin, begin + (end - pos_), value).ec != std::errc{}) return std::nullopt;
    pos_ = end;
    return value;
  }
  std::optional<std::uint8_t> byte() {
    if (pos_ >= bytes_.size()) return std::nullopt;
    return bytes_[pos_++];
  }

 private:
  ByteView bytes_;
  std::size_t pos_;
};

// A value of another type gives none, just as a missing key does.
std::optional<std::int64_t> integer_at(const doc::Dict& dict, std::string_view key) {
  const doc::Value* value = dict.find(key);
  const std::int64_t* number = value ? value->get<std::int64_t>() : nullptr;
  if (!number) return std::nullopt;
  return *number;
}

// Fills the section's /Prev; false when it is there but not an offset.
bool read_prev(XrefSection& section) {
  // Without /Prev the field stays empty, which marks the oldest section and ends the chain.
  if (!section.trailer.find("Prev")) return true;
  const auto prev = integer_at(section.trailer, "Prev");
  if (!prev || *prev < 0) return false;
  section.prev = static_cast<std::uint64_t>(*prev);
  return true;
}

// One 20-byte entry line of a classic table.
bool read_table_entry(TableCursor& cursor, std::uint64_t number, XrefSection& section) {
  // In "0000000015 00000 n" plus two end bytes, the parts take 10 + 1 + 5 + 1 + 1 + 2 = 20 bytes.
  // The end may be any two of space, CR and LF.
  const auto offset = cursor.number(10);
  if (!offset || cursor.byte() != ' ') return false;
  const auto generation = cursor.number(5);
  if (!generation || cursor.byte() != ' ') return false;
  const auto kind = cursor.byte();
  for (int k = 0; k < 2; ++k) {
    const auto end = cursor.byte();
    if (!end || (*end != ' ' && *end != '\r' && *end != '\n')) return false;
  }
  // Object 0's free entry is accepted but not stored, so `entries` holds objects in use only.
  if (kind == 'f') return number == 0;
  if (kind != 'n' || *generation != 0 || *offset == 0 || number > UINT32_MAX) return false;
  doc::XrefEntry entry;
  entry.ref = doc::Ref{static_cast<std::uint32_t>(number), 0};
  entry.offset = *offset;
  section.entries.push_back(entry);
  return true;
}

std::optional<XrefSection> read_table(ByteView prefix, std::uint64_t offset,
                                      const doc::Document& whole) {
  XrefSection section;
  section.offset = offset;
  // Starts after the four letters of "xref", which read_xref_section has already matched at
  // `offset`.
  TableCursor cursor(prefix, offset + 4);
  cursor.skip_space();
  while (!cursor.keyword("trailer")) {
    const auto first = cursor.number();
    if (!first || cursor.byte() != ' ') return std::nullopt;
    const auto count = cursor.number();
    // An entry takes 20 bytes, so with 100 bytes left a count above 5 is refused before the loop
    // starts.
    if (!count || *count > (prefix.size() - cursor.pos()) / 20) return std::nullopt;
    cursor.skip_space();
    for (std::uint64_t k = 0; k < *count; ++k) {
      if (!read_table_entry(cursor, *first + k, section)) return std::nullopt;
    }
    cursor.skip_space();
  }
  // The cursor now stands just after "trailer"; the document reader parses the dictionary from
  // there and also tells where it ends.
  auto trailer = whole.value_at(cursor.pos(), prefix.size());
  if (!trailer || !trailer->value.get<doc::Dict>()) return std::nullopt;
  section.trailer = *trailer->value.get<doc::Dict>();
  section.end = trailer->end;
  if (section.trailer.find("XRefStm") || !read_prev(section)) return std::nullopt;
  return section;
}

// The unsigned big-endian field of `width` bytes at `at`.
std::uint64_t field(ByteView row, std::size_t at, std::size_t width) {
  // Bytes 01 2C with width 2 give 1 * 256 + 44 = 300. Width 0 gives 0, and widths_of keeps the
  // width to 8 bytes, so no bits are shifted out.
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < width; ++k) value = (value << 8) | row[at + k];
  return value;
}

// A stream row's entry: type 1 (in use) unless the type field says 0 or 2.
bool read_stream_entry(ByteView row, const std::array<std::size_t, 3>& widths, std::uint64_t number,
                       XrefSection& section) {
  // With widths 1, 2, 1 the row 01 01 2C 00 reads as type 1, offset 300, generation 0.
  const std::uint64_t type = widths[0] ? field(row, 0, widths[0]) : 1;
  const std::uint64_t second = field(row, widths[0], widths[1]);
  const std::uint64_t third = field(row, widths[0] + widths[1], widths[2]);
  if (type == 0) return number == 0;
  if (number > UINT32_MAX) return false;
  doc::XrefEntry entry;
  entry.ref = doc::Ref{static_cast<std::uint32_t>(number), 0};
  if (type == 1) {
    // For type 1 the third field is the generation, which must be 0 because the entry's ref is
    // built with generation 0.
    if (third != 0 || second == 0) return false;
    entry.offset = second;
  } else if (type == 2) {
    // For type 2 the fields are the number of the containing object stream and the index within
    // it; both are checked before the casts below would cut them to 32 bits.
    if (second > UINT32_MAX || third > UINT32_MAX) return false;
    entry.kind = doc::XrefKind::Compressed;
    entry.stream_number = static_cast<std::uint32_t>(second);
    entry.stream_index = static_cast<std::uint32_t>(third);
  } else {
    return false;
  }
  section.entries.push_back(entry);
  return true;
}

// The /Index pairs of a stream, [0 /Size] when it has none.
std::optional<std::vector<std::pair<std::uint64_t, std::uint64_t>>> index_of(
    const doc::Dict& dict) {
  // /Size is required even when /Index is present and decides the ranges.
  const auto size = integer_at(dict, "Size");
  if (!size || *size < 0) return std::nullopt;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
  const doc::Value* index = dict.find("Index");
  if (!index) {
    pairs.emplace_back(0, static_cast<std::uint64_t>(*size));
    return pairs;
  }
  const doc::Array* items = index->get<doc::Array>();
  if (!items || items->size() % 2 != 0) return std::nullopt;
  // [0 3 10 2] gives the pairs (0, 3) and (10, 2), that is objects 0 to 2 and then 10 and 11.
  for (std::size_t k = 0; k < items->size(); k += 2) {
    const std::int64_t* first = (*items)[k].get<std::int64_t>();
    const std::int64_t* count = (*items)[k + 1].get<std::int64_t>();
    if (!first || !count || *first < 0 || *count < 0) return std::nullopt;
    pairs.emplace_back(static_cast<std::uint64_t>(*first), static_cast<std::uint64_t>(*count));
  }
  return pairs;
}

std::optional<std::array<std::size_t, 3>> widths_of(const doc::Dict& dict) {
  const doc::Value* value = dict.find("W");
  const doc::Array* items = value ? value->get<doc::Array>() : nullptr;
  if (!items || items->size() != 3) return std::nullopt;
  std::array<std::size_t, 3> widths{};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::int64_t* width = (*items)[k].get<std::int64_t>();
    // field packs its bytes into 64 bits, hence at most 8 per column.
    if (!width || *width < 0 || *width > 8) return std::nullopt;
    widths[k] = static_cast<std::size_t>(*width);
  }
  // Without a second column every type 1 row would have offset 0, which read_stream_entry refuses.
  if (widths[1] == 0) return std::nullopt;
  return widths;
}

bool is_xref_stream(const doc::Value& value) {
  const doc::Stream* stream = value.get<doc::Stream>();
  const doc::Value* type = stream ? stream->dict.find("Type") : nullptr;
  const doc::Name* name = type ? type->get<doc::Name>() : nullptr;
  return name && name->bytes == "XRef";
}

// Whether the whole file's cross-reference places `ref` at `offset`.
bool whole_places(const doc::Document& whole, doc::Ref ref, std::uint64_t offset) {
  // stream_data looks the object up by reference, not by offset. If the reference led elsewhere,
  // the rows would come from another object than the one parsed at `offset`.
  return std::ranges::any_of(entries_of(whole.xref(), ref.number), [&](const doc::XrefEntry& e) {
    return e.ref.generation == ref.generation && e.kind == doc::XrefKind::Uncompressed &&
           e.offset == offset;
  });
}

std::optional<XrefSection> read_stream(ByteView prefix, std::uint64_t offset,
                                       const doc::Document& whole) {
  auto object = whole.object_at(offset, prefix.size());
  if (!object || !is_xref_stream(object->value) || !whole_places(whole, object->ref, offset)) {
    return std::nullopt;
  }
  XrefSection section;
  section.offset = offset;
  section.trailer = object->value.get<doc::Stream>()->dict;
  const auto widths = widths_of(section.trailer);
  const auto index = index_of(section.trailer);
  if (!widths || !index || !read_prev(section)) return std::nullopt;
  section.end = object->end;
  const std::size_t row_size = (*widths)[0] + (*widths)[1] + (*widths)[2];
  std::uint64_t rows = 0;
  for (const auto& [first, count] : *index) rows += count;
  if (rows > prefix.size()) return std::nullopt;  // more entries than bytes: not a real section
  // The limit is one byte above the expected size, so data that is too long cannot pass for a full
  // match: 5 rows of 4 bytes ask for up to 21 bytes and accept exactly 20.
  auto data = whole.stream_data(object->ref, rows * row_size + 1);
  if (!data || data->size() != rows * row_size) return std::nullopt;
  std::size_t at = 0;
  for (const auto& [first, count] : *index) {
    // `at` runs on across the pairs, since the rows of all ranges lie back to back while the
    // object numbers jump.
    for (std::uint64_t k = 0; k < count; ++k, at += row_size) {
      const ByteView row = ByteView(*data).subspan(at, row_size);
      if (!read_stream_entry(row, *widths, first + k, section)) return std::nullopt;
    }
  }
  return section;
}

// Sorts a copy, so the section keeps its listed order. Two entries for one number would leave
// XrefChain with two for the same section and no rule for choosing.
bool numbers_unique(std::vector<doc::XrefEntry> entries) {
  std::ranges::sort(entries, {}, [](const doc::XrefEntry& e) { return e.ref.number; });
  return std::ranges::adjacent_find(
             entries, {}, [](const doc::XrefEntry& e) { return e.ref.number; }) == entries.end();
}

}  // namespace

std::optional<XrefSection> read_xref_section(ByteView pdf, std::uint64_t offset,
                                             std::uint64_t limit, const doc::Document& whole) {
  // Has to come before the cursor is made, which needs an offset inside the prefix; an empty
  // prefix is refused here too.
  if (limit > pdf.size() || offset >= limit) return std::nullopt;
  const ByteView prefix = pdf.first(limit);
  auto section = TableCursor(prefix, offset).keyword("xref") ? read_table(prefix, offset, whole)
                                                             : read_stream(prefix, offset, whole);
  if (!section || !numbers_unique(section->entries)) return std::nullopt;
  return section;
}

std::optional<std::uint64_t> startxref_of(ByteView bytes) {
  constexpr std::string_view kKeyword = "startxref";
  // A file of 5000 bytes is searched from byte 3946, a file of 1054 bytes or fewer from its start.
  const std::size_t from = bytes.size() > 1054 ? bytes.size() - 1054 : 0;
  const std::string_view tail = as_text(bytes.subspan(from));
  const std::size_t at = tail.rfind(kKeyword);
  if (at == std::string_view::npos) return std::nullopt;
  TableCursor cursor(bytes, from + at + kKeyword.size());
  cursor.skip_space();
  // The number is returned as written, even if it lies past the end of the file; read_xref_section
  // checks it against the limit.
  return cursor.number();
}

}  // namespace kalvex::verify::pdf
