#pragma once

#include <string>

#include "core/verify/c14n/element.hpp"

namespace kalvex::verify::c14n {

// Canonical XML 1.0 without comments of an element inside its document, as
// UTF-8 text: the apex declares every namespace in scope and carries the xml:
// attributes of its ancestors that it lacks (the nearest wins); below it a
// declaration is written where it changes what is in scope.
std::string canonicalize_inclusive_subtree(const Element& apex, const Ancestors& ancestors);

}  // namespace kalvex::verify::c14n
