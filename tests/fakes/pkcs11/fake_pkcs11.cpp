// A fake PKCS#11 module for tests: what SoftHSM cannot show (hangs, crashes,
// noise on stdout, refused init flags, chosen token flags, PIN lockout).
// Behaviour is read from the environment when the function list is asked for:
//
//   FAKE_P11_CERTS        "slot:der_file[:ckaid_hex];..."  certificate objects; an
//                         entry with a CKA_ID also gets a private key with that id.
//                         der_file "-" gives an object without CKA_VALUE.
//   FAKE_P11_EMPTY_SLOTS  "3,4"  further slots with a token and no objects
//                         (without any slot variable: one empty slot, 1)
//   FAKE_P11_NO_TOKEN     "1"  no slot holds a token
//   FAKE_P11_BAD_SESSION_SLOTS "1"  C_OpenSession fails there (CKR_DEVICE_ERROR)
//   FAKE_P11_SLOTLIST_RV  "0x30"  C_GetSlotList answers this
//   FAKE_P11_FIND_RV      "0x30"  C_FindObjects answers this
//   FAKE_P11_INIT_ACCEPT  "0,2,null"  C_Initialize flag values accepted
//                         (default: all; "null" is C_Initialize(NULL))
//   FAKE_P11_INIT_REFUSE_RV "0x191"  what a refused C_Initialize answers
//                         (default CKR_ARGUMENTS_BAD)
//   FAKE_P11_HANG         stage where the call never returns
//   FAKE_P11_CRASH        stage where the process aborts (SIGABRT, which sanitizers
//                         leave alone, unlike SIGSEGV)
//   FAKE_P11_NOISE        "initialize,find,exit"  stages that print noise on stdout
//   FAKE_P11_NOISE_TEXT   the noise (default "fake-p11 noise\n")
//   FAKE_P11_DAEMON       pid file: C_Initialize forks a detached process that
//                         keeps stdout and stderr open for 30 s
//   FAKE_P11_TOKEN_FLAGS  a number, or names added to the usual flags:
//                         "count_low,final_try,locked,to_be_changed"
//   FAKE_P11_SLOT_TOKEN_FLAGS "2=locked;3=final_try"  the same per slot
//   FAKE_P11_REFUSAL_FILE a file each refused C_Login adds a line to, so the
//                         other processes of a run see the refusals
//   FAKE_P11_FLAGS_AFTER_REFUSAL "final_try,count_low;locked"  after the n-th
//                         refusal, the n-th entry (the last from then on)
//                         holds for every slot, in the form of FAKE_P11_TOKEN_FLAGS
//   FAKE_P11_TOKEN_INFO_RV what C_GetTokenInfo answers (the flags unreadable)
//   FAKE_P11_FLAGS_AFTER "C_Sign:1=final_try"  these flags instead, once the call
//                         log (shared by every process loading the module) holds
//                         that many lines beginning so ("C_Login rv=0:1=" : the
//                         usual flags after a successful login, as a card
//                         resets its counters)
//   FAKE_P11_PIN          the user PIN (default "1234")
//   FAKE_P11_LOGIN_RV     what C_Login answers, whatever the PIN
//   FAKE_P11_SIGN_RV      what C_Sign answers
//   FAKE_P11_SIGN_DELAY_MS  how long each C_Sign takes (a smart card's pace)
//   FAKE_P11_SIGN_KEY     a PEM private key: C_Sign answers the real RSA
//                         PKCS#1 v1.5 signature of its input with it
//   FAKE_P11_DUPLICATE_KEYS "1"  two private keys per CKA_ID
//   FAKE_P11_CALL_LOG     file that gets one line per call ("C_Initialize flags=2 rv=0",
//                         "C_Login rv=0", "C_Sign length=51", "C_Logout", "C_Finalize")
//
// Stages: get_function_list, initialize, slot_list, token_info, open_session,
// find, attributes, login, sign, logout. Without FAKE_P11_SIGN_KEY, C_Sign
// returns "FAKESIG:" followed by the input.
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <p11-kit/pkcs11.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string piece;
  while (std::getline(in, piece, sep)) {
    if (!piece.empty()) out.push_back(piece);
  }
  return out;
}

