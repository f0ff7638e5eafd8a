/*
 * Loads a PKCS#11 module and wraps its C function list in calls that return a value or a
 * BindingError. Loading opens the library, picks a function list and stores both in one Impl,
 * which the Module and the sessions it opens share, so the code behind the list stays mapped while
 * one of them can still call it. Control normally runs from load through initialize, slot_list and
 * open_session to the work on a Session. Calls whose result size is unknown ask for the length
 * first and fetch the data second.
 */
#include "platform/pkcs11/module.hpp"

#include <p11-kit/pkcs11.h>

#include <cstring>
#include <string_view>
#include <utility>

#include "platform/pkcs11/library.hpp"

namespace kalvex::pkcs11 {

// The header we build against is PKCS#11 2.40, which lacks the version 3
// interface query; its ABI is fixed by the standard.
namespace {

// The module hands back a pointer to a structure of this layout, so the order and types of the
// fields must stay as they are.
struct Interface3 {
  CK_UTF8CHAR* name;
  void* function_list;
  CK_FLAGS flags;
};
using GetInterfaceFn = CK_RV (*)(CK_UTF8CHAR*, CK_VERSION*, Interface3**, CK_FLAGS);

}  // namespace

// The function list is borrowed from the module and is valid only while the library is loaded.
// Keeping both in one shared object ties their lifetimes together.
struct Module::Impl {
  Library library;
  CK_FUNCTION_LIST* functions;
};

namespace {

BindingResult<CK_FUNCTION_LIST*> list_from_get_function_list(const Library& library) {
  auto symbol = library.symbol("C_GetFunctionList");
  if (!symbol) return std::unexpected(symbol.error());
  auto get_list = reinterpret_cast<CK_C_GetFunctionList>(*symbol);
  CK_FUNCTION_LIST* list = nullptr;
  const CK_RV rv = get_list(&list);
  if (rv != CKR_OK) return std::unexpected(BindingError::call("C_GetFunctionList", rv));
  // A module can answer CKR_OK and still leave the pointer null. Reporting that here lets the rest
  // of the code use the list without checking it.
  if (list == nullptr) {
    return std::unexpected(
        BindingError{BindingErrorKind::NullFunctionList, "C_GetFunctionList", kCkrOk, {}});
  }
  return list;
}

// The default interface when it is of version 3 or later; none when the
// module does not offer one.
BindingResult<CK_FUNCTION_LIST*> list_from_get_interface(const Library& library) {
  auto symbol = library.symbol("C_GetInterface");
  // A missing export is not a failure: the null list tells open_module to fall back to
  // C_GetFunctionList. An export that returns an error does fail the load.
  if (!symbol) return static_cast<CK_FUNCTION_LIST*>(nullptr);
  auto get_interface = reinterpret_cast<GetInterfaceFn>(*symbol);
  Interface3* interface = nullptr;
  // A null name and a null version ask for the module's default interface, whatever it is.
  const CK_RV rv = get_interface(nullptr, nullptr, &interface, 0);
  if (rv != CKR_OK) return std::unexpected(BindingError::call("C_GetInterface", rv));
  if (interface == nullptr || interface->function_list == nullptr) {
    return static_cast<CK_FUNCTION_LIST*>(nullptr);
  }
  // Every function list starts with its version; a 3.x list extends the 2.x layout.
  auto* list = static_cast<CK_FUNCTION_LIST*>(interface->function_list);
  // A default interface of version 2.40 has major 2 and gives null, so the list then comes from
  // C_GetFunctionList; version 3.0 is taken as it is.
  return list->version.major >= 3 ? list : nullptr;
}

BindingResult<std::shared_ptr<Module::Impl>> open_module(const std::filesystem::path& path,
                                                         bool try_interface) {
  // The library is a local owner until the last line, so each early return below also closes it.
  // The list pointer stays valid across the final move because moving a Library passes on the
  // handle without unloading anything.
  auto library = Library::open(path);
  if (!library) return std::unexpected(library.error());
  CK_FUNCTION_LIST* list = nullptr;
  if (try_interface) {
    auto from_interface = list_from_get_interface(*library);
    if (!from_interface) return std::unexpected(from_interface.error());
    list = *from_interface;
  }
  if (list == nullptr) {
    auto from_list = list_from_get_function_list(*library);
    if (!from_list) return std::unexpected(from_list.error());
    list = *from_list;
  }
  return std::make_shared<Module::Impl>(Module::Impl{std::move(*library), list});
}

BindingError missing(std::string_view function) {
  return {BindingErrorKind::FunctionMissing, std::string(function), kCkrOk, {}};
}

// Calls a function-list entry, turning a null entry and a failing return
// value into a BindingError.
template <class Fn, class... Args>
BindingResult<void> invoke(Fn fn, std::string_view name, Args&&... args) {
  // Function lists may hold null for functions a module does not provide, so the entry is tested
  // before the call.
  if (fn == nullptr) return std::unexpected(missing(name));
  const CK_RV rv = fn(std::forward<Args>(args)...);
  if (rv != CKR_OK) return std::unexpected(BindingError::call(name, rv));
  return {};
}

// The field has a fixed width and no terminator, so its size must be passed. With "Key 1" and 27
// blanks in a 32-byte label, the last non-blank is at index 4 and the text is cut at 5; the inner
// blank stays. A field of blanks only gives an empty string.
std::string padded_text(const unsigned char* field, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(field), size);
  const std::size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// With these two codes C_GetAttributeValue has still processed the other attributes in the
// template, so the answer is usable and only the affected entries are marked unavailable.
bool skippable_attribute_rv(CK_RV rv) {
  return rv == CKR_ATTRIBUTE_SENSITIVE || rv == CKR_ATTRIBUTE_TYPE_INVALID;
}

}  // namespace

Attribute Attribute::of_ulong(Ulong type, Ulong value) {
  Bytes bytes(sizeof value);
  // The value is stored in the machine's own byte order and width, as the module reads it from
  // memory; read_ulong is the reverse.
  std::memcpy(bytes.data(), &value, sizeof value);
  return {type, std::move(bytes)};
}

Attribute Attribute::of_bool(Ulong type, bool value) {
  return {type, Bytes{static_cast<std::uint8_t>(value ? CK_TRUE : CK_FALSE)}};
}

Attribute Attribute::of_bytes(Ulong type, ByteView value) {
  return {type, Bytes(value.begin(), value.end())};
}

std::optional<Ulong> read_ulong(ByteView value) {
  Ulong out = 0;
  // The exact size is required, so with an 8-byte Ulong a 4-byte value gives none instead of a
  // partly filled number. The copy also avoids reading through a pointer that may be misaligned.
  if (value.size() != sizeof out) return std::nullopt;
  std::memcpy(&out, value.data(), sizeof out);
  return out;
}

BindingResult<Module> Module::load(const std::filesystem::path& path) {
  auto impl = open_module(path, true);
  if (!impl) return std::unexpected(impl.error());
  return Module(std::move(*impl));
}

BindingResult<Module> Module::load_function_list(const std::filesystem::path& path) {
  auto impl = open_module(path, false);
  if (!impl) return std::unexpected(impl.error());
  return Module(std::move(*impl));
}

BindingResult<void> Module::initialize(Ulong flags) const {
  CK_C_INITIALIZE_ARGS args{};
  args.CreateMutex = nullptr;
  args.DestroyMutex = nullptr;
  args.LockMutex = nullptr;
  args.UnlockMutex = nullptr;
  args.flags = flags;
  args.pReserved = nullptr;
  return invoke(impl_->functions->C_Initialize, "C_Initialize", &args);
}

BindingResult<void> Module::initialize_null() const {
  return invoke(impl_->functions->C_Initialize, "C_Initialize", nullptr);
}

BindingResult<void> Module::finalize() const {
  return invoke(impl_->functions->C_Finalize, "C_Finalize", nullptr);
}

BindingResult<std::vector<Ulong>> Module::slot_list(bool token_present) const {
  const auto fn = impl_->functions->C_GetSlotList;
  if (fn == nullptr) return std::unexpected(missing("C_GetSlotList"));
  const CK_BBOOL present = token_present ? CK_TRUE : CK_FALSE;
  // The number of slots can change between the two calls. If the first reports 1 and a second slot
  // appears, the fetch answers CKR_BUFFER_TOO_SMALL and the count is taken afresh. If slots vanish
  // instead, the resize drops the unused tail.
  for (;;) {
    CK_ULONG count = 0;
    CK_RV rv = fn(present, nullptr, &count);
    if (rv != CKR_OK) return std::unexpected(BindingError::call("C_GetSlotList", rv));
    std::vector<CK_SLOT_ID> slots(count);
    rv = fn(present, slots.data(), &count);
    if (rv == CKR_BUFFER_TOO_SMALL) continue;
    if (rv != CKR_OK) return std::unexpected(BindingError::call("C_GetSlotList", rv));
    slots.resize(count);
    return std::vector<Ulong>(slots.begin(), slots.end());
  }
}

BindingResult<TokenInfo> Module::token_info(Ulong slot) const {
  CK_TOKEN_INFO info{};
  if (auto r = invoke(impl_->functions->C_GetTokenInfo, "C_GetTokenInfo", slot, &info); !r) {
    return std::unexpected(r.error());
  }
  return TokenInfo{padded_text(info.label, sizeof info.label),
                   padded_text(info.manufacturerID, sizeof info.manufacturerID),
                   padded_text(info.model, sizeof info.model),
                   padded_text(info.serialNumber, sizeof info.serialNumber), info.flags};
}

BindingResult<Session> Module::open_session(Ulong slot, Ulong flags) const {
  CK_SESSION_HANDLE handle = 0;
  if (auto r = invoke(impl_->functions->C_OpenSession, "C_OpenSession", slot, flags, nullptr,
                      nullptr, &handle);
      !r) {
    return std::unexpected(r.error());
  }
  // The session takes its own reference to the Impl, so it may outlive the Module that opened it.
  return Session(impl_, handle);
}

void Module::keep_loaded_for_process() const { impl_->library.keep_loaded_for_process(); }

Session::Session(Session&& other) noexcept
    : module_(std::move(other.module_)), handle_(std::exchange(other.handle_, 0)) {}

Session& Session::operator=(Session&& other) noexcept {
  if (this != &other) {
    // The old session moves into a local, which closes it at the end of this block, after the new
    // one has been taken over.
    Session previous(std::move(*this));
    module_ = std::move(other.module_);
    handle_ = std::exchange(other.handle_, 0);
  }
  return *this;
}

Session::~Session() {
  // A moved-from session has no module and closes nothing. The member reference is released only
  // after this body, so the library is still mapped during the call.
  if (module_ && module_->functions->C_CloseSession != nullptr) {
    module_->functions->C_CloseSession(handle_);
  }
}

BindingResult<void> Session::login(Ulong user_type, ByteView pin) const {
  return invoke(module_->functions->C_Login, "C_Login", handle_, user_type,
                const_cast<CK_UTF8CHAR*>(pin.data()), static_cast<CK_ULONG>(pin.size()));
}

BindingResult<void> Session::logout() const {
  return invoke(module_->functions->C_Logout, "C_Logout", handle_);
}

BindingResult<std::vector<Ulong>> Session::find_objects(std::span<const Attribute> search,
                                                        Ulong batch) const {
  const CK_FUNCTION_LIST* f = module_->functions;
  std::vector<CK_ATTRIBUTE> attributes;
  attributes.reserve(search.size());
  for (const Attribute& a : search) {
    // The template points into the caller's attributes without copying; the casts are there
    // because the C structure has no const pointers.
    attributes.push_back(
        {a.type, const_cast<std::uint8_t*>(a.value.data()), static_cast<CK_ULONG>(a.value.size())});
  }
  if (auto r = invoke(f->C_FindObjectsInit, "C_FindObjectsInit", handle_, attributes.data(),
                      static_cast<CK_ULONG>(attributes.size()));
      !r) {
    return std::unexpected(r.error());
  }
  std::vector<Ulong> found;
  BindingResult<void> outcome;
  // A batch of 0 would ask for no handles, and the count of 0 would look like the end of the
  // search, so it becomes 1. With 23 matches and a batch of 10 the calls return 10, 10, 3 and then
  // 0, which ends the loop.
  std::vector<CK_OBJECT_HANDLE> chunk(batch == 0 ? 1 : batch);
  for (;;) {
    CK_ULONG count = 0;
    outcome = invoke(f->C_FindObjects, "C_FindObjects", handle_, chunk.data(),
                     static_cast<CK_ULONG>(chunk.size()), &count);
    if (!outcome || count == 0) break;
    // The minimum keeps the copy inside the chunk even if the module reports more handles than it
    // was given room for.
    found.insert(found.end(), chunk.begin(),
                 chunk.begin() + std::min<CK_ULONG>(count, chunk.size()));
  }
  // The search must be ended even after a failed batch, since a session left with an active search
  // refuses the next C_FindObjectsInit. The batch error, being the earlier one, is reported first.
  auto finished = invoke(f->C_FindObjectsFinal, "C_FindObjectsFinal", handle_);
  if (!outcome) return std::unexpected(outcome.error());
  if (!finished) return std::unexpected(finished.error());
  return found;
}

BindingResult<std::vector<std::optional<Bytes>>> Session::attributes(
    Ulong object, std::span<const Ulong> types) const {
  const auto fn = module_->functions->C_GetAttributeValue;
  if (fn == nullptr) return std::unexpected(missing("C_GetAttributeValue"));
  std::vector<CK_ATTRIBUTE> query;
  // A null value pointer makes the module fill in only the length.
  for (Ulong type : types) query.push_back({type, nullptr, 0});
  CK_RV rv = fn(handle_, object, query.data(), static_cast<CK_ULONG>(query.size()));
  if (rv != CKR_OK && !skippable_attribute_rv(rv)) {
    return std::unexpected(BindingError::call("C_GetAttributeValue", rv));
  }
  std::vector<std::optional<Bytes>> values(query.size());
  std::vector<CK_ATTRIBUTE> fetch;
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < query.size(); ++i) {
    // The marker is the largest CK_ULONG, not a length, so it must be caught before it is used to
    // size a buffer.
    if (query[i].ulValueLen == CK_UNAVAILABLE_INFORMATION) continue;
    values[i].emplace(query[i].ulValueLen);
    // These pointers stay valid because values already has its full size and its buffers are not
    // resized until the second call is done. If the middle one of three types is unavailable,
    // fetch has two entries and positions holds 0 and 2.
    fetch.push_back({query[i].type, values[i]->data(), query[i].ulValueLen});
    positions.push_back(i);
  }
  if (fetch.empty()) return values;
  rv = fn(handle_, object, fetch.data(), static_cast<CK_ULONG>(fetch.size()));
  if (rv != CKR_OK && !skippable_attribute_rv(rv)) {
    return std::unexpected(BindingError::call("C_GetAttributeValue", rv));
  }
  for (std::size_t k = 0; k < fetch.size(); ++k) {
    auto& value = values[positions[k]];
    // An attribute can become unavailable or change its length between the passes. Only a length
    // that fits the buffer is accepted, and a shorter one trims it.
    if (fetch[k].ulValueLen == CK_UNAVAILABLE_INFORMATION || fetch[k].ulValueLen > value->size()) {
      value.reset();
    } else {
      value->resize(fetch[k].ulValueLen);
    }
  }
  return values;
}

