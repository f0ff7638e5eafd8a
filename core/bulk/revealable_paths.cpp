/*
 * Keeps one set of display texts behind a mutex. Paths become text on the way in, so a lookup is
 * an exact string match without file access.
 */
#include "core/bulk/revealable_paths.hpp"

#include <mutex>
#include <set>
#include <string>

#include "base/utf8.hpp"

namespace kalvex::bulk::revealable {
namespace {

struct Registry {
  std::mutex mutex;
  // std::less<> lets contains search by string_view without building a string.
  std::set<std::string, std::less<>> texts;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void begin_run() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.texts.clear();
}

void add(const std::filesystem::path& path) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.texts.insert(utf8::lossy(path.native()));
}

void add_output(const std::filesystem::path& output) {
  add(output);
  add(output.parent_path());
}

bool contains(std::string_view display_text) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.texts.contains(display_text);
}

}  // namespace kalvex::bulk::revealable
