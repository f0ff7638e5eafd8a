/*
 * Returns its by-value argument, moved out rather than copied on return.
 */
#include "core/templates/migrate.hpp"

namespace kalvex::templates {

json::Value migrate(json::Value record) { return record; }

}  // namespace kalvex::templates
