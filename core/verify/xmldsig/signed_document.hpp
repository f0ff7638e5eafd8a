#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/verify/c14n/element.hpp"

namespace kalvex::verify::xmldsig {

// An element and the path from the root down to its parent.
struct Located {
  const c14n::Element* element;
  c14n::Ancestors ancestors;
};

// A parsed document with what one walk over it finds: its signatures and the
// elements each id names.
class SignedDocument {
 public:
  explicit SignedDocument(const c14n::Document& document);

  const c14n::Document& document() const { return document_; }
  const c14n::Element& root() const { return *document_.root; }
  // The Signature elements of the XML Signature namespace, in document order.
  const std::vector<Located>& signatures() const { return signatures_; }
  // The elements with an attribute of local name Id, ID or id (any prefix)
  // equal to `id`, each once, in document order.
  std::span<const Located> with_id(std::string_view id) const;

 private:
  void visit(const c14n::Element& element, const c14n::Ancestors& ancestors);

  const c14n::Document& document_;
  std::vector<Located> signatures_;
  std::map<std::string, std::vector<Located>, std::less<>> ids_;
};

}  // namespace kalvex::verify::xmldsig
