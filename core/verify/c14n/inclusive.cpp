/*
 * Writes the apex by its own rules and everything below it by recursion, where below_apex writes a
 * start tag and content_and_end goes on to the children. Two maps travel down: the scope, which
 * says what prefixes mean, and the rendered one, which says what the output has declared. An
 * element that changes them works on copies, so its siblings still see the parent's.
 */
#include "core/verify/c14n/inclusive.hpp"

#include <algorithm>
#include <optional>

#include "core/verify/c14n/form.hpp"
#include "core/verify/c14n/scope.hpp"

namespace kalvex::verify::c14n {
namespace {

class InclusiveWriter {
 public:
  explicit InclusiveWriter(std::string& out) : out_(out) {}

  void content_and_end(const Element& e, const NamespaceScope& scope,
                       const NamespaceScope& rendered) {
    append_content_and_end_tag(out_, e,
                               [&](const Element& child) { below_apex(child, scope, rendered); });
  }

  void below_apex(const Element& e, const NamespaceScope& inherited,
                  const NamespaceScope& rendered) {
    // Neither map can change here, so both go down without a copy.
    if (e.namespaces.empty()) {
      append_start_tag(out_, e, {}, inherited);
      content_and_end(e, inherited, rendered);
      return;
    }
    NamespaceScope scope = inherited;
    apply_declarations(scope, e);
    NamespaceScope rendered_below = rendered;
    std::vector<Namespace> declarations;
    for (const auto& declaration : e.namespaces) {
      const auto shown = rendered.find(declaration.prefix);
      if (!declaration.uri.empty()) {
        // With p shown as "urn:1", declaring p as "urn:1" again writes nothing, while "urn:2" is
        // written and replaces it for the children.
        if (shown != rendered.end() && shown->second == declaration.uri) continue;
        declarations.push_back(declaration);
        rendered_below.insert_or_assign(declaration.prefix, declaration.uri);
      } else if (shown != rendered.end()) {
        // An undeclaration is written where the output has a binding to undo; elsewhere it is
        // dropped.
        declarations.push_back(declaration);
        rendered_below.erase(declaration.prefix);
      }
    }
    append_start_tag(out_, e, std::move(declarations), scope);
    content_and_end(e, scope, rendered_below);
  }

 private:
  std::string& out_;
};

// The apex's attributes and the xml: attributes it inherits.
std::vector<const Attribute*> apex_attributes(const Element& apex, const Ancestors& ancestors) {
  std::vector<const Attribute*> attributes = attributes_of(apex);
  const auto has_xml_attribute = [&](std::string_view local) {
    return std::any_of(attributes.begin(), attributes.end(),
                       [&](const Attribute* a) { return a->prefix == "xml" && a->local == local; });
  };
  // Runs from the parent up to the root. The check sees what was added before, so the parent's
  // xml:lang keeps out the grandparent's.
  for (auto ancestor = ancestors.rbegin(); ancestor != ancestors.rend(); ++ancestor) {
    for (const auto& attribute : (*ancestor)->attributes) {
      if (attribute.prefix == "xml" && !has_xml_attribute(attribute.local)) {
        attributes.push_back(&attribute);
      }
    }
  }
  return attributes;
}

}  // namespace

std::string canonicalize_inclusive_subtree(const Element& apex, const Ancestors& ancestors) {
  NamespaceScope scope = scope_from_ancestors(ancestors);
  // Applied after the ancestors' declarations, so that the apex's own binding of a prefix replaces
  // theirs.
  apply_declarations(scope, apex);
  std::vector<Namespace> declarations;
  for (const auto& [prefix, uri] : scope) declarations.push_back({prefix, uri});
  std::string out;
  InclusiveWriter writer(out);
  append_start_tag(out, apex, std::move(declarations), apex_attributes(apex, ancestors), scope);
  // The apex has just declared its whole scope, so the same map also serves as the rendered one.
  writer.content_and_end(apex, scope, scope);
  return out;
}

}  // namespace kalvex::verify::c14n
