/*
 * Reads a token's flags by calling its module inside this process, and caches loaded modules by
 * path. The first read for a path goes through load, which also initialises the module; later
 * reads reuse the cached entry. The map has no lock, so calls on one reader must not overlap.
 */
#include "core/worker/pin_flags_reader.hpp"

#include <fmt/format.h>

namespace kalvex::worker {
namespace {

using pkcs11::BindingErrorKind;

pkcs11::PkcsError detail(std::string text) { return pkcs11::PkcsError::der_parse(std::move(text)); }

// The loader's failures keep their own variant; a function list that could
// not be had is a detail error with the return value.
pkcs11::PkcsError load_error(const std::filesystem::path& path, const pkcs11::BindingError& e) {
  switch (e.kind) {
    case BindingErrorKind::LibraryLoad:
    case BindingErrorKind::SymbolMissing:
      return pkcs11::PkcsError::module_load(path, e);
    case BindingErrorKind::Call:
    case BindingErrorKind::NullFunctionList:
    case BindingErrorKind::FunctionMissing:
      break;
  }
  return detail(fmt::format("C_GetFunctionList rv=0x{:08x} or null pointer", e.rv));
}

// A missing function was never called, so its text carries no return value. A failed call with
// value 5 ends in "rv=0x00000005".
pkcs11::PkcsError call_error(std::string_view function, const pkcs11::BindingError& e) {
  if (e.kind == BindingErrorKind::FunctionMissing)
    return detail(fmt::format("{} is NULL", function));
  return detail(fmt::format("{} rv=0x{:08x}", function, e.rv));
}

}  // namespace

pkcs11::Result<pkcs11::Module> PinFlagsReader::load(const std::filesystem::path& path) const {
  auto module = pkcs11::Module::load_function_list(path);
  if (!module) return std::unexpected(load_error(path, module.error()));
  auto initialised = module->initialize_null();
  // A library that something else in this process has already initialised is usable as it is, so
  // that one return value passes. The kind is tested first because the value is meaningful only
  // for a call that was made.
  if (!initialised && !(initialised.error().kind == BindingErrorKind::Call &&
                        initialised.error().rv == pkcs11::kCkrCryptokiAlreadyInitialized)) {
    return std::unexpected(call_error("C_Initialize", initialised.error()));
  }
  return std::move(*module);
}

pkcs11::Result<std::uint64_t> PinFlagsReader::read(const std::filesystem::path& path,
                                                   std::uint64_t slot) {
  auto found = loaded_.find(path);
  if (found == loaded_.end()) {
    auto module = load(path);
    if (!module) return std::unexpected(module.error());
    // This is reached only after a successful load. A failed load leaves no map entry, so the next
    // read for that path tries again.
    module->keep_loaded_for_process();
    found = loaded_.emplace(path, std::move(*module)).first;
  }
  // Only the module is cached; the flags are asked for on each read, so a change on the token
  // shows up.
  auto info = found->second.token_info(static_cast<pkcs11::Ulong>(slot));
  if (!info) return std::unexpected(call_error("C_GetTokenInfo", info.error()));
  return static_cast<std::uint64_t>(info->flags);
}

}  // namespace kalvex::worker
