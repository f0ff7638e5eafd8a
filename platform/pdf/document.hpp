#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "platform/pdf/value.hpp"

namespace kalvex::pdf {

enum class ErrorKind {
  Parse,     // the bytes do not load as a PDF
  Object,    // an object or the page tree cannot be read
  Stream,    // a stream's data cannot be read or decoded
  TooLarge,  // a stream's data passes the size its caller allows
};

struct Error {
  ErrorKind kind = ErrorKind::Parse;
  std::string text;
};

inline const std::string& display(const Error& e) { return e.text; }

template <class T>
using Result = std::expected<T, Error>;

// A value as read at an offset, with where it ends: after the "endobj" (or
// a stream's "endstream") of an indirect object, after the value otherwise.
struct PlacedValue {
  Ref ref;  // of an indirect object
  Value value;
  std::uint64_t end = 0;
};

namespace detail {
class QpdfReader;
}

// Whether objects of a file that loaded without repair are repaired when
// they cannot be read as the cross-reference says. A file that loads only
// with repair is always repaired (see `repaired`).
enum class ObjectRepair { Allowed, Refused };

// A parsed PDF, read only. Objects are converted on request, so a large file
// costs little more than its bytes until its objects are asked for.
class Document {
 public:
  static Result<Document> parse(ByteView bytes);
  // Parses without a copy; the bytes must outlive the document and every
  // copy of it. For short-lived documents over large inputs.
  // A prefix of a file loads as the document it was when it ended there.
  static Result<Document> parse_borrowed(ByteView bytes,
                                         ObjectRepair repair = ObjectRepair::Allowed);

  bool is_encrypted() const;
  // Whether the file loaded only after its cross-reference was rebuilt.
  bool repaired() const;
  // The cross-reference entries in use as the file loaded, by object number.
  const std::vector<XrefEntry>& xref() const;
  std::uint32_t highest_object_number() const;
  const Dict& trailer() const { return trailer_; }
  // The page objects in page order.
  Result<std::vector<Ref>> pages() const;
  Result<Value> object(Ref ref) const;
  // The object written at `offset` as the document's first `limit` bytes
  // hold it, whatever the cross-reference says: for the objects an older
  // section places. A stream gives its dictionary.
  Result<PlacedValue> object_at(std::uint64_t offset, std::uint64_t limit) const;
  // The direct value (a trailer dictionary) written at `offset` within the
  // first `limit` bytes.
  Result<PlacedValue> value_at(std::uint64_t offset, std::uint64_t limit) const;
  // A stream's data, decoded where its filters allow, else as stored; a
  // TooLarge error, found without decoding further, when it would pass
  // `max_size` bytes.
  Result<Bytes> stream_data(Ref ref, std::size_t max_size) const;
  // Follows references, at most `max_hops` times; a reference that cannot be
  // fetched is returned as it is.
  Value resolve(const Value& value, int max_hops = 16) const;

 private:
  static Result<Document> open(ByteView bytes, bool borrow, ObjectRepair repair);
  explicit Document(std::shared_ptr<const detail::QpdfReader> reader, Dict trailer);
  std::shared_ptr<const detail::QpdfReader> reader_;
  Dict trailer_;
};

}  // namespace kalvex::pdf
