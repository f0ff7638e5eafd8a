#pragma once

#include <expected>
#include <string>

namespace kalvex::commands::templates {

// A command's answer: the JSON text of its result, written by the record
// writers (so numbers keep their one spelling), or the Turkish text the
// page shows.
using Reply = std::expected<std::string, std::string>;

}  // namespace kalvex::commands::templates
