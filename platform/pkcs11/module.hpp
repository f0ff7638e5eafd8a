#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "platform/pkcs11/binding_error.hpp"
#include "platform/pkcs11/constants.hpp"

namespace kalvex::pkcs11 {

// One attribute of a search template.
struct Attribute {
  Ulong type;
  Bytes value;

  static Attribute of_ulong(Ulong type, Ulong value);
  static Attribute of_bool(Ulong type, bool value);
  static Attribute of_bytes(Ulong type, ByteView value);
};

// A CK_ULONG attribute value as the token returned it; none for another size.
std::optional<Ulong> read_ulong(ByteView value);

// The fields of CK_TOKEN_INFO callers use; texts with their blank padding removed.
struct TokenInfo {
  std::string label;
  std::string manufacturer_id;
  std::string model;
  std::string serial_number;
  Ulong flags = 0;
};

class Session;

// A loaded PKCS#11 module: the library and its function list, shared by
// reference count. Releasing the last copy (sessions included) unloads the
// library; C_Finalize is called only when asked for (finalize).
class Module {
 public:
  // Opens the library and takes its function list: the default interface of
  // C_GetInterface where the module exports it and reports version 3 or
  // later, else the list of C_GetFunctionList.
  static BindingResult<Module> load(const std::filesystem::path& path);
  // Takes the list from C_GetFunctionList only, the way older middleware expects.
  static BindingResult<Module> load_function_list(const std::filesystem::path& path);

  // C_Initialize with a CK_C_INITIALIZE_ARGS holding `flags`, no mutex
  // callbacks and no reserved pointer.
  BindingResult<void> initialize(Ulong flags) const;
  // C_Initialize(NULL).
  BindingResult<void> initialize_null() const;
  // C_Finalize(NULL): for a process that is done with the module, after its
  // sessions are closed.
  BindingResult<void> finalize() const;

  // C_GetSlotList, asked again while the module answers CKR_BUFFER_TOO_SMALL.
  BindingResult<std::vector<Ulong>> slot_list(bool token_present) const;
  BindingResult<TokenInfo> token_info(Ulong slot) const;
  BindingResult<Session> open_session(Ulong slot, Ulong flags) const;

  void keep_loaded_for_process() const;

  struct Impl;

 private:
  explicit Module(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

// An open session; C_CloseSession when released.
class Session {
 public:
  Session(Session&& other) noexcept;
  Session& operator=(Session&& other) noexcept;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  Ulong handle() const { return handle_; }

  // The PIN travels only as a view; nothing here keeps a copy.
  BindingResult<void> login(Ulong user_type, ByteView pin) const;
  BindingResult<void> logout() const;

  // C_FindObjectsInit, C_FindObjects in batches until none is returned, then
  // C_FindObjectsFinal (also after a failed batch). Any failure drops the
  // handles found so far.
  BindingResult<std::vector<Ulong>> find_objects(std::span<const Attribute> search,
                                                 Ulong batch = 10) const;

  // Two-pass C_GetAttributeValue, lengths then values. An attribute the token
  // marks sensitive, invalid or unavailable comes back as none.
  BindingResult<std::vector<std::optional<Bytes>>> attributes(Ulong object,
                                                              std::span<const Ulong> types) const;

  // C_SignInit with the mechanism (and its parameter bytes, if any), then
  // two-pass C_Sign.
  BindingResult<Bytes> sign(Ulong key, Ulong mechanism, ByteView parameter, ByteView data) const;

 private:
  friend class Module;
  Session(std::shared_ptr<Module::Impl> module, Ulong handle)
      : module_(std::move(module)), handle_(handle) {}
  std::shared_ptr<Module::Impl> module_;
  Ulong handle_ = 0;
};

}  // namespace kalvex::pkcs11
