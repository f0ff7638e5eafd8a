#pragma once

#include <string>
#include <string_view>

namespace kalvex::telemetry {

// Removes user directory names and file names from text that leaves the
// computer: "/Users/ayse/Belgeler/Sözleşme.pdf" becomes
// "/Users/<user>/Belgeler/<file>.pdf". Slashes and backslashes both count as
// separators; the word before the user name keeps its letter case. Scrubbing
// a scrubbed text changes nothing.
std::string scrub_path_like_text(std::string_view text);

}  // namespace kalvex::telemetry
