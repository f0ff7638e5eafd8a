/*
 * Resolves element prefixes to namespace URIs while walking down from a known element. A walk
 * starts with `at`, which builds the scope from the ancestors, and goes on with `below`, which
 * adds one child's declarations to a copy of its parent's scope. The `dsig_` lookups test local
 * name and namespace together, so the prefix a document picks does not matter.
 */
#include "core/verify/xmldsig/scoped.hpp"

#include "core/verify/xmldsig/algorithms.hpp"

namespace kalvex::verify::xmldsig {

std::string_view namespace_of(const c14n::Element& element, const c14n::NamespaceScope& parent) {
  // The element's own declarations go before the parent's scope, since they override it for the
  // same prefix.
  for (auto declaration = element.namespaces.rbegin(); declaration != element.namespaces.rend();
       ++declaration) {
    if (declaration->prefix == element.prefix) return declaration->uri;
  }
  const auto bound = parent.find(element.prefix);
  return bound == parent.end() ? std::string_view{} : std::string_view(bound->second);
}

Scoped Scoped::at(const c14n::Element& element, const c14n::Ancestors& ancestors) {
  Scoped out{&element, c14n::scope_from_ancestors(ancestors)};
  c14n::apply_declarations(out.scope, element);
  return out;
}

std::string_view Scoped::namespace_uri() const {
  const auto bound = scope.find(element->prefix);
  return bound == scope.end() ? std::string_view{} : std::string_view(bound->second);
}

bool Scoped::is(std::string_view uri, std::string_view local) const {
  return element->local == local && namespace_uri() == uri;
}

Scoped Scoped::below(const c14n::Element& child) const {
  Scoped out{&child, scope};
  c14n::apply_declarations(out.scope, child);
  return out;
}

std::vector<Scoped> Scoped::dsig_children(std::string_view local) const {
  std::vector<Scoped> out;
  for (const c14n::Element* child : element->child_elements()) {
    // `namespace_of` settles the match without copying the scope, so the copy in `below` is made
    // for matching children alone.
    if (child->local == local && namespace_of(*child, scope) == kDsigNamespace) {
      out.push_back(below(*child));
    }
  }
  return out;
}

std::optional<Scoped> Scoped::dsig_child(std::string_view local) const {
  for (const c14n::Element* child : element->child_elements()) {
    if (child->local == local && namespace_of(*child, scope) == kDsigNamespace)
      return below(*child);
  }
  return std::nullopt;
}

}  // namespace kalvex::verify::xmldsig
