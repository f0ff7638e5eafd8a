#pragma once

#include <filesystem>
#include <string_view>

// The paths bulk_reveal may hand to the system opener: only what the current
// bulk run produced (an output and its folder, a report, a failure folder).
// A page that shows untrusted documents must not be able to start programs
// on files of its choosing. Process-wide; safe from any thread.
namespace kalvex::bulk::revealable {

// A new run became the current one: what earlier runs produced is forgotten.
void begin_run();

// Remembers the path by its display text, the form the page holds.
void add(const std::filesystem::path& path);
// A signed output and the folder it lies in.
void add_output(const std::filesystem::path& output);

// Whether a run added exactly this display text.
bool contains(std::string_view display_text);

}  // namespace kalvex::bulk::revealable
