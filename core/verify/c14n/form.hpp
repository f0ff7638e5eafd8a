#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/verify/c14n/element.hpp"
#include "core/verify/c14n/scope.hpp"

namespace kalvex::verify::c14n {

// The parts of an element's canonical form both methods share.

// Writes each declaration as ` xmlns="…"` or ` xmlns:p="…"`, sorted by prefix.
void append_declarations(std::string& out, std::vector<Namespace> declarations);

// Writes the attributes sorted by (namespace URI, local name), their URIs
// taken from `scope`; an unbound prefix sorts with the unqualified ones.
void append_attributes(std::string& out, const std::vector<const Attribute*>& attributes,
                       const NamespaceScope& scope);

std::vector<const Attribute*> attributes_of(const Element& element);

// "<", the name, the declarations and attributes as above, ">".
void append_start_tag(std::string& out, const Element& element, std::vector<Namespace> declarations,
                      const std::vector<const Attribute*>& attributes, const NamespaceScope& scope);

// The element's children in order, each child element handed to `child`,
// then its end tag.
void append_content_and_end_tag(std::string& out, const Element& element,
                                const std::function<void(const Element&)>& child);

}  // namespace kalvex::verify::c14n
