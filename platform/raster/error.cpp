/*
 * Puts a fixed prefix before an error's detail, leaving out its kind.
 */
#include "platform/raster/error.hpp"

namespace kalvex::raster {

std::string display(const Error& e) { return "raster: " + e.detail; }

}  // namespace kalvex::raster
