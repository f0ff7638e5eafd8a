/*
 * Gives the rest of the program a PDF document as values and Results, leaving the reading itself
 * to a shared QpdfReader. open creates the reader and fetches the trailer, and a Document exists
 * only if both succeed. Later calls hand the reader output variables and an error string, then
 * wrap the outcome in a Result; resolve builds on object to follow references.
 */
#include "platform/pdf/document.hpp"

#include <string>

#include "platform/pdf/qpdf_reader.hpp"

namespace kalvex::pdf {

Document::Document(std::shared_ptr<const detail::QpdfReader> reader, Dict trailer)
    : reader_(std::move(reader)), trailer_(std::move(trailer)) {}

// Both entry points end in open: this one with borrow off and repair allowed, parse_borrowed with
// borrow on and the caller's choice of repair.
Result<Document> Document::parse(ByteView bytes) {
  return open(bytes, false, ObjectRepair::Allowed);
}

Result<Document> Document::parse_borrowed(ByteView bytes, ObjectRepair repair) {
  return open(bytes, true, repair);
}

Result<Document> Document::open(ByteView bytes, bool borrow, ObjectRepair repair) {
  std::string error;
  std::shared_ptr<const detail::QpdfReader> reader = detail::QpdfReader::open(
      bytes.data(), bytes.size(), borrow, repair == ObjectRepair::Allowed, error);
  if (!reader) return std::unexpected(Error{ErrorKind::Parse, std::move(error)});
  Dict trailer;
  // Reading the trailer here makes an unreadable one a Parse error at opening, not a surprise on
  // later use.
  if (!reader->trailer(trailer, error)) {
    return std::unexpected(Error{ErrorKind::Parse, std::move(error)});
  }
  return Document(std::move(reader), std::move(trailer));
}

bool Document::is_encrypted() const { return reader_->encrypted(); }

bool Document::repaired() const { return reader_->repaired(); }

const std::vector<XrefEntry>& Document::xref() const { return reader_->xref(); }

std::uint32_t Document::highest_object_number() const { return reader_->highest_object_number(); }

Result<std::vector<Ref>> Document::pages() const {
  std::vector<Ref> pages;
  std::string error;
  if (!reader_->pages(pages, error))
    return std::unexpected(Error{ErrorKind::Object, std::move(error)});
  return pages;
}

Result<Value> Document::object(Ref ref) const {
  Value value;
  std::string error;
  if (!reader_->object(ref, value, error)) {
    return std::unexpected(Error{ErrorKind::Object, std::move(error)});
  }
  return value;
}

Result<PlacedValue> Document::object_at(std::uint64_t offset, std::uint64_t limit) const {
  PlacedValue object;
  std::string error;
  if (!reader_->object_at(offset, limit, object.ref, object.value, object.end, error)) {
    return std::unexpected(Error{ErrorKind::Object, std::move(error)});
  }
  return object;
}

// Unlike object_at, this fills only the value and its end; `ref` keeps its default.
Result<PlacedValue> Document::value_at(std::uint64_t offset, std::uint64_t limit) const {
  PlacedValue value;
  std::string error;
  if (!reader_->value_at(offset, limit, value.value, value.end, error)) {
    return std::unexpected(Error{ErrorKind::Object, std::move(error)});
  }
  return value;
}

Result<Bytes> Document::stream_data(Ref ref, std::size_t max_size) const {
  Bytes data;
  std::string error;
  switch (reader_->stream_data(ref, max_size, data, error)) {
    case detail::QpdfReader::StreamRead::Read:
      return data;
    case detail::QpdfReader::StreamRead::TooLarge:
      // This text is built here, for example "stream 12 0 R holds more than 1000 bytes"; for
      // Failed the reader's own error is used.
      return std::unexpected(Error{ErrorKind::TooLarge, "stream " + std::to_string(ref.number) +
                                                            " " + std::to_string(ref.generation) +
                                                            " R holds more than " +
                                                            std::to_string(max_size) + " bytes"});
    case detail::QpdfReader::StreamRead::Failed:
      break;
  }
  return std::unexpected(Error{ErrorKind::Stream, std::move(error)});
}

// Follows references for at most max_hops lookups, so a cycle ends too. If 5 0 R leads to 6 0 R
// and that to a number, two hops give the number and one gives 6 0 R. A failed lookup is not
// reported: the last reference comes back, so callers must be ready for a result that is still a
// Ref.
Value Document::resolve(const Value& value, int max_hops) const {
  Value current = value;
  for (int hop = 0; hop < max_hops; ++hop) {
    const Ref* ref = current.get<Ref>();
    if (!ref) break;
    auto next = object(*ref);
    if (!next) break;
    // `ref` points into `current`, so it must not be used after this assignment.
    current = std::move(*next);
  }
  return current;
}

}  // namespace kalvex::pdf
