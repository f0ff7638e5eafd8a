#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Test bodies that must not depend on being run by root: run as root, they
// give up its privileges; run by anyone else, they get in a namespace of
// their own what only root would otherwise have.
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

// Runs `body` in a forked child that sees an empty folder it may write at
// `system_dir` (such as /opt): a memory file system mounted there in a mount
// namespace of its own, so nothing outside the child sees it. Anyone but root
// enters that namespace through a user namespace in which it keeps its own
// user and group. Returns the text body returned, or why there is none.
std::expected<std::string, std::string> answer_with_scratch_system_dir(
    const std::filesystem::path& system_dir, const std::function<std::string()>& body);

}  // namespace kalvex::testing