bool in_list(const std::string& list, std::string_view item) {
  for (const auto& p : split(list, ',')) {
    if (p == item) return true;
  }
  return false;
}

CK_RV rv_from(const std::string& text, CK_RV fallback) {
  return text.empty() ? fallback : std::strtoul(text.c_str(), nullptr, 0);
}

std::vector<unsigned char> from_hex(const std::string& hex) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

struct Object {
  CK_OBJECT_CLASS klass;
  CK_SLOT_ID slot;
  std::optional<std::vector<unsigned char>> value;
  std::vector<unsigned char> id;
  bool has_id;
};

struct Session {
  CK_SLOT_ID slot;
  std::vector<CK_OBJECT_HANDLE> pending;  // of a running search
  bool searching = false;
  CK_OBJECT_HANDLE sign_key = 0;
};

struct State {
  std::mutex mutex;
  bool initialized = false;
  bool logged_in = false;
  std::map<CK_OBJECT_HANDLE, Object> objects;
  std::set<CK_SLOT_ID> slots;
  std::map<CK_SESSION_HANDLE, Session> sessions;
  CK_SESSION_HANDLE next_session = 1;
};

State& state() {
  static State s;
  return s;
}

void log_call(const std::string& line) {
  const std::string path = env("FAKE_P11_CALL_LOG");
  if (path.empty()) return;
  std::ofstream(path, std::ios::app) << line << "\n";
}

void print_noise() {
  std::string text = env("FAKE_P11_NOISE_TEXT");
  if (text.empty()) text = "fake-p11 noise\n";
  const ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
  (void)ignored;
}

// The misbehaviours every stage can be asked for.
void stage(std::string_view name) {
  if (env("FAKE_P11_HANG") == name) {
    for (;;) ::pause();
  }
  if (env("FAKE_P11_CRASH") == name) std::abort();
  if (in_list(env("FAKE_P11_NOISE"), name)) print_noise();
}

