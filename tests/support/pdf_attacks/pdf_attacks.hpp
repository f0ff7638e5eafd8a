#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "platform/pdf/value.hpp"

// Edits of a signed PDF of the kinds published attacks on PDF signatures
// make. Each takes the file and gives the edited file, or why it could not
// be edited. Edits inside a signature dictionary work on the last one in the
// file and keep every offset, so the file still loads as before.
namespace kalvex::testing::pdf_attacks {

using Edited = std::expected<Bytes, std::string>;

// A revision that adds a text annotation to the first page.
Edited append_annotation(ByteView pdf);
// A revision that turns the first page by 90 degrees, rewriting it in place.
Edited rotate_first_page(ByteView pdf);
// A revision that adds a document security store holding `certificate` and
// redefines the first page's content stream to show other text.
Edited append_store_replacing_content(ByteView pdf, ByteView certificate);
// A revision whose first page's resources name the form XObject
// `number` 0 R, an object the file does not define; readers draw nothing.
Edited refer_to_undefined(ByteView pdf, std::uint32_t number);
// A revision that adds a document security store holding `certificate` and
// defines object `number` as a form stream showing other text, typed by
// `type_keys` ("/Type/XObject" for a plain one); the store lists it under
// /Certs when `listed`.
Edited append_store_defining(ByteView pdf, std::uint32_t number, ByteView certificate,
                             std::string_view type_keys, bool listed);
// A revision that redefines the object `ref` with `body` (the value, without
// "N G obj"). Before signing, it gives a file with two versions of an object.
Edited redefine_object(ByteView pdf, pdf::Ref ref, std::string_view body);
// A cross-reference section whose only entry points `ref` at `offset`.
Edited repoint_object(ByteView pdf, pdf::Ref ref, std::uint64_t offset);
// Signature wrapping: the /Contents value shortened into its zero padding,
// in the gap so freed a second /ByteRange whose second range starts at a
// copy of the signed tail moved to the end of the file, after other bytes.
Edited wrap_byte_range(ByteView pdf);

// Edits of the last signature dictionary's /Contents and /ByteRange.
enum class DictionaryEdit {
  EmptyContents,        // "<>", the freed bytes blank
  ZeroContents,         // every hex digit "0"
  RemoveContents,       // the key and value blank
  NullContents,         // "/Contents null"
  RemoveByteRange,      // the key and array blank
  NullByteRange,        // "/ByteRange null"
  ContentsWithoutBlank  // "/Contents<", the blank moved before "/ByteRange"
};
Edited edit_signature_dictionary(ByteView pdf, DictionaryEdit edit);

}  // namespace kalvex::testing::pdf_attacks
