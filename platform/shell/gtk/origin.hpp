#pragma once

#include <string>
#include <string_view>

// Our own origin: the pages of both windows are served from it and only a
// view showing it may call commands.
namespace kalvex::shell::gtk {

inline constexpr std::string_view kScheme = "kalvex";
inline constexpr std::string_view kOrigin = "kalvex://app";

// True for an address under our origin ("kalvex://app/..."), exactly: no
// other host, no user information, no port.
bool is_our_origin(std::string_view uri);

// True for an object address a page of ours made ("blob:kalvex://app/..."):
// the page's own report, offered as a download.
bool is_our_blob(std::string_view uri);

// The address of a page of ours from its path relative to the origin.
std::string page_address(std::string_view relative_path);

}  // namespace kalvex::shell::gtk
