#include "core/verify/c14n/inclusive.hpp"

#include <algorithm>
#include <optional>

#include "core/verify/c14n/escape.hpp"
#include "core/verify/c14n/form.hpp"
#include "core/verify/c14n/scope.hpp"

namespace kalvex::verify::c14n {
namespace {

class InclusiveWriter {
 public:
  explicit InclusiveWriter(std::string& out) : out_(out) {}

  void start(const Element& e, std::vector<Namespace> declarations,
             const std::vector<const Attribute*>& attributes, const NamespaceScope& scope) {
    out_ += '<';
    append_qname(out_, e.prefix, e.local);
    append_declarations(out_, std::move(declarations));
    append_attributes(out_, attributes, scope);
    out_ += '>';
  }

  void content_and_end(const Element& e, const NamespaceScope& scope,
                       const NamespaceScope& rendered) {
    for (const auto& node : e.children) {
      if (const auto* child = std::get_if<std::unique_ptr<Element>>(&node)) {
        below_apex(**child, scope, rendered);
      } else if (const auto* text = std::get_if<Text>(&node)) {
        append_escaped_text(out_, text->content);
      } else {
        append_pi(out_, std::get<Pi>(node));
      }
    }
    out_ += "</";
    append_qname(out_, e.prefix, e.local);
    out_ += '>';
  }

  void below_apex(const Element& e, const NamespaceScope& inherited,
                  const NamespaceScope& rendered) {
    if (e.namespaces.empty()) {
      start(e, {}, attributes_of(e), inherited);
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
        if (shown != rendered.end() && shown->second == declaration.uri) continue;
        declarations.push_back(declaration);
        rendered_below.insert_or_assign(declaration.prefix, declaration.uri);
      } else if (shown != rendered.end()) {
        declarations.push_back(declaration);
        rendered_below.erase(declaration.prefix);
      }
    }
    start(e, std::move(declarations), attributes_of(e), scope);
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
  apply_declarations(scope, apex);
  std::vector<Namespace> declarations;
  for (const auto& [prefix, uri] : scope) declarations.push_back({prefix, uri});
  std::string out;
  InclusiveWriter writer(out);
  writer.start(apex, std::move(declarations), apex_attributes(apex, ancestors), scope);
  writer.content_and_end(apex, scope, scope);
  return out;
}

}  // namespace kalvex::verify::c14n
