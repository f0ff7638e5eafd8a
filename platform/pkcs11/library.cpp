/*
 * Wraps dlopen, dlsym and dlclose in a move-only owner, where a null handle marks a moved-from
 * object that the destructor leaves alone.
 */
#include "platform/pkcs11/library.hpp"

#include <dlfcn.h>

#include <string>
#include <utility>

namespace kalvex::pkcs11 {
namespace {

// dlerror returns null when no error is pending, and reading it clears it, so callers empty it
// before the call they report on.
std::string loader_text() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "unknown dynamic loader error";
}

}  // namespace

BindingResult<Library> Library::open(const std::filesystem::path& path) {
  ::dlerror();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    return std::unexpected(
        BindingError{BindingErrorKind::LibraryLoad, "dlopen", kCkrOk, loader_text()});
  }
  return Library(handle, path);
}

Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

Library::~Library() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

BindingResult<void*> Library::symbol(std::string_view name) const {
  // dlsym needs a null-terminated string, which a string_view does not promise.
  const std::string text(name);
  ::dlerror();
  void* address = ::dlsym(handle_, text.c_str());
  if (address == nullptr) {
    return std::unexpected(
        BindingError{BindingErrorKind::SymbolMissing, text, kCkrOk, loader_text()});
  }
  return address;
}

// RTLD_NOLOAD loads nothing new; it lets the flag be added to the object already mapped.
void Library::keep_loaded_for_process() {
  // RTLD_NODELETE on the loaded object outlives every dlclose.
  if (handle_ != nullptr) ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace kalvex::pkcs11
