/*
 * Indexes a parsed document in one walk made by the constructor, so that later lookups by id need
 * no further walk. `visit` sees each element before its children, which gives both lists document
 * order. The entries point into the document, which must outlive this object.
 */
#include "core/verify/xmldsig/signed_document.hpp"

#include <algorithm>

#include "core/verify/xmldsig/algorithms.hpp"
#include "core/verify/xmldsig/scoped.hpp"

namespace kalvex::verify::xmldsig {

SignedDocument::SignedDocument(const c14n::Document& document) : document_(document) {
  // Depth first without recursion; `ancestors` is the path to the element on
  // top, `next` the index of its next child to visit.
  c14n::Ancestors ancestors;
  // `next` and `ancestors` grow and shrink together, one index for each open element.
  std::vector<std::size_t> next;
  visit(*document.root, ancestors);
  ancestors.push_back(document.root);
  next.push_back(0);
  while (!ancestors.empty()) {
    const c14n::Element& top = *ancestors.back();
    if (next.back() == top.children.size()) {
      ancestors.pop_back();
      next.pop_back();
      continue;
    }
    // The index is advanced before going down, so the walk resumes at the following sibling when
    // it returns.
    const auto* child = std::get_if<const c14n::Element*>(&top.children[next.back()++]);
    if (child == nullptr) continue;
    visit(**child, ancestors);
    ancestors.push_back(*child);
    next.push_back(0);
  }
}

void SignedDocument::visit(const c14n::Element& element, const c14n::Ancestors& ancestors) {
  if (element.local == "Signature" &&
      Scoped::at(element, ancestors).namespace_uri() == kDsigNamespace) {
    signatures_.push_back({&element, ancestors});
  }
  // Collecting distinct values first keeps an element with both Id="a" and ID="a" from being
  // listed twice under "a". Different elements sharing an id are all kept, so a caller can see
  // that the id is ambiguous.
  std::vector<std::string_view> values;
  for (const auto& attribute : element.attributes) {
    const bool id = attribute.local == "Id" || attribute.local == "ID" || attribute.local == "id";
    if (id && std::find(values.begin(), values.end(), attribute.value) == values.end()) {
      values.push_back(attribute.value);
    }
  }
  for (const auto value : values) {
    auto& list = ids_[std::string(value)];
    list.push_back({&element, ancestors});
  }
}

std::span<const Located> SignedDocument::with_id(std::string_view id) const {
  const auto found = ids_.find(id);
  if (found == ids_.end()) return {};
  return found->second;
}

}  // namespace kalvex::verify::xmldsig
