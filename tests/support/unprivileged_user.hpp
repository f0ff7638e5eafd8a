#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kalvex::testing {

// Runs `body` in a forked child that holds no privilege over files, so that
// permission checks act whoever runs the tests. Run as root, the child first
// gives `handed_over` (each path with all below it) to a user and group the
// system does not know, then becomes that user; run as anyone else, it stays
// who it is, whose permissions the kernel already checks. Returns the text
// body returned, or why there is none: the child could not change its user
// or did not end normally. A child because changing the user cannot be
// undone.
std::expected<std::string, std::string> answer_as_unprivileged_user(
    const std::function<std::string()>& body,
    const std::vector<std::filesystem::path>& handed_over = {});

// Runs `body` in a forked child without HOME, in the working directory `cwd`,
// and under a user id that the user database does not know, so no home
// directory can be found at all: root takes that id, anyone else maps it onto
// itself in a user namespace of its own. Returns body's result, or -1 (and
// fails the calling test with the reason) when the child could not become
// that user or did not end normally.
int exit_code_without_home(const std::function<int()>& body,
                           const std::filesystem::path& cwd = "/tmp");

}  // namespace kalvex::testing
