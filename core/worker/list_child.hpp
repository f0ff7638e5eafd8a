#pragma once

#include <filesystem>
#include <string_view>

namespace kalvex::worker {

// The environment variable that turns the program into a listing child.
inline constexpr std::string_view kListCertsModuleVar = "KALVEX_LIST_CERTS_MODULE";

// Markers of the listing child's standard output.
inline constexpr std::string_view kModuleLoadedMarker = "<<KALVEX_MODULE_LOADED>>";
inline constexpr std::string_view kListBeginMarker = "<<KALVEX_LIST_JSON_BEGIN>>";
inline constexpr std::string_view kListEndMarker = "<<KALVEX_LIST_JSON_END>>";

// Exit codes of the listing child. (The JSON writer cannot fail, so the
// serialisation failure code 3 is never given.)
inline constexpr int kListExitOk = 0;
inline constexpr int kListExitList = 4;
inline constexpr int kListExitLoad = 5;

// The listing child: loads the module, prints the loaded marker, then the
// certificate list as JSON between the begin and end markers, and gives the
// exit code. Diagnostics go to standard error. Nothing else of the program
// runs in this mode.
int run_list_certs_child(const std::filesystem::path& module);

}  // namespace kalvex::worker
