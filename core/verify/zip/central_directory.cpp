/*
 * Reads a ZIP archive's table of contents and rejects what the rest of the reader does not handle.
 * `read_end_record` finds the end record and checks its claims, then `read_central_directory`
 * walks the headers from the offset it gives, as many as it announces. The walk carries the
 * running total of declared sizes and the set of names seen, which let each header be checked
 * against those before it. The first problem ends the read with an Error, and no partial directory
 * is returned.
 */
#include "core/verify/zip/central_directory.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "core/verify/zip/entry_name.hpp"
#include "core/verify/zip/extra_fields.hpp"
#include "core/verify/zip/little_endian.hpp"

namespace kalvex::verify::zip {
namespace {

constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint16_t kEncrypted = 0x0001;

std::unexpected<Error> fail(ErrorKind kind, std::string text) {
  return std::unexpected(Error{kind, std::move(text)});
}

// The record is looked for from the last place it can start, one byte at a
// time, over the largest comment it can have.
std::optional<std::size_t> find_end_record(ByteView file) {
  // The file must hold at least `kEndRecordSize` bytes, or this unsigned subtraction wraps;
  // `read_end_record` checks that first.
  const std::size_t last = file.size() - kEndRecordSize;
  // The comment length is a 16-bit field, hence the 0xFFFF bound. In a 100-byte file the last
  // start is 78, which gives 79 tries, from 78 down to 0.
  const std::size_t tries = std::min<std::size_t>(last, 0xFFFF) + 1;
  for (std::size_t i = 0; i < tries; ++i) {
    if (read_u32(file, last - i) == kEndSignature) return last - i;
  }
  return std::nullopt;
}

Result<EndRecord> read_end_record(ByteView file) {
  if (file.size() < kEndRecordSize) return fail(ErrorKind::Malformed, "ZIP dosyası çok kısa");
  const auto offset = find_end_record(file);
  if (!offset) return fail(ErrorKind::Malformed, "ZIP central directory (EOCD) bulunamadı");
  const EndRecord end{*offset, read_u16(file, *offset + 10), read_u32(file, *offset + 12),
                      read_u32(file, *offset + 16), read_u16(file, *offset + 20)};
  // These values mark fields whose real content is in a ZIP64 record. The test precedes the entry
  // limit, so a count of 0xFFFF is reported as unsupported and not as too many entries.
  if (end.entry_count == 0xFFFF || end.directory_offset == 0xFFFFFFFF) {
    return fail(ErrorKind::Unsupported, "ZIP64 arşivi desteklenmiyor");
  }
  if (end.entry_count > kMaxEntries) {
    return fail(ErrorKind::Limit, fmt::format("çok fazla ZIP girdisi ({})", end.entry_count));
  }
  // The sum is taken in 64 bits, since two 32-bit values could wrap and seem to fit.
  if (std::uint64_t{end.directory_offset} + end.directory_size > file.size()) {
    return fail(ErrorKind::Malformed, "central directory dosya sınırının dışında");
  }
  return end;
}

// One header at `p`; `total` is the declared data of the headers before it.
Result<CentralHeader> read_header(ByteView file, std::size_t p, std::uint64_t total) {
  // The step from the previous header includes a comment length not checked there, so `p` may
  // already lie past the end of the file.
  if (p + kCentralHeaderSize > file.size()) {
    return fail(ErrorKind::Malformed, "central directory header kesik");
  }
  if (read_u32(file, p) != kCentralSignature) {
    return fail(ErrorKind::Malformed, "geçersiz central directory imzası");
  }
  CentralHeader header;
  header.flags = read_u16(file, p + 8);
  header.method = read_u16(file, p + 10);
  header.crc = read_u32(file, p + 16);
  header.compressed_size = read_u32(file, p + 20);
  header.uncompressed_size = read_u32(file, p + 24);
  header.local_offset = read_u32(file, p + 42);
  if ((header.flags & kEncrypted) != 0) {
    return fail(ErrorKind::Unsupported, "şifreli ZIP girdisi desteklenmiyor");
  }
  if (header.compressed_size == 0xFFFFFFFF || header.uncompressed_size == 0xFFFFFFFF ||
      header.local_offset == 0xFFFFFFFF) {
    return fail(ErrorKind::Unsupported, "ZIP64 girdisi desteklenmiyor");
  }
  if (header.uncompressed_size > kMaxDataBytes) {
    return fail(ErrorKind::Limit,
                fmt::format("ZIP girdisi çok büyük ({} bayt)", header.uncompressed_size));
  }
  // The remaining room is compared instead of a sum. `total` never exceeds the limit, because each
  // header passed this test before being added, so the subtraction cannot wrap. With 500,000,000
  // bytes declared so far, 36,870,912 are left.
  if (header.uncompressed_size > kMaxDataBytes - total) {
    return fail(ErrorKind::Limit, "ZIP toplam boyut sınırı aşıldı");
  }
  const std::size_t name_length = read_u16(file, p + 28);
  if (p + kCentralHeaderSize + name_length > file.size()) {
    return fail(ErrorKind::Malformed, "dosya adı dosya sınırının dışında");
  }
  // The raw bytes stay a view, so the file must outlive the header; the decoded name is a string
  // of its own.
  header.name_bytes = file.subspan(p + kCentralHeaderSize, name_length);
  header.name = decode_name(header.name_bytes);
  if (!is_displayable_name(header.name)) {
    return fail(ErrorKind::Malformed, "geçersiz ZIP girdi adı");
  }
  if (!is_plain_path(header.name)) {
    return fail(ErrorKind::Malformed,
                fmt::format("güvenli olmayan ZIP girdi adı: {}", header.name));
  }
  const std::size_t extra_start = p + kCentralHeaderSize + name_length;
  const std::size_t extra_length = read_u16(file, p + 30);
  if (extra_start + extra_length > file.size()) {
    return fail(ErrorKind::Malformed, fmt::format("bozuk ZIP ek alanı: {}", header.name));
  }
  // The extra fields are checked against the raw name bytes as well as the decoded name.
  if (auto extra = check_extra_fields(file.subspan(extra_start, extra_length), header.name_bytes,
                                      header.name);
      !extra) {
    return std::unexpected(extra.error());
  }
  return header;
}

std::size_t header_length(ByteView file, std::size_t p) {
  return kCentralHeaderSize + read_u16(file, p + 28) + read_u16(file, p + 30) +
         read_u16(file, p + 32);
}

}  // namespace

Result<CentralDirectory> read_central_directory(ByteView file) {
  auto end = read_end_record(file);
  if (!end) return std::unexpected(end.error());
  CentralDirectory directory{*end, {}, 0, 0};
  // The announced count is only a claim until the headers are read, so room for at most 64 is
  // reserved and the vector grows if more follow.
  directory.headers.reserve(std::min<std::size_t>(end->entry_count, 64));
  std::unordered_set<std::string> names;
  std::size_t p = end->directory_offset;
  for (std::size_t i = 0; i < end->entry_count; ++i) {
    auto header = read_header(file, p, directory.declared_total);
    if (!header) return std::unexpected(header.error());
    // Names are compared after decoding, so two entries whose raw bytes differ but decode to the
    // same name are duplicates.
    if (!names.insert(header->name).second) {
      return fail(ErrorKind::Malformed, fmt::format("yinelenen ZIP girdi adı: {}", header->name));
    }
    // The total must be updated before the next header is read, as that header's size limit
    // depends on it.
    directory.declared_total += header->uncompressed_size;
    // The variable parts are name, extra field and comment: lengths of 5, 0 and 10 move `p` on by
    // 46 + 15 = 61 bytes.
    p += header_length(file, p);
    directory.headers.push_back(std::move(*header));
  }
  directory.headers_end = p;
  return directory;
}

}  // namespace kalvex::verify::zip
