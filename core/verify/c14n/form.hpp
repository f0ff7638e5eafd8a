#pragma once

#include <string>
#include <vector>

#include "core/verify/c14n/element.hpp"
#include "core/verify/c14n/escape.hpp"
#include "core/verify/c14n/scope.hpp"

namespace kalvex::verify::c14n {

// The parts of an element's canonical form both methods share.

// Writes each declaration as ` xmlns="…"` or ` xmlns:p="…"`, sorted by prefix.
void append_declarations(std::string& out, std::vector<Namespace> declarations);

// Writes the attributes sorted by (namespace URI, local name), their URIs
// taken from `scope`; an unbound prefix sorts with the unqualified ones.
void append_attributes(std::string& out, std::vector<const Attribute*> attributes,
                       const NamespaceScope& scope);

std::vector<const Attribute*> attributes_of(const Element& element);

// "<", the name, the declarations and attributes as above, ">".
void append_start_tag(std::string& out, const Element& element, std::vector<Namespace> declarations,
                      std::vector<const Attribute*> attributes, const NamespaceScope& scope);
// The same with the element's own attributes.
void append_start_tag(std::string& out, const Element& element, std::vector<Namespace> declarations,
                      const NamespaceScope& scope);

void append_end_tag(std::string& out, const Element& element);

// The element's children in order, each child element handed to `child`,
// then its end tag.
template <class ChildWriter>
void append_content_and_end_tag(std::string& out, const Element& element, ChildWriter&& child) {
  for (const auto& node : element.children) {
    if (const auto* nested = std::get_if<const Element*>(&node)) {
      child(**nested);
    } else if (const auto* text = std::get_if<Text>(&node)) {
      append_escaped_text(out, text->content);
    } else {
      append_pi(out, std::get<Pi>(node));
    }
  }
  append_end_tag(out, element);
}

}  // namespace kalvex::verify::c14n
