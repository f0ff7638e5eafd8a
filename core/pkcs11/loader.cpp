/*
 * Opens a PKCS#11 library and gets it initialised, trying one calling style after another until
 * the module accepts. try_load keeps one handle and offers it each flag set in turn; only when all
 * are refused does legacy_initialize open the same path again and call with NULL. The caller
 * receives the first handle in either case, together with its path and vendor. Refusals along the
 * way go to the log.
 */
#include "core/pkcs11/loader.hpp"

#include <fmt/format.h>

#include <array>

#include "base/utf8.hpp"
#include "platform/log/log.hpp"

namespace kalvex::pkcs11::loader {
namespace {

constexpr log::Logger kLog{"kalvex_qes_core::pkcs11::loader"};

constexpr std::array<Ulong, 4> kInitFlags{0, kCkfOsLockingOk, kCkfLibraryCantCreateOsThreads,
                                          kCkfOsLockingOk | kCkfLibraryCantCreateOsThreads};

// Lossy text for log lines only; loading uses the path itself, so a name that is not valid UTF-8
// can still be opened.
std::string path_text(const std::filesystem::path& path) { return utf8::lossy(path.native()); }

// The legacy detail texts name the step that failed; they reach the log only.
std::string legacy_detail(const BindingError& e) {
  switch (e.kind) {
    case BindingErrorKind::LibraryLoad:
      return fmt::format("dlopen: {}", e.message);
    case BindingErrorKind::SymbolMissing:
      return fmt::format("dlsym C_GetFunctionList: {}", e.message);
    case BindingErrorKind::NullFunctionList:
      return "C_GetFunctionList returned NULL ptr";
    case BindingErrorKind::FunctionMissing:
      return "C_Initialize pointer is NULL in function list";
    case BindingErrorKind::Call:
      // Both calls share the kind Call, so the function name picks the text. An rv of 5 from
      // C_Initialize reads "C_Initialize(NULL) rv=0x00000005".
      return e.function == "C_Initialize" ? fmt::format("C_Initialize(NULL) rv=0x{:08x}", e.rv)
                                          : fmt::format("C_GetFunctionList rv=0x{:08x}", e.rv);
  }
  return display(e);
}

// C_Initialize(NULL) through a second handle of the same library. On success
// that handle is never closed, so the module stays mapped for the process.
std::expected<void, std::string> legacy_initialize(const std::filesystem::path& path) {
  auto second = Module::load_function_list(path);
  if (!second) return std::unexpected(legacy_detail(second.error()));
  auto initialised = second->initialize_null();
  // A module that says it is already initialised counts as success, because the state wanted here
  // has been reached.
  if (!initialised && !(initialised.error().kind == BindingErrorKind::Call &&
                        initialised.error().rv == kCkrCryptokiAlreadyInitialized)) {
    return std::unexpected(legacy_detail(initialised.error()));
  }
  second->keep_loaded_for_process();
  return {};
}

}  // namespace

Result<LoadedModule> try_load(const std::filesystem::path& path, ModuleVendor vendor) {
  auto module = Module::load(path);
  if (!module) return std::unexpected(PkcsError::module_load(path, module.error()));

  // Overwritten by each refusal. kInitFlags is not empty, so this holds a value whenever the loop
  // ends without returning, and the dereference further down relies on that.
  std::optional<BindingError> last_refusal;
  for (Ulong flags : kInitFlags) {
    auto accepted = module->initialize(flags);
    if (accepted) {
      kLog.trace("PKCS#11 C_Initialize accepted flags={} for {}", flags, path_text(path));
      return LoadedModule{path, std::move(*module), vendor};
    }
    kLog.trace("PKCS#11 C_Initialize rejected flags={} for {}: {}", flags, path_text(path),
               display(accepted.error()));
    last_refusal = accepted.error();
  }

  kLog.trace(
      "PKCS#11 C_Initialize failed with every flag combination for {}; trying the legacy "
      "NULL-argument path",
      path_text(path));
  if (auto legacy = legacy_initialize(path); !legacy) {
    kLog.warn("PKCS#11 legacy C_Initialize(NULL_PTR) failed for {}: {}", path_text(path),
              legacy.error());
    // The caller gets the refusal of the last flag set, while the legacy failure stays in the log.
    return std::unexpected(PkcsError::module_load(path, *last_refusal));
  }
  kLog.trace("PKCS#11 C_Initialize(NULL_PTR) accepted for {} (legacy path)", path_text(path));
  return LoadedModule{path, std::move(*module), vendor};
}

}  // namespace kalvex::pkcs11::loader
