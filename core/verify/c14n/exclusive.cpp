#include "core/verify/c14n/exclusive.hpp"

#include <algorithm>
#include <optional>

#include "core/verify/c14n/escape.hpp"
#include "core/verify/c14n/form.hpp"
#include "core/verify/c14n/scope.hpp"

namespace kalvex::verify::c14n {
namespace {

// Calls `visit` once for each prefix an element uses itself: its own (empty
// included) and those of its prefixed attributes. The declarations they give
// are sorted when written, so the order here does not matter.
template <class Visit>
void for_each_visibly_used(const Element& element, Visit&& visit) {
  visit(element.prefix);
  const auto& attributes = element.attributes;
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const std::string_view prefix = attributes[i].prefix;
    if (prefix.empty() || prefix == element.prefix) continue;
    const auto seen = std::any_of(attributes.begin(), attributes.begin() + i,
                                  [&](const Attribute& a) { return a.prefix == prefix; });
    if (!seen) visit(prefix);
  }
}

class ExclusiveWriter {
 public:
  ExclusiveWriter(std::string& out, const Element* omit) : out_(out), omit_(omit) {}

  // `rendered` is what the output ancestors have declared; scopes are copied
  // only where an element changes them.
  void element(const Element& e, const NamespaceScope& inherited, const NamespaceScope& rendered) {
    std::optional<NamespaceScope> own_scope;
    if (!e.namespaces.empty()) {
      own_scope.emplace(inherited);
      apply_declarations(*own_scope, e);
    }
    const NamespaceScope& scope = own_scope ? *own_scope : inherited;

    std::vector<Namespace> declarations;
    std::optional<NamespaceScope> own_rendered;
    const auto rendered_below = [&]() -> NamespaceScope& {
      if (!own_rendered) own_rendered.emplace(rendered);
      return *own_rendered;
    };
    for_each_visibly_used(e, [&](std::string_view prefix) {
      if (prefix == "xml") return;
      const auto bound = scope.find(prefix);
      const auto shown = rendered.find(prefix);
      if (bound != scope.end()) {
        if (shown != rendered.end() && shown->second == bound->second) return;
        declarations.push_back({bound->first, bound->second});
        rendered_below().insert_or_assign(bound->first, bound->second);
      } else if (prefix.empty() && shown != rendered.end()) {
        declarations.push_back({"", ""});
        rendered_below().erase(std::string_view());
      }
    });

    append_start_tag(out_, e, std::move(declarations), scope);
    const NamespaceScope& rendered_for_children = own_rendered ? *own_rendered : rendered;
    append_content_and_end_tag(out_, e, [&](const Element& child) {
      if (&child != omit_) element(child, scope, rendered_for_children);
    });
  }

 private:
  std::string& out_;
  const Element* omit_;
};

}  // namespace

std::string canonicalize_exclusive_subtree(const Element& apex, const Ancestors& ancestors) {
  std::string out;
  ExclusiveWriter(out, nullptr).element(apex, scope_from_ancestors(ancestors), {});
  return out;
}

std::string canonicalize_exclusive_document(const Document& document, const Element* omit) {
  std::string out;
  // Sized once: a large document's form is not copied as it grows.
  out.reserve(document.source_size + document.source_size / 8);
  for (const auto& pi : document.before_root) {
    append_pi(out, pi);
    out += '\n';
  }
  if (document.root != omit) ExclusiveWriter(out, omit).element(*document.root, {}, {});
  for (const auto& pi : document.after_root) {
    out += '\n';
    append_pi(out, pi);
  }
  return out;
}

}  // namespace kalvex::verify::c14n
