/*
 * Builds the revision that adds an unsigned signature to a PDF. The input is parsed first to
 * collect the trailer data, the chosen page, the field title and the rewritten existing objects.
 * Then the rewritten objects, the new ones and the cross-reference part go through one
 * RevisionWriter. The byte range comes last, because it depends on the final size, and is patched
 * over its placeholder. Both halves number the new objects from first_new_number, so their
 * numbering has to agree.
 */
#include "core/incremental/sig_revision.hpp"

#include <fmt/format.h>

#include "core/incremental/catalog.hpp"
#include "core/incremental/revision_parts.hpp"
#include "core/incremental/revision_writer.hpp"
#include "core/incremental/scan.hpp"
#include "core/incremental/serialize.hpp"
#include "core/incremental/trailer.hpp"

namespace kalvex::incremental {

namespace {

Result<pdf::Ref> chosen_page(const pdf::Document& doc, std::uint64_t index) {
  auto pages = doc.pages();
  if (!pages) return std::unexpected(parse_error("qpdf: " + pages.error().text));
  if (pages->empty()) return std::unexpected(structure_error("no page found"));
  // Signing another page than the one asked for would put the signature
  // where the signer did not look.
  if (index >= pages->size()) {
    // The index counts from 0 but the message from 1: index 4 in a document of 3 pages reports
    // page 5 as not found.
    return std::unexpected(structure_error(
        fmt::format("page {} not found (the document has {} pages)", index + 1, pages->size())));
  }
  return (*pages)[index];
}

}  // namespace

namespace {

struct Prepared {
  RevisionFrame frame;
  pdf::Ref page;
  std::string title;
  std::vector<UpdatedObject> updated;
};

// Everything the revision needs from the parsed input; the parsed document is
// released before the output is assembled.
Result<Prepared> read_input(ByteView input, const SigRevisionRequest& request) {
  // The document lives only inside this call, so it may borrow the input.
  auto doc = pdf::Document::parse_borrowed(input);
  if (!doc) return std::unexpected(parse_error("qpdf: " + doc.error().text));
  // The new objects would be written in clear into an encrypted file.
  if (doc->is_encrypted()) {
    return std::unexpected(unsupported("encrypted documents cannot be signed"));
  }
  auto frame = revision_frame(*doc, input, request.input_sha256);
  if (!frame) return std::unexpected(frame.error());
  auto page = chosen_page(*doc, request.page_index);
  if (!page) return std::unexpected(page.error());
  // The form and the page are made to refer to n + 1 here, before that object exists;
  // add_new_objects must write the signature field under exactly this number.
  const std::uint32_t n = frame->first_new_number;
  auto updated = form_updates(*doc, *frame, n + 1, request.image.has_value());
  if (!updated) return std::unexpected(updated.error());

  auto page_object = page_with_widget(*doc, *page, n + 1);
  if (!page_object) return std::unexpected(page_object.error());
  updated->push_back(std::move(*page_object));

  auto catalog = doc->object(frame->root);
  const pdf::Dict* catalog_dict = catalog ? catalog->get<pdf::Dict>() : nullptr;
  // Titles come from two sources, the raw scan of the bytes and the fields reached through the
  // catalog. If the catalog is not a dictionary, the raw scan alone supplies the names already
  // taken.
  std::string title = next_field_title(
      request.raw_titles ? *request.raw_titles : scan_raw_titles(input),
      catalog_dict ? field_titles(*doc, *catalog_dict) : std::vector<std::string>{});
  return Prepared{std::move(*frame), *page, std::move(title), std::move(*updated)};
}

// Writes the new objects; gives the offset of the signature dictionary.
std::uint64_t add_new_objects(RevisionWriter& writer, const Prepared& in,
                              const SigRevisionRequest& request,
                              const sig_dict::PlaceholderObject& sig) {
  // The numbers are fixed offsets from n: n the signature dictionary, n + 1 the field, n + 2 the
  // image, n + 3 the form, n + 4 the XObject names, n + 5 the resources. An invisible signature
  // uses the first two. The order of writing is free, since references go by number.
  const std::uint32_t n = in.frame.first_new_number;
  if (!request.image) {
    const std::uint64_t at = writer.add_new_object(n, sig.bytes);
    writer.add_new_object(n + 1, sig_dict::sig_field_object(n + 1, n, in.page, in.title));
    return at;
  }
  const SignatureImage& image = *request.image;
  const auto [resources, names] = sig_dict::form_resources_objects(n + 5, n + 4, n + 2);
  writer.add_new_object(n + 2, sig_dict::image_xobject_object(n + 2, image.width, image.height,
                                                              image.compressed_rgb));
  writer.add_new_object(n + 4, names);
  writer.add_new_object(n + 5, resources);
  // The form's box takes its size from the widget's rectangle, not from the image's pixels: x1 =
  // 100 and x2 = 250 give a width of 150.
  writer.add_new_object(n + 3,
                        sig_dict::form_xobject_object(n + 3, n + 5, image.rect.x2 - image.rect.x1,
                                                      image.rect.y2 - image.rect.y1));
  const std::uint64_t at = writer.add_new_object(n, sig.bytes);
  writer.add_new_object(
      n + 1, sig_dict::sig_field_object_visible(n + 1, n, in.page, in.title, image.rect, n + 3));
  return at;
}

}  // namespace

Result<SigRevision> build_sig_revision(ByteView input, const SigRevisionRequest& request) {
  auto in = read_input(input, request);
  if (!in) return std::unexpected(in.error());
  const std::uint32_t n = in->frame.first_new_number;
  const sig_dict::PlaceholderObject sig =
      sig_dict::sig_dict_object(n, request.signing_time, request.capacity);

  const std::size_t growth =
      sig.bytes.size() + 4096 + (request.image ? request.image->compressed_rgb.size() : 0);
  RevisionWriter writer(input, growth, request.appended_only);
  for (const UpdatedObject& object : in->updated) writer.add_object(object.ref, object.bytes);
  const std::uint64_t sig_at = add_new_objects(writer, *in, request, sig);
  // /Size is one more than the highest number used, so n + 6 after n + 5 or n + 2 after n + 1.
  // This must precede the use of writer.size() below, as the trailer's bytes are covered by the
  // signature too.
  writer.finish(in->frame, n + (request.image ? 6 : 2));

  SigRevision out;
  // Each byte of capacity takes two hex digits, and the brackets add two. With "<" at 1000, a
  // capacity of 8 and a final size of 1500, a is 1000, the length 18, b 1018 and c 482; the ranges
  // 0 to a and b to the end leave out just /Contents.
  out.contents_offset = sig_at + sig.contents_at;
  out.contents_len = 2 * request.capacity + 2;
  out.a = out.contents_offset;
  out.b = out.a + out.contents_len;
  out.c = writer.size() - out.b;
  if (writer.size() > kMaxSignableSize) {
    return std::unexpected(too_large("file too large to sign (byte range beyond ten digits)"));
  }
  // sig_at counts from the start of the whole file, while writer.bytes() starts at writer.base(),
  // hence the subtraction. The replacement is as long as the placeholder, so no offset already
  // written moves.
  auto patched = patch_placeholder(writer.bytes(), sig_at + sig.byte_range_at - writer.base(),
                                   sig_dict::byterange_content(out.a, out.b, out.c));
  if (!patched) return std::unexpected(patched.error());
  out.pdf = writer.take();
  return out;
}

}  // namespace kalvex::incremental
