/*
 * Ties each central header to its local header, then proves that the entries and the directory
 * fill the file. read_local_headers turns the headers into spans in the same order, stopping at
 * the first error. check_layout then takes those spans with the directory and walks them by
 * offset, so it must run on the spans of all headers, not on a part of them. Neither step reads
 * the entry data itself.
 */
#include "core/verify/zip/local_headers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/verify/zip/extra_fields.hpp"
#include "core/verify/zip/little_endian.hpp"

namespace kalvex::verify::zip {
namespace {

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kDescriptorSignature = 0x08074B50;
// Only these two bits must agree between the headers; a difference in other flag bits is let
// through.
constexpr std::uint16_t kComparedFlags = 0x0001 | 0x0008;  // encrypted, data descriptor
constexpr std::uint16_t kHasDescriptor = 0x0008;

struct Sums {
  std::uint32_t crc, compressed, uncompressed;
  bool operator==(const Sums&) const = default;
};

Sums central_sums(const CentralHeader& h) {
  return {h.crc, h.compressed_size, h.uncompressed_size};
}

// The data descriptor at `at`: 16 bytes with its signature, else 12; none
// when it does not fit in the file.
std::optional<std::pair<Sums, std::size_t>> read_descriptor(ByteView file, std::size_t at) {
  const bool signed_form = at + 4 <= file.size() && read_u32(file, at) == kDescriptorSignature;
  const std::size_t length = signed_form ? 16 : 12;
  if (at + length > file.size()) return std::nullopt;
  const std::size_t values = signed_form ? at + 4 : at;
  return std::pair{
      Sums{read_u32(file, values), read_u32(file, values + 4), read_u32(file, values + 8)}, length};
}

Result<EntrySpan> read_local_header(ByteView file, const CentralHeader& header) {
  const std::size_t at = header.local_offset;
  // The size test comes first, so the signature and the fixed fields are read only when all 30
  // bytes are there.
  if (at + kLocalHeaderSize > file.size() || read_u32(file, at) != kLocalSignature) {
    return std::unexpected(Error{ErrorKind::Malformed, "geçersiz local file header"});
  }
  const std::size_t name_length = read_u16(file, at + 26);
  EntrySpan span;
  span.start = at;
  // The local header has its own name and extra lengths, and these decide where the data starts.
  // With at 100, a name of 5 and an extra block of 9, the data starts at 144.
  span.data_start = at + kLocalHeaderSize + name_length + read_u16(file, at + 28);
  span.data_end = span.data_start + header.compressed_size;
  // The name and extra block lie before data_end, so this one test also covers the subspans taken
  // from them below.
  if (span.data_end > file.size()) {
    return std::unexpected(Error{ErrorKind::Malformed, "girdi verisi dosya sınırının dışında"});
  }
  const auto mismatch = [&] {
    return std::unexpected(
        Error{ErrorKind::Mismatch,
              fmt::format("local file header central directory ile uyuşmuyor: {}", header.name)});
  };
  const std::uint16_t flags = read_u16(file, at + 6);
  const bool same_header =
      std::ranges::equal(file.subspan(at + kLocalHeaderSize, name_length), header.name_bytes) &&
      read_u16(file, at + 8) == header.method &&
      (flags & kComparedFlags) == (header.flags & kComparedFlags);
  if (!same_header) return mismatch();
  const std::size_t extra_start = at + kLocalHeaderSize + name_length;
  if (auto extra = check_extra_fields(file.subspan(extra_start, span.data_start - extra_start),
                                      header.name_bytes, header.name);
      !extra) {
    return std::unexpected(extra.error());
  }
  span.end = span.data_end;
  // The central flag can be used here because same_header has shown that the local one agrees.
  if ((header.flags & kHasDescriptor) == 0) {
    const Sums local{read_u32(file, at + 14), read_u32(file, at + 18), read_u32(file, at + 22)};
    if (local != central_sums(header)) return mismatch();
    return span;
  }
  // With a descriptor the sums come from behind the data, and those in the local header are not
  // compared.
  const auto descriptor = read_descriptor(file, span.data_end);
  if (!descriptor || descriptor->first != central_sums(header)) return mismatch();
  // The descriptor belongs to the entry, so the next one must start after its 12 or 16 bytes.
  span.end += descriptor->second;
  return span;
}

}  // namespace

Result<std::vector<EntrySpan>> read_local_headers(ByteView file,
                                                  const std::vector<CentralHeader>& headers) {
  std::vector<EntrySpan> spans;
  spans.reserve(headers.size());
  for (const CentralHeader& header : headers) {
    auto span = read_local_header(file, header);
    if (!span) return std::unexpected(span.error());
    spans.push_back(*span);
  }
  return spans;
}

Result<void> check_layout(const CentralDirectory& directory, std::vector<EntrySpan> spans,
                          std::size_t file_size) {
  // The spans came by value, so sorting leaves the caller's list in central order.
  std::ranges::sort(spans, {}, &EntrySpan::start);
  std::size_t expected = 0;
  bool tight = true;
  for (const EntrySpan& span : spans) {
    // With a first entry at 0 to 50, the second must start at 50: 60 would be a gap, 40 an
    // overlap, and 0 a second header for the same entry.
    tight = tight && span.start == expected;
    expected = span.end;
  }
  const EndRecord& end = directory.end;
  const std::size_t directory_end = std::size_t{end.directory_offset} + end.directory_size;
  // With no entries expected is still 0, so the directory must then start the file.
  tight = tight && end.directory_offset == expected && directory.headers_end == directory_end &&
          end.offset == directory_end &&
          std::size_t{end.comment_length} == file_size - (end.offset + kEndRecordSize);
  if (!tight) {
    return std::unexpected(
        Error{ErrorKind::Malformed, "ZIP girdileri çakışıyor veya arada tanımsız bayt var"});
  }
  return {};
}

}  // namespace kalvex::verify::zip
