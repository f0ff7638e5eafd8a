/*
 * Folds namespace declarations into the map of prefixes in scope.
 */
#include "core/verify/c14n/scope.hpp"

namespace kalvex::verify::c14n {

void apply_declarations(NamespaceScope& scope, const Element& element) {
  for (const auto& declaration : element.namespaces) {
    if (declaration.uri.empty()) {
      // Erasing a prefix that is not bound does nothing.
      scope.erase(declaration.prefix);
    } else {
      scope.insert_or_assign(declaration.prefix, declaration.uri);
    }
  }
}

NamespaceScope scope_from_ancestors(const Ancestors& path) {
  NamespaceScope scope;
  // Outermost first, so an inner declaration replaces or unbinds an outer one.
  for (const Element* element : path) apply_declarations(scope, *element);
  return scope;
}

}  // namespace kalvex::verify::c14n