void load_objects(State& s) {
  s.objects.clear();
  s.slots.clear();
  CK_OBJECT_HANDLE next = 100;
  const bool duplicate_keys = env("FAKE_P11_DUPLICATE_KEYS") == "1";
  for (const auto& entry : split(env("FAKE_P11_CERTS"), ';')) {
    const auto parts = split(entry, ':');
    if (parts.size() < 2) continue;
    Object cert{CKO_CERTIFICATE, std::stoul(parts[0]), std::nullopt, {}, parts.size() > 2};
    if (parts[1] != "-") {
      std::ifstream file(parts[1], std::ios::binary);
      cert.value.emplace(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (cert.has_id) cert.id = from_hex(parts[2]);
    s.slots.insert(cert.slot);
    s.objects[next++] = cert;
    if (cert.has_id) {
      Object key{CKO_PRIVATE_KEY, cert.slot, std::nullopt, cert.id, true};
      s.objects[next++] = key;
      if (duplicate_keys) s.objects[next++] = key;
    }
  }
  for (const auto& slot : split(env("FAKE_P11_EMPTY_SLOTS"), ',')) s.slots.insert(std::stoul(slot));
  if (s.slots.empty()) s.slots.insert(1);
}

std::size_t call_log_lines(std::string_view prefix) {
  std::ifstream log(env("FAKE_P11_CALL_LOG"));
  std::size_t count = 0;
  for (std::string line; std::getline(log, line);) count += line.starts_with(prefix);
  return count;
}

// How many lines FAKE_P11_REFUSAL_FILE holds.
std::size_t refusal_count() {
  std::ifstream file(env("FAKE_P11_REFUSAL_FILE"));
  std::size_t lines = 0;
  for (std::string line; std::getline(file, line);) ++lines;
  return lines;
}

// FAKE_P11_FLAGS_AFTER ("C_Sign:1=final_try") overrides the others once the
// call log holds that many such calls, FAKE_P11_FLAGS_AFTER_REFUSAL once a
// PIN was refused; FAKE_P11_SLOT_TOKEN_FLAGS ("2=locked;3=final_try") overrides
// FAKE_P11_TOKEN_FLAGS for the slots it names.
std::string token_flags_text(CK_SLOT_ID slot) {
  const std::string after_calls = env("FAKE_P11_FLAGS_AFTER");
  const auto colon = after_calls.rfind(':');
  const auto eq = after_calls.find('=', colon == std::string::npos ? 0 : colon);
  if (colon != std::string::npos && eq != std::string::npos &&
      call_log_lines(std::string_view(after_calls).substr(0, colon)) >=
          std::stoul(after_calls.substr(colon + 1, eq - colon - 1))) {
    return after_calls.substr(eq + 1);
  }
  if (const std::size_t refusals = refusal_count(); refusals > 0) {
    const auto after = split(env("FAKE_P11_FLAGS_AFTER_REFUSAL"), ';');
    if (!after.empty()) return after[std::min(refusals, after.size()) - 1];
  }
  for (const auto& entry : split(env("FAKE_P11_SLOT_TOKEN_FLAGS"), ';')) {
    const auto eq = entry.find('=');
    if (eq != std::string::npos && entry.substr(0, eq) == std::to_string(slot)) {
      return entry.substr(eq + 1);
    }
  }
  return env("FAKE_P11_TOKEN_FLAGS");
}

CK_FLAGS token_flags(CK_SLOT_ID slot) {
  const std::string text = token_flags_text(slot);
  CK_FLAGS flags = CKF_TOKEN_INITIALIZED | CKF_USER_PIN_INITIALIZED | CKF_LOGIN_REQUIRED;
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    return std::strtoul(text.c_str(), nullptr, 0);
  }
  if (in_list(text, "count_low")) flags |= CKF_USER_PIN_COUNT_LOW;
  if (in_list(text, "final_try")) flags |= CKF_USER_PIN_FINAL_TRY;
  if (in_list(text, "locked")) flags |= CKF_USER_PIN_LOCKED;
  if (in_list(text, "to_be_changed")) flags |= CKF_USER_PIN_TO_BE_CHANGED;
  return flags;
}

void start_daemon(const std::string& pid_file) {
  const pid_t pid = ::fork();
  if (pid != 0) return;
  ::setsid();
  std::ofstream(pid_file) << ::getpid() << "\n";
  ::sleep(30);
  ::_exit(0);
}

void fill(unsigned char* field, std::size_t size, std::string_view text) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(size, text.size()));
}

CK_RV fake_initialize(CK_VOID_PTR args) {
  stage("initialize");
  State& s = state();
  std::lock_guard lock(s.mutex);
  const std::string flags =
      args == nullptr ? "null" : std::to_string(static_cast<CK_C_INITIALIZE_ARGS*>(args)->flags);
  CK_RV rv = CKR_OK;
  if (s.initialized) {
    rv = CKR_CRYPTOKI_ALREADY_INITIALIZED;
  } else if (std::getenv("FAKE_P11_INIT_ACCEPT") != nullptr &&
             !in_list(env("FAKE_P11_INIT_ACCEPT"), flags)) {
    rv = rv_from(env("FAKE_P11_INIT_REFUSE_RV"), CKR_ARGUMENTS_BAD);
  }
  if (rv == CKR_OK) {
    s.initialized = true;
    load_objects(s);
    if (!env("FAKE_P11_DAEMON").empty()) start_daemon(env("FAKE_P11_DAEMON"));
  }
  log_call("C_Initialize flags=" + flags + " rv=" + std::to_string(rv));
  return rv;
}

CK_RV fake_finalize(CK_VOID_PTR) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.initialized = false;
  log_call("C_Finalize");
  return CKR_OK;
}

