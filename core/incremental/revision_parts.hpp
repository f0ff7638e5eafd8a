#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/incremental/catalog.hpp"
#include "core/incremental/error.hpp"
#include "core/incremental/trailer.hpp"
#include "platform/pdf/document.hpp"

// Steps that the signature and document timestamp revisions share.
namespace kalvex::incremental {

// The object as a dictionary; failures read "<what>: <reader text>".
Result<pdf::Dict> read_dict(const pdf::Document& doc, pdf::Ref ref, std::string_view what);

// The cleaned /Dests, the AcroForm registering `widget`, and the catalog:
// always when the AcroForm lives in it, and for an indirect AcroForm only when
// `catalog_always`.
Result<std::vector<UpdatedObject>> form_updates(const pdf::Document& doc,
                                                const RevisionFrame& frame, std::uint32_t widget,
                                                bool catalog_always);

// The page with `widget` appended to its /Annots.
Result<UpdatedObject> page_with_widget(const pdf::Document& doc, pdf::Ref page,
                                       std::uint32_t widget);

}  // namespace kalvex::incremental
