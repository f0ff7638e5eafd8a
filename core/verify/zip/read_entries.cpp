/*
 * Reads a whole archive from memory: directory, ratio cap, local headers and layout come first,
 * and only then is the data of each entry unpacked and its CRC-32 compared. Headers and spans are
 * matched by index, so both must stay in central order. The first error ends the read, and no
 * partial list is returned. read_archive may give views into the file, which read_entries turns
 * into entries that hold their bytes.
 */
#include "core/verify/zip/read_entries.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/verify/zip/central_directory.hpp"
#include "core/verify/zip/inflate.hpp"
#include "core/verify/zip/local_headers.hpp"
#include "platform/zlib/inflate.hpp"

namespace kalvex::verify::zip {
namespace {

constexpr std::uint64_t kRatio = 100;
constexpr std::uint64_t kRatioFloor = 16 << 20;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflate = 8;

// The declared data may be at most 100 times the file, or 16 MiB when that is
// more, so that a small file cannot make the reader hold 512 MiB.
Result<void> check_ratio(const CentralDirectory& directory, std::size_t file_size) {
  // The floor decides for small files: 100 KiB times 100 is 10,240,000, below 16,777,216, so the
  // floor is the cap. A file of 1 MiB may declare 104,857,600 bytes.
  const std::uint64_t cap = std::max(kRatio * file_size, kRatioFloor);
  if (directory.declared_total > cap) {
    return std::unexpected(Error{ErrorKind::Limit, "ZIP sıkıştırma oranı sınırı aşıldı"});
  }
  return {};
}

Result<EntryData> entry_data(const CentralHeader& header, ByteView stored) {
  switch (header.method) {
    case kStored:
      // Stored data is its own output, so two different sizes contradict each other; the view
      // below then has the declared length.
      if (header.compressed_size != header.uncompressed_size) {
        return std::unexpected(Error{ErrorKind::Mismatch, "STORED girdide boyut tutarsızlığı"});
      }
      return EntryData::viewing(stored);
    case kDeflate: {
      // The size is checked inside inflate, which fails unless the output has exactly the declared
      // length.
      auto inflated = inflate(stored, header.uncompressed_size);
      if (!inflated) return std::unexpected(inflated.error());
      return EntryData(std::move(*inflated));
    }
    default:
      return std::unexpected(
          Error{ErrorKind::Unsupported,
                fmt::format("desteklenmeyen sıkıştırma yöntemi ({})", header.method)});
  }
}

}  // namespace

Result<Archive> read_archive(ByteView file) {
  const auto directory = read_central_directory(file);
  if (!directory) return std::unexpected(directory.error());
  if (auto ratio = check_ratio(*directory, file.size()); !ratio) {
    return std::unexpected(ratio.error());
  }
  auto spans = read_local_headers(file, directory->headers);
  if (!spans) return std::unexpected(spans.error());
  // check_layout sorts a copy, so the spans used below still match the headers by index.
  if (auto layout = check_layout(*directory, *spans, file.size()); !layout) {
    return std::unexpected(layout.error());
  }
  std::vector<Entry> entries;
  entries.reserve(directory->headers.size());
  for (std::size_t i = 0; i < directory->headers.size(); ++i) {
    const CentralHeader& header = directory->headers[i];
    const EntrySpan& span = (*spans)[i];
    auto data = entry_data(header, file.subspan(span.data_start, span.data_end - span.data_start));
    if (!data) return std::unexpected(data.error());
    // The checksum covers the uncompressed bytes, so it can only be compared after entry_data.
    if (zlib::crc32(data->view()) != header.crc) {
      return std::unexpected(
          Error{ErrorKind::Mismatch, fmt::format("CRC-32 uyuşmuyor: {}", header.name)});
    }
    entries.push_back({header.name, std::move(*data)});
  }
  const EndRecord& end = directory->end;
  return Archive{std::move(entries), file.subspan(end.offset + kEndRecordSize, end.comment_length)};
}

Result<std::vector<Entry>> read_entries(ByteView file) {
  auto archive = read_archive(file);
  if (!archive) return std::unexpected(archive.error());
  // The caller may let go of the file after this returns, so no entry may remain a view into it.
  for (Entry& entry : archive->entries) entry.data = entry.data.holding();
  return std::move(archive->entries);
}

}  // namespace kalvex::verify::zip
