/*
 * Assembles the bytes of an appended revision and fills in its byte range afterwards. Objects go
 * in through add_object(), which notes their offsets, and finish() turns those notes into the
 * closing section, so it comes last and runs once.
 */
#include "core/incremental/revision_writer.hpp"

#include <algorithm>

#include "core/incremental/sig_dict.hpp"

namespace kalvex::incremental {

RevisionWriter::RevisionWriter(ByteView input, std::size_t expected_growth, bool appended_only) {
  if (appended_only) {
    // For a 1000-byte input without a final LF, out_ starts with that LF and the first object gets
    // offset 1001.
    base_ = input.size();
    out_.reserve(1 + expected_growth);
  } else {
    out_.reserve(input.size() + 1 + expected_growth);
    out_.assign(input.begin(), input.end());
  }
  if (input.empty() || input.back() != '\n') out_.push_back('\n');
}

std::uint64_t RevisionWriter::add_object(pdf::Ref ref, ByteView bytes) {
  const std::uint64_t offset = size();
  entries_.push_back(xref::Entry{ref.number, ref.generation, offset});
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  return offset;
}

void RevisionWriter::finish(const RevisionFrame& frame, std::uint32_t new_size) {
  // size() is taken before the section is appended, so it is the section's own offset.
  const Bytes section =
      xref::build_appended_xref(std::move(entries_), size(), new_size, frame.root_bytes,
                                frame.id_bytes, frame.prev, frame.info_bytes);
  out_.insert(out_.end(), section.begin(), section.end());
}

Result<void> patch_placeholder(Bytes& buffer, std::uint64_t offset, std::string_view text) {
  const std::string_view placeholder = sig_dict::kByteRangePlaceholder;
  // `offset` indexes `buffer`, not the file. Testing it against the size first keeps the
  // subtraction from wrapping.
  const bool present = offset <= buffer.size() && buffer.size() - offset >= placeholder.size() &&
                       as_text(ByteView(buffer).subspan(offset, placeholder.size())) == placeholder;
  if (!present || text.size() != placeholder.size()) {
    return std::unexpected(structure_error("ByteRange placeholder not found"));
  }
  std::ranges::copy(text, buffer.begin() + static_cast<std::ptrdiff_t>(offset));
  return {};
}

}  // namespace kalvex::incremental