CK_RV fake_get_slot_list(CK_BBOOL token_present, CK_SLOT_ID_PTR list, CK_ULONG_PTR count) {
  stage("slot_list");
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
  if (const CK_RV rv = rv_from(env("FAKE_P11_SLOTLIST_RV"), CKR_OK); rv != CKR_OK) return rv;
  std::vector<CK_SLOT_ID> slots(s.slots.begin(), s.slots.end());
  if (token_present && env("FAKE_P11_NO_TOKEN") == "1") slots.clear();
  if (list == nullptr) {
    *count = slots.size();
    return CKR_OK;
  }
  if (*count < slots.size()) {
    *count = slots.size();
    return CKR_BUFFER_TOO_SMALL;
  }
  std::copy(slots.begin(), slots.end(), list);
  *count = slots.size();
  return CKR_OK;
}

CK_RV fake_get_token_info(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info) {
  stage("token_info");
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
  if (!s.slots.contains(slot) || env("FAKE_P11_NO_TOKEN") == "1") return CKR_TOKEN_NOT_PRESENT;
  if (const CK_RV rv = rv_from(env("FAKE_P11_TOKEN_INFO_RV"), CKR_OK); rv != CKR_OK) return rv;
  *info = CK_TOKEN_INFO{};
  fill(info->label, sizeof info->label, "fake token");
  fill(info->manufacturerID, sizeof info->manufacturerID, "kalvex tests");
  fill(info->model, sizeof info->model, "fake");
  fill(info->serialNumber, sizeof info->serialNumber, std::to_string(slot));
  info->flags = token_flags(slot);
  log_call("C_GetTokenInfo slot=" + std::to_string(slot));
  return CKR_OK;
}

CK_RV fake_open_session(CK_SLOT_ID slot, CK_FLAGS, CK_VOID_PTR, CK_NOTIFY,
                        CK_SESSION_HANDLE_PTR out) {
  stage("open_session");
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
  if (in_list(env("FAKE_P11_BAD_SESSION_SLOTS"), std::to_string(slot))) return CKR_DEVICE_ERROR;
  if (!s.slots.contains(slot)) return CKR_SLOT_ID_INVALID;
  *out = s.next_session++;
  s.sessions[*out] = Session{slot, {}, false, 0};
  return CKR_OK;
}

CK_RV fake_close_session(CK_SESSION_HANDLE handle) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.sessions.erase(handle) == 1 ? CKR_OK : CKR_SESSION_HANDLE_INVALID;
}

CK_RV fake_login(CK_SESSION_HANDLE handle, CK_USER_TYPE, CK_UTF8CHAR_PTR pin, CK_ULONG length) {
  stage("login");
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.sessions.contains(handle)) return CKR_SESSION_HANDLE_INVALID;
  CK_RV rv = rv_from(env("FAKE_P11_LOGIN_RV"), CKR_OK);
  std::string expected = std::getenv("FAKE_P11_PIN") != nullptr ? env("FAKE_P11_PIN") : "1234";
  if (rv == CKR_OK && std::string(reinterpret_cast<const char*>(pin), length) != expected) {
    rv = CKR_PIN_INCORRECT;
  }
  if (rv == CKR_OK) s.logged_in = true;
  if (rv != CKR_OK && !env("FAKE_P11_REFUSAL_FILE").empty()) {
    std::ofstream(env("FAKE_P11_REFUSAL_FILE"), std::ios::app) << "C_Login rv=" << rv << "\n";
  }
  log_call("C_Login rv=" + std::to_string(rv));
  return rv;
}

CK_RV fake_logout(CK_SESSION_HANDLE) {
  stage("logout");
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.logged_in = false;
  log_call("C_Logout");
  return CKR_OK;
}

bool matches(const Object& o, const CK_ATTRIBUTE& a) {
  const auto* bytes = static_cast<const unsigned char*>(a.pValue);
  switch (a.type) {
    case CKA_CLASS:
      return a.ulValueLen == sizeof(CK_OBJECT_CLASS) &&
             *static_cast<const CK_OBJECT_CLASS*>(a.pValue) == o.klass;
    case CKA_ID:
      return o.has_id && std::vector<unsigned char>(bytes, bytes + a.ulValueLen) == o.id;
    default:
      return true;
  }
}

