#pragma once

#include <string>

#include "core/verify/c14n/element.hpp"

namespace kalvex::verify::c14n {

// Exclusive XML Canonicalization 1.0 without comments and without an
// inclusive prefix list, as UTF-8 text.

// An element inside its document: the namespaces its ancestors declare are
// in scope, and each is written where it is first visibly used.
std::string canonicalize_exclusive_subtree(const Element& apex, const Ancestors& ancestors);

// The whole document: each processing instruction before the root followed
// by a line feed, the root, each one after it preceded by a line feed.
// `omit`, when given, is left out with everything inside it.
std::string canonicalize_exclusive_document(const Document& document, const Element* omit);

}  // namespace kalvex::verify::c14n
