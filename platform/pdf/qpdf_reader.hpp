#pragma once

// The one door to the PDF library. Under clang its source is compiled as
// C++17, so this header speaks C++17 and plain types only: failures come
// back as `false` (or a StreamRead) with a text in `error`.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pdf/value.hpp"

namespace kalvex::pdf::detail {

class QpdfReader {
 public:
  // Parses the bytes, copying them unless `borrow` is set, in which case they
  // must outlive the reader. The file is first read without repair; only when
  // that fails is its cross-reference rebuilt (`repaired`). With
  // `repair_objects` unset, a file that loaded without repair reads its
  // objects without repair too. Never throws.
  static std::unique_ptr<QpdfReader> open(const std::uint8_t* data, std::size_t size, bool borrow,
                                          bool repair_objects, std::string& error);
  ~QpdfReader();

  bool encrypted() const;
  bool repaired() const;
  // The entries in use as the file loaded, by object number.
  const std::vector<XrefEntry>& xref() const;
  std::uint32_t highest_object_number() const;
  bool trailer(Dict& out, std::string& error) const;
  // The object as stored; references inside it stay references.
  bool object(Ref ref, Value& out, std::string& error) const;
  bool pages(std::vector<Ref>& out, std::string& error) const;
  // The indirect object "N G obj ... endobj" written at `offset`, read from
  // the first `limit` bytes only, whatever the cross-reference says; a
  // stream gives its dictionary. For objects an older section places.
  // `end` is where the object's "endobj", or a stream's "endstream" as its
  // /Length places it, ends.
  bool object_at(std::uint64_t offset, std::uint64_t limit, Ref& ref, Value& out,
                 std::uint64_t& end, std::string& error) const;
  // The direct value written at `offset` (a trailer dictionary), within the
  // first `limit` bytes; `end` is where it ends.
  bool value_at(std::uint64_t offset, std::uint64_t limit, Value& out, std::uint64_t& end,
                std::string& error) const;
  enum class StreamRead { Read, TooLarge, Failed };
  // The data of a stream object, decoded where the filters allow, else raw,
  // written straight into `out`. Decoding stops as soon as the data would
  // pass `max_size` bytes (TooLarge).
  StreamRead stream_data(Ref ref, std::size_t max_size, std::vector<std::uint8_t>& out,
                         std::string& error) const;

 private:
  struct Impl;
  explicit QpdfReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kalvex::pdf::detail
