/*
 * Appends a revision with a document time stamp whose /Contents is still a placeholder, and
 * computes the digest of everything around it. The changed objects are prepared first, then
 * written with the new ones, and only the finished file yields the offsets for the byte range. The
 * caller gets the file, the digest, and the place and length of the gap to fill.
 */
#include "core/incremental/doctimestamp_revision.hpp"

#include "core/incremental/revision_parts.hpp"
#include "core/incremental/revision_writer.hpp"
#include "core/incremental/scan.hpp"
#include "core/incremental/sig_dict.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::incremental {

Result<DocTimestampRevision> build_doctimestamp_revision(ByteView input) {
  auto doc = pdf::Document::parse_borrowed(input);
  if (!doc) return std::unexpected(parse_error("qpdf: " + doc.error().text));
  auto frame = revision_frame(*doc, input);
  if (!frame) return std::unexpected(frame.error());
  if (!classic_xref_at(input, frame->prev)) {
    return std::unexpected(structure_error(
        "input uses a cross-reference stream; DocTimeStamp append needs a classic xref table"));
  }
  auto pages = doc->pages();
  if (!pages) return std::unexpected(parse_error("qpdf: " + pages.error().text));
  if (pages->empty()) return std::unexpected(structure_error("no page found"));
  const pdf::Ref page = pages->front();
  // Two new numbers are used: m for the stamp dictionary, m + 1 for the field, which is also the
  // page's widget. finish gets m + 2, the next one free.
  const std::uint32_t m = frame->first_new_number;
  auto updated = form_updates(*doc, *frame, m + 1, true);
  if (!updated) return std::unexpected(updated.error());
  auto page_object = page_with_widget(*doc, page, m + 1);
  if (!page_object) return std::unexpected(page_object.error());
  updated->push_back(std::move(*page_object));
  auto catalog = doc->object(frame->root);
  // A catalog that cannot be read counts as having no field titles and does not fail the build.
  const pdf::Dict* catalog_dict = catalog ? catalog->dict() : nullptr;
  const std::string title = next_field_title(
      input, catalog_dict ? field_titles(*doc, *catalog_dict) : std::vector<std::string>{});

  const sig_dict::PlaceholderObject stamp = sig_dict::doctimestamp_dict_object(m);
  RevisionWriter writer(input, stamp.bytes.size() + 4096);
  for (const UpdatedObject& object : *updated) writer.add_object(object.ref, object.bytes);
  const std::uint64_t stamp_at = writer.add_new_object(m, stamp.bytes);
  writer.add_new_object(m + 1, sig_dict::sig_field_object(m + 1, m, page, title));
  writer.finish(*frame, m + 2);

  DocTimestampRevision out;
  // contents_at counts from the start of the stamp object, whose place in the file add_new_object
  // returned.
  out.contents_offset = stamp_at + stamp.contents_at;
  out.contents_len = 32770;
  // The end of the gap: an offset of 100000 gives 132770, and a file of 140000 bytes then has a
  // second range of 7230.
  const std::uint64_t b = out.contents_offset + out.contents_len;
  if (writer.size() > kMaxSignableSize) {
    return std::unexpected(too_large("file too large to sign (byte range beyond ten digits)"));
  }
  // Needs the final size, so it follows finish, and it must precede hashing because the /ByteRange
  // text is itself among the hashed bytes.
  auto patched =
      patch_placeholder(writer.bytes(), stamp_at + stamp.byte_range_at,
                        sig_dict::byterange_content(out.contents_offset, b, writer.size() - b));
  if (!patched) return std::unexpected(patched.error());
  out.pdf = writer.take();
  crypto::Hasher hasher(crypto::DigestAlgorithm::Sha256);
  hasher.update(ByteView(out.pdf).first(out.contents_offset));
  hasher.update(ByteView(out.pdf).subspan(b));
  const Bytes digest = hasher.finish();
  std::ranges::copy(digest, out.digest.begin());
  return out;
}

}  // namespace kalvex::incremental
