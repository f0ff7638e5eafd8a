#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/verify/c14n/element.hpp"
#include "core/verify/c14n/scope.hpp"

namespace kalvex::verify::xmldsig {

// The namespace URI of `element`'s own prefix, given what is in scope at its
// parent; empty when the prefix is unbound.
std::string_view namespace_of(const c14n::Element& element, const c14n::NamespaceScope& parent);

// An element with the namespaces in scope at it, its own declarations applied.
struct Scoped {
  const c14n::Element* element;
  c14n::NamespaceScope scope;

  static Scoped at(const c14n::Element& element, const c14n::Ancestors& ancestors);

  std::string_view namespace_uri() const;
  bool is(std::string_view namespace_uri, std::string_view local) const;
  Scoped below(const c14n::Element& child) const;
  // The child elements with that local name in the XML Signature namespace.
  std::vector<Scoped> dsig_children(std::string_view local) const;
  std::optional<Scoped> dsig_child(std::string_view local) const;
};

}  // namespace kalvex::verify::xmldsig
