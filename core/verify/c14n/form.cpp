/*
 * Turns an element's name, declarations and attributes into tags appended to the caller's string.
 * The caller chooses which namespaces to declare; the code here puts them in order and writes them
 * without checking them against the scope. The scope serves to order the attributes, so it must
 * already hold the element's own declarations. The lists come by value, so sorting them leaves the
 * element as it was.
 */
#include "core/verify/c14n/form.hpp"

#include <algorithm>

#include "core/verify/c14n/escape.hpp"

namespace kalvex::verify::c14n {
namespace {

std::string_view namespace_of(const Attribute& attribute, const NamespaceScope& scope) {
  // The default namespace does not apply to attributes, so the scope is not asked even when it
  // binds the empty prefix.
  if (attribute.prefix.empty()) return {};
  // This prefix is bound without a declaration, so the scope need not hold it.
  if (attribute.prefix == "xml") return kXmlNamespace;
  const auto found = scope.find(attribute.prefix);
  return found == scope.end() ? std::string_view{} : std::string_view(found->second);
}

void append_attribute(std::string& out, const Attribute& attribute) {
  out += ' ';
  append_qname(out, attribute.prefix, attribute.local);
  out += "=\"";
  append_escaped_attr(out, attribute.value);
  out += '"';
}

// "<", the name and the declarations.
void append_tag_opening(std::string& out, const Element& element,
                        std::vector<Namespace> declarations) {
  out += '<';
  append_qname(out, element.prefix, element.local);
  append_declarations(out, std::move(declarations));
}

}  // namespace

void append_declarations(std::string& out, std::vector<Namespace> declarations) {
  // The empty prefix compares lowest, so the default declaration comes first.
  std::stable_sort(declarations.begin(), declarations.end(),
                   [](const Namespace& a, const Namespace& b) { return a.prefix < b.prefix; });
  for (const auto& declaration : declarations) {
    out += " xmlns";
    if (!declaration.prefix.empty()) {
      out += ':';
      out += declaration.prefix;
    }
    out += "=\"";
    append_escaped_attr(out, declaration.uri);
    out += '"';
  }
}

void append_attributes(std::string& out, std::vector<const Attribute*> attributes,
                       const NamespaceScope& scope) {
  std::stable_sort(attributes.begin(), attributes.end(),
                   [&](const Attribute* a, const Attribute* b) {
                     const auto a_uri = namespace_of(*a, scope);
                     const auto b_uri = namespace_of(*b, scope);
                     // The URI decides before the name, and the prefix does not count: with b
                     // bound to "urn:1" and a to "urn:2", b:x precedes a:x. Views compare as
                     // unsigned bytes, which for UTF-8 is code point order.
                     if (a_uri != b_uri) return a_uri < b_uri;
                     return a->local < b->local;
                   });
  for (const Attribute* attribute : attributes) append_attribute(out, *attribute);
}

std::vector<const Attribute*> attributes_of(const Element& element) {
  std::vector<const Attribute*> out;
  out.reserve(element.attributes.size());
  for (const auto& attribute : element.attributes) out.push_back(&attribute);
  return out;
}

// The attributes are a separate argument because an apex may also write some it inherits.
void append_start_tag(std::string& out, const Element& element, std::vector<Namespace> declarations,
                      std::vector<const Attribute*> attributes, const NamespaceScope& scope) {
  append_tag_opening(out, element, std::move(declarations));
  append_attributes(out, std::move(attributes), scope);
  out += '>';
}

void append_start_tag(std::string& out, const Element& element, std::vector<Namespace> declarations,
                      const NamespaceScope& scope) {
  // A lone attribute needs no sorting, nor a list to sort.
  if (element.attributes.size() > 1) {
    append_start_tag(out, element, std::move(declarations), attributes_of(element), scope);
    return;
  }
  append_tag_opening(out, element, std::move(declarations));
  for (const auto& attribute : element.attributes) append_attribute(out, attribute);
  out += '>';
}

void append_end_tag(std::string& out, const Element& element) {
  // Written for an element without content too: the form is <a></a>, not <a/>.
  out += "</";
  append_qname(out, element.prefix, element.local);
  out += '>';
}

}  // namespace kalvex::verify::c14n