BindingResult<Bytes> Session::sign(Ulong key, Ulong mechanism, ByteView parameter,
                                   ByteView data) const {
  const CK_FUNCTION_LIST* f = module_->functions;
  CK_MECHANISM mech{mechanism,
                    parameter.empty() ? nullptr : const_cast<std::uint8_t*>(parameter.data()),
                    static_cast<CK_ULONG>(parameter.size())};
  if (auto r = invoke(f->C_SignInit, "C_SignInit", handle_, &mech, key); !r) {
    return std::unexpected(r.error());
  }
  if (f->C_Sign == nullptr) return std::unexpected(missing("C_Sign"));
  auto* input = const_cast<std::uint8_t*>(data.data());
  CK_ULONG length = 0;
  // Asking for the length with a null output leaves the signing operation active, so the second
  // call can finish it without another C_SignInit.
  CK_RV rv = f->C_Sign(handle_, input, static_cast<CK_ULONG>(data.size()), nullptr, &length);
  if (rv != CKR_OK) return std::unexpected(BindingError::call("C_Sign", rv));
  Bytes signature(length);
  rv = f->C_Sign(handle_, input, static_cast<CK_ULONG>(data.size()), signature.data(), &length);
  if (rv != CKR_OK) return std::unexpected(BindingError::call("C_Sign", rv));
  // The first length may be an upper bound; the second call sets the real one.
  signature.resize(length);
  return signature;
}

}  // namespace kalvex::pkcs11
