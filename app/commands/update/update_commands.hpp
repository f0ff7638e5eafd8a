#pragma once

#include <expected>
#include <functional>
#include <string>

#include "app/commands/update/updater.hpp"
#include "platform/shell/shell.hpp"

// The update commands' answers, as the page's update dialog reads them.
namespace kalvex::commands::update {

using Json = shell::Json;

// {"status":"up_to_date"}, {"status":"available","version","notes","date"}
// or {"status":"error","message"}; `updater` none when this process has none.
Json check_for_update(Updater* updater);

// Null once an AppImage is replaced, {"opened":"<path>"} once a .deb is saved
// and handed on; the rejection text otherwise. Sends update://progress
// through `emit` as the package arrives.
std::expected<Json, std::string> install_update(
    Updater* updater, const std::function<void(std::string_view, const Json&)>& emit);

// What restart_app starts; without an updater, this process's executable.
std::filesystem::path restart_program(const Updater* updater);

}  // namespace kalvex::commands::update
