#pragma once

#include "platform/shell/call.hpp"

// The page's lists of public timestamp authorities.
namespace kalvex::commands::tsa {

// Every preset: id, label, url, category ("qualified" or "free"), qualified,
// auth_required, note_tr, in that key order.
shell::Json tsa_presets();

// {label, url} of each free preset reached over plain "http://", the kind of
// authority the plain-HTTP archive client can use.
shell::Json default_tsa_endpoints();

}  // namespace kalvex::commands::tsa
