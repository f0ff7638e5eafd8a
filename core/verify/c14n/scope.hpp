#pragma once

#include <map>
#include <string_view>

#include "core/verify/c14n/element.hpp"

namespace kalvex::verify::c14n {

// Prefix to namespace URI, in byte order of the prefix; the empty prefix is
// the default namespace. "xml" is bound implicitly and never stored. The
// texts are views into the document.
using NamespaceScope = std::map<std::string_view, std::string_view>;

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// Applies an element's own declarations: a URI binds, an empty one unbinds.
void apply_declarations(NamespaceScope& scope, const Element& element);

// What is in scope below the last element of `path` (outermost first).
NamespaceScope scope_from_ancestors(const Ancestors& path);

}  // namespace kalvex::verify::c14n
