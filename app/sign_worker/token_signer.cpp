/*
 * Drives a PKCS#11 module to sign SHA-256 hashes with an RSA key or to check a PIN.
 * open_signing_session loads the module, picks the slot, logs in and finds the key, in that order,
 * so the PIN is sent only once a single token has been settled on. sign_with can then be called
 * repeatedly on the open session, and close_signing_session ends it. sign_hash does this for one
 * hash, while check_pin stops after the login. Each failure carries the exit code for the process
 * and a text naming the step.
 */
#include "app/sign_worker/token_signer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/hex.hpp"
#include "platform/pkcs11/module.hpp"

namespace kalvex::sign_worker {
namespace {

using pkcs11::Ulong;

// sign_with puts these 19 bytes before the 32-byte hash, so the token is given 51 bytes.
// CKM_RSA_PKCS only pads and signs its input; it neither hashes nor adds this prefix itself.
constexpr std::array<std::uint8_t, 19> kSha256DigestInfoPrefix = {
    0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
    0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};

Failure failure(int code, std::string_view step, const pkcs11::BindingError& e) {
  return {code, fmt::format("{}: {}", step, pkcs11::display(e))};
}

bool is_rv(const pkcs11::BindingError& e, Ulong rv) {
  return e.kind == pkcs11::BindingErrorKind::Call && e.rv == rv;
}

Result<pkcs11::Module> load_module(const std::string& path) {
  auto module = pkcs11::Module::load(path);
  if (!module)
    return std::unexpected(
        failure(token_child::kSignExitModuleLoad, "load " + path, module.error()));
  // Some middleware refuses one initialisation form and accepts another.
  auto initialised = module->initialize(pkcs11::kCkfOsLockingOk);
  if (!initialised) initialised = module->initialize(0);
  if (!initialised) initialised = module->initialize_null();
  // Only the error of the last form tried is reported.
  if (!initialised) {
    return std::unexpected(
        failure(token_child::kSignExitModuleLoad, "C_Initialize", initialised.error()));
  }
  return std::move(*module);
}

Result<std::vector<Ulong>> token_slots(const pkcs11::Module& module) {
  auto slots = module.slot_list(true);
  if (!slots)
    return std::unexpected(failure(token_child::kSignExitProtocol, "slot list", slots.error()));
  // A token that was never initialised (such as a soft token's spare slot)
  // holds no key and must not be offered the PIN.
  std::erase_if(*slots, [&](Ulong slot) {
    // A slot whose token information cannot be read stays in the list; only a token that clearly
    // reports itself uninitialised is dropped.
    auto info = module.token_info(slot);
    return info && (info->flags & pkcs11::kCkfTokenInitialized) == 0;
  });
  if (slots->empty())
    return std::unexpected(Failure{token_child::kSignExitProtocol, "no token present"});
  return std::move(*slots);
}

// Searches without a login, so the right token can be found before the PIN is sent anywhere. A
// session or search that fails counts as not holding the certificate.
bool holds_certificate(const pkcs11::Module& module, Ulong slot, ByteView ckaid) {
  auto session = module.open_session(slot, pkcs11::kCkfSerialSession);
  if (!session) return false;
  const pkcs11::Attribute search[] = {
      pkcs11::Attribute::of_ulong(pkcs11::kCkaClass, pkcs11::kCkoCertificate),
      pkcs11::Attribute::of_bytes(pkcs11::kCkaId, ckaid)};
  auto found = session->find_objects(search);
  return found && !found->empty();
}

// The slot whose token the PIN is meant for.
Result<Ulong> choose_slot(const pkcs11::Module& module, ByteView ckaid) {
  auto slots = token_slots(module);
  if (!slots) return std::unexpected(slots.error());
  // Without a CKA_ID nothing tells the tokens apart, so only a single one is accepted.
  if (ckaid.empty()) {
    if (slots->size() == 1) return slots->front();
    return std::unexpected(
        Failure{token_child::kSignExitAmbiguousKey,
                fmt::format("no CKA_ID given and {} tokens present", slots->size())});
  }
  // With two tokens, the one that holds the certificate is chosen; if neither or both do, the run
  // fails with "0 of 2" or "2 of 2". Guessing could spend a PIN try on the wrong card.
  std::vector<Ulong> holders;
  std::ranges::copy_if(*slots, std::back_inserter(holders),
                       [&](Ulong slot) { return holds_certificate(module, slot, ckaid); });
  if (holders.size() == 1) return holders.front();
  // A lone token may hold the key without a visible certificate, so it is accepted and
  // find_private_key settles the matter after login.
  if (holders.empty() && slots->size() == 1) return slots->front();
  return std::unexpected(Failure{token_child::kSignExitAmbiguousKey,
                                 fmt::format("{} of {} tokens hold a certificate with CKA_ID {}",
                                             holders.size(), slots->size(), hex::encode(ckaid))});
}

// These return values mean that the PIN itself was refused, which log_in reports as LoginFailed;
// other login errors become Protocol.
bool is_pin_refusal(const pkcs11::BindingError& e) {
  return is_rv(e, pkcs11::kCkrPinIncorrect) || is_rv(e, pkcs11::kCkrPinInvalid) ||
         is_rv(e, pkcs11::kCkrPinLenRange) || is_rv(e, pkcs11::kCkrPinLocked) ||
         is_rv(e, pkcs11::kCkrPinExpired);
}

Result<pkcs11::Session> log_in(const pkcs11::Module& module, Ulong slot, ByteView pin) {
  auto session = module.open_session(slot, pkcs11::kCkfSerialSession);
  if (!session)
    return std::unexpected(
        failure(token_child::kSignExitProtocol, "open session", session.error()));
  auto login = session->login(pkcs11::kCkuUser, pin);
  // In PKCS#11 the login state belongs to the application's use of the token, not to one session,
  // so an existing login also serves this session.
  if (!login && !is_rv(login.error(), pkcs11::kCkrUserAlreadyLoggedIn)) {
    const int code = is_pin_refusal(login.error()) ? token_child::kSignExitLoginFailed
                                                   : token_child::kSignExitProtocol;
    return std::unexpected(failure(code, "login", login.error()));
  }
  return std::move(*session);
}

// Needs a logged-in session, as private keys are normally hidden before login. Exactly one key
// must match: none and several both give AmbiguousKey. With an empty CKA_ID each private key that
// may sign is a candidate, so a token with two of them is refused.
Result<Ulong> find_private_key(const pkcs11::Session& session, ByteView ckaid) {
  std::vector<pkcs11::Attribute> search = {
      pkcs11::Attribute::of_ulong(pkcs11::kCkaClass, pkcs11::kCkoPrivateKey)};
  if (ckaid.empty()) {
    search.push_back(pkcs11::Attribute::of_bool(pkcs11::kCkaSign, true));
  } else {
    search.push_back(pkcs11::Attribute::of_bytes(pkcs11::kCkaId, ckaid));
  }
  auto keys = session.find_objects(search);
  if (!keys)
    return std::unexpected(
        failure(token_child::kSignExitProtocol, "find private key", keys.error()));
  if (keys->size() != 1) {
    return std::unexpected(Failure{
        token_child::kSignExitAmbiguousKey,
        fmt::format("{} private keys match CKA_ID \"{}\"", keys->size(), hex::encode(ckaid))});
  }
  return keys->front();
}

}  // namespace

Result<SigningSession> open_signing_session(const Request& request, ByteView pin) {
  auto module = load_module(request.module_path);
  if (!module) return std::unexpected(module.error());
  auto slot = choose_slot(*module, request.ckaid);
  if (!slot) return std::unexpected(slot.error());
  auto session = log_in(*module, *slot, pin);
  if (!session) return std::unexpected(session.error());
  auto key = find_private_key(*session, request.ckaid);
  // The login has succeeded by now, so this failure has to log out; the earlier ones had no login
  // to undo.
  if (!key) {
    (void)session->logout();
    return std::unexpected(key.error());
  }
  // Module and session move out together, as the session and the key handle are of use only while
  // the module stays loaded.
  return SigningSession{std::move(*module), std::move(*session), *key};
}

// Leaves the login in place, so a held session can call it for hash after hash, even after one has
// failed.
Result<Bytes> sign_with(const SigningSession& signer, const Hash& hash) {
  Bytes digest_info(kSha256DigestInfoPrefix.begin(), kSha256DigestInfoPrefix.end());
  digest_info.insert(digest_info.end(), hash.begin(), hash.end());
  auto signature = signer.session.sign(signer.key, pkcs11::kCkmRsaPkcs, {}, digest_info);
  if (!signature)
    return std::unexpected(failure(token_child::kSignExitProtocol, "sign", signature.error()));
  return std::move(*signature);
}

// Takes the signer by value to end its life here. The order matters: logout needs the open
// session, and the inner block closes that session before finalize shuts the module down. Results
// are ignored, since nothing is left to undo.
void close_signing_session(SigningSession signer) {
  (void)signer.session.logout();
  { const pkcs11::Session closed = std::move(signer.session); }  // C_CloseSession
  (void)signer.module.finalize();
}

Result<Bytes> sign_hash(const Request& request, ByteView pin) {
  auto signer = open_signing_session(request, pin);
  if (!signer) return std::unexpected(signer.error());
  auto signature = sign_with(*signer, request.hash);
  (void)signer->session.logout();
  // Returned after the logout whether signing worked or not, so a failed signature does not leave
  // the token logged in.
  return signature;
}

Result<void> check_pin(const Request& request, ByteView pin) {
  auto module = load_module(request.module_path);
  if (!module) return std::unexpected(module.error());
  auto slots = token_slots(*module);
  if (!slots) return std::unexpected(slots.error());
  // A PIN check brings no CKA_ID to choose by, so the count is settled before the PIN is sent.
  if (slots->size() != 1) {
    return std::unexpected(Failure{
        token_child::kSignExitProtocol,
        fmt::format("the PIN check needs exactly one token, {} are present", slots->size())});
  }
  auto session = log_in(*module, slots->front(), pin);
  if (!session) return std::unexpected(session.error());
  (void)session->logout();
  return {};
}

}  // namespace kalvex::sign_worker
