#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "platform/pdf/document.hpp"

// Changes a revision makes to the catalog, the AcroForm and the page.
namespace kalvex::incremental {

// An object rewritten under its own number.
struct UpdatedObject {
  pdf::Ref ref;
  Bytes bytes;
};

// Removes the entry under the empty name; true when there was one.
bool drop_empty_name_keys(pdf::Dict& dict);

// A cleaned copy of an indirect /Dests dictionary when it holds an entry
// under the empty name; none otherwise.
std::optional<UpdatedObject> dests_sanitize_override(const pdf::Document& doc,
                                                     const pdf::Dict& catalog);

// Appends `N 0 R` of the new field to /Fields (an indirect array is read
// through the document) and sets /SigFlags 3.
void acroform_add_field(const pdf::Document& doc, pdf::Dict& acroform, std::uint32_t field_number);

// Appends `N 0 R` of the new widget to the page's /Annots, as a direct array.
void page_add_annot(const pdf::Document& doc, pdf::Dict& page, std::uint32_t widget_number);

// The /T of every field in the AcroForm's field tree, kids included.
std::vector<std::string> field_titles(const pdf::Document& doc, const pdf::Dict& catalog);

}  // namespace kalvex::incremental