CK_RV fake_find_init(CK_SESSION_HANDLE handle, CK_ATTRIBUTE_PTR search, CK_ULONG count) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto it = s.sessions.find(handle);
  if (it == s.sessions.end()) return CKR_SESSION_HANDLE_INVALID;
  it->second.pending.clear();
  for (const auto& [object_handle, object] : s.objects) {
    if (object.slot != it->second.slot) continue;
    if (object.klass == CKO_PRIVATE_KEY && !s.logged_in) continue;
    bool all = true;
    for (CK_ULONG i = 0; i < count; ++i) all = all && matches(object, search[i]);
    if (all) it->second.pending.push_back(object_handle);
  }
  it->second.searching = true;
  return CKR_OK;
}

CK_RV fake_find(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE_PTR out, CK_ULONG max,
                CK_ULONG_PTR count) {
  stage("find");
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto it = s.sessions.find(handle);
  if (it == s.sessions.end()) return CKR_SESSION_HANDLE_INVALID;
  if (!it->second.searching) return CKR_OPERATION_NOT_INITIALIZED;
  if (const CK_RV rv = rv_from(env("FAKE_P11_FIND_RV"), CKR_OK); rv != CKR_OK) return rv;
  auto& pending = it->second.pending;
  *count = std::min<CK_ULONG>(max, pending.size());
  std::copy(pending.begin(), pending.begin() + *count, out);
  pending.erase(pending.begin(), pending.begin() + *count);
  return CKR_OK;
}

CK_RV fake_find_final(CK_SESSION_HANDLE handle) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto it = s.sessions.find(handle);
  if (it == s.sessions.end()) return CKR_SESSION_HANDLE_INVALID;
  it->second.searching = false;
  it->second.pending.clear();
  return CKR_OK;
}

CK_RV fake_get_attributes(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object_handle,
                          CK_ATTRIBUTE_PTR attributes, CK_ULONG count) {
  stage("attributes");
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.sessions.contains(handle)) return CKR_SESSION_HANDLE_INVALID;
  auto it = s.objects.find(object_handle);
  if (it == s.objects.end()) return CKR_OBJECT_HANDLE_INVALID;
  const Object& o = it->second;
  const CK_KEY_TYPE rsa = CKK_RSA;
  CK_RV rv = CKR_OK;
  for (CK_ULONG i = 0; i < count; ++i) {
    std::optional<std::vector<unsigned char>> value;
    if (attributes[i].type == CKA_VALUE && o.klass == CKO_CERTIFICATE) value = o.value;
    if (attributes[i].type == CKA_ID && o.has_id) value = o.id;
    if (attributes[i].type == CKA_CLASS) {
      const auto* p = reinterpret_cast<const unsigned char*>(&o.klass);
      value.emplace(p, p + sizeof o.klass);
    }
    if (attributes[i].type == CKA_KEY_TYPE && o.klass == CKO_PRIVATE_KEY) {
      const auto* p = reinterpret_cast<const unsigned char*>(&rsa);
      value.emplace(p, p + sizeof rsa);
    }
    if (!value) {
      attributes[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
      rv = CKR_ATTRIBUTE_TYPE_INVALID;
    } else if (attributes[i].pValue == nullptr) {
      attributes[i].ulValueLen = value->size();
    } else if (attributes[i].ulValueLen < value->size()) {
      attributes[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
      rv = CKR_BUFFER_TOO_SMALL;
    } else {
      std::memcpy(attributes[i].pValue, value->data(), value->size());
      attributes[i].ulValueLen = value->size();
    }
  }
  return rv;
}

CK_RV fake_sign_init(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR, CK_OBJECT_HANDLE key) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto it = s.sessions.find(handle);
  if (it == s.sessions.end()) return CKR_SESSION_HANDLE_INVALID;
  if (!s.logged_in) return CKR_USER_NOT_LOGGED_IN;
  auto key_it = s.objects.find(key);
  if (key_it == s.objects.end() || key_it->second.klass != CKO_PRIVATE_KEY) {
    return CKR_KEY_HANDLE_INVALID;
  }
  it->second.sign_key = key;
  return CKR_OK;
}

