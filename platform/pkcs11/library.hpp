#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/pkcs11/binding_error.hpp"

namespace kalvex::pkcs11 {

// A shared library opened with the dynamic loader; closed when released.
class Library {
 public:
  // dlopen with RTLD_NOW | RTLD_LOCAL. Failure: LibraryLoad with the loader's text.
  static BindingResult<Library> open(const std::filesystem::path& path);

  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library();

  // The address of an exported symbol. Failure: SymbolMissing.
  BindingResult<void*> symbol(std::string_view name) const;

  // Keeps the library mapped for the rest of the process, whatever happens to
  // this handle (a module that stays initialised must never be unmapped).
  void keep_loaded_for_process();

 private:
  Library(void* handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
  void* handle_ = nullptr;
  std::filesystem::path path_;
};

}  // namespace kalvex::pkcs11
