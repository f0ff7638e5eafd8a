#pragma once

#include "base/json.hpp"

namespace kalvex::templates {

// The one place where a stored record of an older layout would be converted
// before it is read. Layout 1 is the only one, so every record (a higher
// stated schema_version included) passes unchanged.
json::Value migrate(json::Value record);

}  // namespace kalvex::templates
