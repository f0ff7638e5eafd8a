#pragma once

#include <expected>
#include <filesystem>
#include <string>

// Starting the application anew when it restarts itself: the program with
// the arguments this process was given, not waited for and left running
// after this process ends.
namespace kalvex::shell {

std::expected<void, std::string> start_again(const std::filesystem::path& program);

}  // namespace kalvex::shell
