#pragma once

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

}  // namespace kalvex::verify::c14n
