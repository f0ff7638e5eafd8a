/*
 * Prepares the rewritten objects that hook a new signature widget into a document: the form, the
 * catalog and the page. Each is read as a dictionary, changed in memory and serialized under its
 * old number, so the results replace the stored objects once appended. Nothing is written here;
 * callers get the bytes or the first error.
 */
#include "core/incremental/revision_parts.hpp"

#include <fmt/format.h>

#include "core/incremental/serialize.hpp"

namespace kalvex::incremental {

Result<pdf::Dict> read_dict(const pdf::Document& doc, pdf::Ref ref, std::string_view what) {
  auto object = doc.object(ref);
  if (!object)
    return std::unexpected(structure_error(fmt::format("{}: {}", what, object.error().text)));
  const pdf::Dict* dict = object->get<pdf::Dict>();
  if (!dict) return std::unexpected(structure_error(fmt::format("{}: not a dictionary", what)));
  return *dict;
}

Result<std::vector<UpdatedObject>> form_updates(const pdf::Document& doc,
                                                const RevisionFrame& frame, std::uint32_t widget,
                                                bool catalog_always) {
  auto catalog = read_dict(doc, frame.root, "catalog");
  if (!catalog) return std::unexpected(catalog.error());
  std::vector<UpdatedObject> updated;
  // Takes the catalog as it was read, before drop_empty_name_keys() is applied to it.
  if (auto dests = dests_sanitize_override(doc, *catalog)) updated.push_back(std::move(*dests));
  drop_empty_name_keys(*catalog);

  bool rewrite_catalog = true;
  const pdf::Value* acroform = catalog->find("AcroForm");
  if (const pdf::Ref* ref = acroform ? acroform->get<pdf::Ref>() : nullptr) {
    auto form = read_dict(doc, *ref, "acroform");
    if (!form) return std::unexpected(form.error());
    acroform_add_field(doc, *form, widget);
    updated.push_back(UpdatedObject{*ref, serialize_indirect(*ref, pdf::Value{std::move(*form)})});
    // The form is replaced under its own number, so the catalog's reference to it still holds and
    // the catalog needs no rewrite of its own.
    rewrite_catalog = catalog_always;
  } else {
    pdf::Dict form;
    // Copied out first, because the set() below replaces the value `direct` points into. A missing
    // or unusable /AcroForm starts from an empty dictionary.
    if (const pdf::Dict* direct = acroform ? acroform->get<pdf::Dict>() : nullptr) form = *direct;
    acroform_add_field(doc, form, widget);
    catalog->set("AcroForm", pdf::Value{std::move(form)});
  }
  if (rewrite_catalog) {
    updated.push_back(
        UpdatedObject{frame.root, serialize_indirect(frame.root, pdf::Value{std::move(*catalog)})});
  }
  return updated;
}

Result<UpdatedObject> page_with_widget(const pdf::Document& doc, pdf::Ref page,
                                       std::uint32_t widget) {
  auto page_dict = read_dict(doc, page, "page");
  if (!page_dict) return std::unexpected(page_dict.error());
  page_add_annot(doc, *page_dict, widget);
  return UpdatedObject{page, serialize_indirect(page, pdf::Value{std::move(*page_dict)})};
}

}  // namespace kalvex::incremental
