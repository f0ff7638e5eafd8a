/*
 * Makes edited copies of a PDF in two ways. Most edits go through open(), which gives the parsed
 * document, the revision frame and the first page, and then append changed objects behind the
 * original bytes. The edits of a signature dictionary treat the file as text instead:
 * last_dictionary finds the positions and overwrite changes a span without changing its length.
 * Failures come back as text in the Edited result.
 */
#include "tests/support/pdf_attacks/pdf_attacks.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/incremental/catalog.hpp"
#include "core/incremental/revision_parts.hpp"
#include "core/incremental/revision_writer.hpp"
#include "core/incremental/serialize.hpp"
#include "core/incremental/sig_dict.hpp"
#include "core/incremental/trailer.hpp"
#include "core/incremental/xref.hpp"
#include "platform/pdf/document.hpp"

namespace kalvex::testing::pdf_attacks {
namespace {

using incremental::RevisionFrame;

// The file loaded, with what a revision appended to it starts from.
struct Opened {
  pdf::Document doc;
  RevisionFrame frame;
  pdf::Ref page;  // the first
  pdf::Dict page_dict;
};

// Any step that fails ends the edit with its reason. The page dictionary is handed over as a
// separate value, so a change to it reaches the output only when the caller serializes it into a
// revision.
std::expected<Opened, std::string> open(ByteView pdf) {
  auto doc = pdf::Document::parse_borrowed(pdf);
  if (!doc) return std::unexpected("does not load: " + doc.error().text);
  auto frame = incremental::revision_frame(*doc, pdf);
  if (!frame) return std::unexpected(frame.error().text);
  auto pages = doc->pages();
  if (!pages || pages->empty()) return std::unexpected(std::string("no page"));
  auto page_dict = incremental::read_dict(*doc, pages->front(), "page");
  if (!page_dict) return std::unexpected(page_dict.error().text);
  return Opened{std::move(*doc), std::move(*frame), pages->front(), std::move(*page_dict)};
}

// /Length counts `data` alone; the line break before "endstream" is outside it. For "AB" it is 2.
Bytes stream_object(pdf::Ref ref, std::string_view data) {
  return to_bytes(fmt::format("{} {} obj\n<</Length {}>>\nstream\n{}\nendstream\nendobj\n",
                              ref.number, ref.generation, data.size(), data));
}

// Where the last signature dictionary keeps its /ByteRange and /Contents.
struct SignatureDictionary {
  std::size_t byte_range = 0;  // "/ByteRange"
  std::size_t array_end = 0;   // the ']' after it
  std::size_t contents = 0;    // "/Contents"
  std::size_t open = 0;        // '<'
  std::size_t close = 0;       // '>'
};

// Searches the raw text, so the keys must stand uncompressed with exactly one blank before '[' and
// '<', and /Contents must follow /ByteRange.
std::expected<SignatureDictionary, std::string> last_dictionary(std::string_view file) {
  SignatureDictionary d;
  d.byte_range = file.rfind("/ByteRange [");
  if (d.byte_range == std::string_view::npos) return std::unexpected(std::string("no /ByteRange"));
  d.array_end = file.find(']', d.byte_range);
  d.contents = file.find("/Contents <", d.byte_range);
  if (d.array_end == std::string_view::npos || d.contents == std::string_view::npos) {
    return std::unexpected(std::string("no /Contents after the last /ByteRange"));
  }
  // "/Contents" and the blank take 10 characters, so this lands on the '<'.
  d.open = d.contents + 10;
  d.close = file.find('>', d.open);
  if (d.close == std::string_view::npos) return std::unexpected(std::string("unclosed /Contents"));
  return d;
}

// Replaces [from, to) with `text` padded with blanks to the same length.
void overwrite(std::string& file, std::size_t from, std::size_t to, std::string_view text) {
  std::string padded(text);
  // Resizing also cuts, so `text` must be no longer than the span or its end is lost.
  padded.resize(to - from, ' ');
  file.replace(from, to - from, padded);
}

}  // namespace

Edited append_annotation(ByteView pdf) {
  auto in = open(pdf);
  if (!in) return std::unexpected(in.error());
  const pdf::Ref page = in->page;
  const std::uint32_t n = in->frame.first_new_number;
  // Has to come before the page is serialized below, as that writes the dictionary as it stands
  // then.
  incremental::page_add_annot(in->doc, in->page_dict, n);
  incremental::RevisionWriter writer(pdf);
  writer.add_object(page, incremental::serialize_indirect(page, pdf::Value{in->page_dict}));
  writer.add_new_object(
      n, to_bytes(fmt::format("{} 0 obj\n<</Type/Annot/Subtype/Text/Rect[20 20 40 40]"
                              "/Contents(added after signing)/P {} {} R>>\nendobj\n",
                              n, page.number, page.generation)));
  // The page keeps its number and the annotation takes n, so n + 1 is the next free one.
  writer.finish(in->frame, n + 1);
  return writer.take();
}

Edited rotate_first_page(ByteView pdf) {
  auto in = open(pdf);
  if (!in) return std::unexpected(in.error());
  in->page_dict.set("Rotate", pdf::Value{std::int64_t{90}});
  incremental::RevisionWriter writer(pdf);
  writer.add_object(in->page, incremental::serialize_indirect(in->page, pdf::Value{in->page_dict}));
  // Only an existing object is rewritten, so the first free number stays as it was.
  writer.finish(in->frame, in->frame.first_new_number);
  return writer.take();
}

// The store takes number n and the certificate stream n + 1. The page itself is not rewritten: its
// content stream is defined again under the same reference. That needs /Contents to be a single
// reference, so an array of streams is refused.
Edited append_store_replacing_content(ByteView pdf, ByteView certificate) {
  auto in = open(pdf);
  if (!in) return std::unexpected(in.error());
  const pdf::Value* contents = in->page_dict.find("Contents");
  const pdf::Ref* content = contents ? contents->get<pdf::Ref>() : nullptr;
  if (!content) return std::unexpected(std::string("the first page has no content stream object"));
  auto catalog = incremental::read_dict(in->doc, in->frame.root, "catalog");
  if (!catalog) return std::unexpected(catalog.error().text);
  const std::uint32_t n = in->frame.first_new_number;
  catalog->set("DSS", pdf::Value{pdf::Ref{n, 0}});

  incremental::RevisionWriter writer(pdf);
  writer.add_object(in->frame.root,
                    incremental::serialize_indirect(in->frame.root, pdf::Value{*catalog}));
  writer.add_new_object(
      n, to_bytes(fmt::format("{} 0 obj\n<</Type/DSS/Certs[{} 0 R]>>\nendobj\n", n, n + 1)));
  writer.add_new_object(n + 1, incremental::sig_dict::der_stream_object(n + 1, certificate));
  writer.add_object(*content, stream_object(*content, "BT /F1 24 Tf 72 700 Td (REPLACED) Tj ET"));
  writer.finish(in->frame, n + 2);
  return writer.take();
}

Edited refer_to_undefined(ByteView pdf, std::uint32_t number) {
  auto in = open(pdf);
  if (!in) return std::unexpected(in.error());
  const pdf::Value* current = in->page_dict.find("Resources");
  // /Resources may be direct or a reference, and resolving covers both. The other resource keys,
  // such as fonts, are kept, while /XObject is replaced as a whole by one holding just /Late.
  const pdf::Value resources = current ? in->doc.resolve(*current) : pdf::Value{pdf::Dict{}};
  pdf::Dict changed = resources.dict() ? *resources.dict() : pdf::Dict{};
  pdf::Dict xobjects;
  xobjects.set("Late", pdf::Value{pdf::Ref{number, 0}});
  changed.set("XObject", pdf::Value{std::move(xobjects)});
  // An object of its own, which later writers copy by reference.
  const pdf::Ref held{in->frame.first_new_number, 0};
  in->page_dict.set("Resources", pdf::Value{held});
  incremental::RevisionWriter writer(pdf);
  writer.add_object(in->page, incremental::serialize_indirect(in->page, pdf::Value{in->page_dict}));
  writer.add_object(held, incremental::serialize_indirect(held, pdf::Value{std::move(changed)}));
  writer.finish(in->frame, held.number + 1);
  return writer.take();
}

Edited append_store_defining(ByteView pdf, std::uint32_t number, ByteView certificate,
                             std::string_view type_keys, bool listed) {
  auto in = open(pdf);
  if (!in) return std::unexpected(in.error());
  auto catalog = incremental::read_dict(in->doc, in->frame.root, "catalog");
  if (!catalog) return std::unexpected(catalog.error().text);
  const std::uint32_t n = in->frame.first_new_number;
  // `number` must be new to the file and differ from n and n + 1, which the store and its
  // certificate take below; otherwise one object would replace another.
  const bool in_use = std::ranges::any_of(
      in->doc.xref(), [&](const pdf::XrefEntry& entry) { return entry.ref.number == number; });
  if (in_use || number == n || number == n + 1) {
    return std::unexpected(std::string("the number is in use"));
  }
  catalog->set("DSS", pdf::Value{pdf::Ref{n, 0}});
  // With n = 12 and `number` = 50 the listed form is "13 0 R 50 0 R", the other "13 0 R".
  const std::string certs =
      listed ? fmt::format("{} 0 R {} 0 R", n + 1, number) : fmt::format("{} 0 R", n + 1);
  const std::string text = "q BT /F1 24 Tf 72 650 Td (OTHER TEXT) Tj ET Q";
  incremental::RevisionWriter writer(pdf);
  writer.add_object(in->frame.root,
                    incremental::serialize_indirect(in->frame.root, pdf::Value{*catalog}));
  writer.add_new_object(
      n, to_bytes(fmt::format("{} 0 obj\n<</Type/DSS/Certs[{}]>>\nendobj\n", n, certs)));
  writer.add_new_object(n + 1, incremental::sig_dict::der_stream_object(n + 1, certificate));
  // `type_keys` is placed as it is right after "<<", so it must be complete key and value text.
  writer.add_new_object(number,
                        to_bytes(fmt::format("{} 0 obj\n<<{}/Subtype/Form/BBox[0 0 612 792]"
                                             "/Length {}>>\nstream\n{}\nendstream\nendobj\n",
                                             number, type_keys, text.size(), text)));
  // `number` may lie on either side of the new objects: with n = 12, 50 gives 51 as the next free
  // number and 5 gives 14.
  writer.finish(in->frame, std::max(n + 2, number + 1));
  return writer.take();
}

Edited redefine_object(ByteView pdf, pdf::Ref ref, std::string_view body) {
  auto in = open(pdf);
  if (!in) return std::unexpected(in.error());
  incremental::RevisionWriter writer(pdf);
  writer.add_object(
      ref, to_bytes(fmt::format("{} {} obj\n{}\nendobj\n", ref.number, ref.generation, body)));
  // The first free number is not raised, so `ref` is expected to be a number below it.
  writer.finish(in->frame, in->frame.first_new_number);
  return writer.take();
}

// Adds no object, just the section, and does not check what stands at `offset`.
Edited repoint_object(ByteView pdf, pdf::Ref ref, std::uint64_t offset) {
  auto in = open(pdf);
  if (!in) return std::unexpected(in.error());
  Bytes out(pdf.begin(), pdf.end());
  // The section starts on a line of its own. The break has to be added first, because out.size()
  // is passed below as the place where the section begins.
  if (out.empty() || out.back() != '\n') out.push_back('\n');
  const Bytes section = incremental::xref::build_appended_xref(
      {{ref.number, ref.generation, offset}}, out.size(), in->frame.first_new_number,
      in->frame.root_bytes, in->frame.id_bytes, in->frame.prev, in->frame.info_bytes);
  out.insert(out.end(), section.begin(), section.end());
  return out;
}

Edited wrap_byte_range(ByteView pdf) {
  std::string file(as_text(pdf));
  auto d = last_dictionary(file);
  if (!d) return std::unexpected(d.error());
  const std::size_t digits = d->close - d->open - 1;
  // Keep the leading quarter of the digits: the CMS sits in front of its padding.
  const std::size_t kept = (digits / 4) & ~std::size_t{1};
  const std::string tail = file.substr(d->close + 1);
  const std::string injected = "\n% bytes the signature never covered\n";
  // With '<' at 1000 and '>' at 9001, the tail starts at 9002. The 37 injected bytes move it to
  // 9039, so the new array is [0 1000 9039 N], N being the tail's length.
  const std::size_t moved_tail = d->close + 1 + injected.size();
  const std::string gap =
      fmt::format("> /ByteRange [0 {} {} {}]", d->open, moved_tail, tail.size());
  // The gap text opens with '>' to close the shortened hex string. It has to fit in the freed
  // digits, since overwrite would cut it.
  overwrite(file, d->open + 1 + kept, d->close + 1, gap);
  // Drops the tail from its old place. The dictionary now runs on through the blanks and the
  // injected comment line to its end in the moved tail.
  file.resize(d->close + 1);
  file += injected;
  file += tail;
  return to_bytes(file);
}

// Each case leaves the file's length unchanged, so what follows the dictionary stays at its
// offset.
Edited edit_signature_dictionary(ByteView pdf, DictionaryEdit edit) {
  std::string file(as_text(pdf));
  auto d = last_dictionary(file);
  if (!d) return std::unexpected(d.error());
  switch (edit) {
    case DictionaryEdit::EmptyContents:
      overwrite(file, d->open, d->close + 1, "<>");
      break;
    case DictionaryEdit::ZeroContents:
      // Both brackets stay, so the value keeps its length and is still a hex string.
      std::fill(file.begin() + static_cast<std::ptrdiff_t>(d->open + 1),
                file.begin() + static_cast<std::ptrdiff_t>(d->close), '0');
      break;
    case DictionaryEdit::RemoveContents:
      overwrite(file, d->contents, d->close + 1, "");
      // Empty text becomes blanks over the whole span, from the key to the closing '>'.
      break;
    case DictionaryEdit::NullContents:
      overwrite(file, d->contents, d->close + 1, "/Contents null");
      break;
    case DictionaryEdit::RemoveByteRange:
      overwrite(file, d->byte_range, d->array_end + 1, "");
      break;
    case DictionaryEdit::NullByteRange:
      overwrite(file, d->byte_range, d->array_end + 1, "/ByteRange null");
      break;
    case DictionaryEdit::ContentsWithoutBlank:
      // The blank goes in at byte_range, which lies before the '<', so the erase does not shift
      // that position. With /ByteRange at 500 and '<' at 1000, the byte at 999 goes, 500 to 998
      // move up by one and '<' is at 1000 again.
      file.erase(d->open - 1, 1);
      file.insert(d->byte_range, 1, ' ');
      break;
  }
  return to_bytes(file);
}

}  // namespace kalvex::testing::pdf_attacks