// The raw RSA PKCS#1 v1.5 signature (CKM_RSA_PKCS) of `data` with the key of
// FAKE_P11_SIGN_KEY, or "FAKESIG:" and the data without one.
std::optional<std::vector<unsigned char>> signature_of(const std::vector<unsigned char>& data) {
  const std::string key_file = env("FAKE_P11_SIGN_KEY");
  if (key_file.empty()) {
    std::vector<unsigned char> out = {'F', 'A', 'K', 'E', 'S', 'I', 'G', ':'};
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }
  FILE* file = std::fopen(key_file.c_str(), "r");
  if (file == nullptr) return std::nullopt;
  EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (key == nullptr) return std::nullopt;
  std::optional<std::vector<unsigned char>> out;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  std::size_t size = 0;
  if (ctx != nullptr && EVP_PKEY_sign_init(ctx) == 1 &&
      EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
      EVP_PKEY_sign(ctx, nullptr, &size, data.data(), data.size()) == 1) {
    out.emplace(size);
    if (EVP_PKEY_sign(ctx, out->data(), &size, data.data(), data.size()) == 1) {
      out->resize(size);
    } else {
      out.reset();
    }
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  return out;
}

CK_RV fake_sign(CK_SESSION_HANDLE handle, CK_BYTE_PTR data, CK_ULONG length, CK_BYTE_PTR out,
                CK_ULONG_PTR out_length) {
  stage("sign");
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto it = s.sessions.find(handle);
  if (it == s.sessions.end()) return CKR_SESSION_HANDLE_INVALID;
  if (it->second.sign_key == 0) return CKR_OPERATION_NOT_INITIALIZED;
  if (const CK_RV rv = rv_from(env("FAKE_P11_SIGN_RV"), CKR_OK); rv != CKR_OK) return rv;
  if (out != nullptr) {
    if (const std::string delay = env("FAKE_P11_SIGN_DELAY_MS"); !delay.empty()) {
      ::usleep(static_cast<useconds_t>(std::stoul(delay) * 1000));
    }
  }
  auto signature = signature_of(std::vector<unsigned char>(data, data + length));
  if (!signature) return CKR_DEVICE_ERROR;
  if (out == nullptr) {
    *out_length = signature->size();
    return CKR_OK;
  }
  if (*out_length < signature->size()) {
    *out_length = signature->size();
    return CKR_BUFFER_TOO_SMALL;
  }
  std::memcpy(out, signature->data(), signature->size());
  *out_length = signature->size();
  it->second.sign_key = 0;
  log_call("C_Sign length=" + std::to_string(length));
  return CKR_OK;
}

CK_FUNCTION_LIST make_list() {
  CK_FUNCTION_LIST list{};
  list.version = {2, 40};
  list.C_Initialize = fake_initialize;
  list.C_Finalize = fake_finalize;
  list.C_GetSlotList = fake_get_slot_list;
  list.C_GetTokenInfo = fake_get_token_info;
  list.C_OpenSession = fake_open_session;
  list.C_CloseSession = fake_close_session;
  list.C_Login = fake_login;
  list.C_Logout = fake_logout;
  list.C_FindObjectsInit = fake_find_init;
  list.C_FindObjects = fake_find;
  list.C_FindObjectsFinal = fake_find_final;
  list.C_GetAttributeValue = fake_get_attributes;
  list.C_SignInit = fake_sign_init;
  list.C_Sign = fake_sign;
  return list;
}

void noise_at_exit() {
  if (in_list(env("FAKE_P11_NOISE"), "exit")) print_noise();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(
    CK_FUNCTION_LIST_PTR_PTR out) {
  stage("get_function_list");
  static CK_FUNCTION_LIST list = make_list();
  static const bool exit_noise = std::atexit(noise_at_exit) == 0;
  (void)exit_noise;
  if (out == nullptr) return CKR_ARGUMENTS_BAD;
  *out = &list;
  return CKR_OK;
}
