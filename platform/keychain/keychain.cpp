/*
 * Reads, stores and deletes secrets through libsecret's synchronous calls, with a timer thread
 * bounding how long a call may block. get, set and remove take the same path: check and copy the
 * account name, build the schema and attribute table, start a CallLimit, make the library call,
 * then let failure turn a GError into an Error. Smart pointers own what the C library returns, so
 * early returns release it. No operation changes the Keychain's own fields; the state shared
 * between threads is inside CallLimit.
 */
#include "platform/keychain/keychain.hpp"

#include <fmt/format.h>
#include <libsecret/secret.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/utf8.hpp"
#include "platform/thread/start.hpp"

namespace kalvex::keychain {
namespace {

// unique_ptr does not call its deleter for a null pointer, so none of these four deleters has to
// check for one.
struct SchemaUnref {
  void operator()(SecretSchema* schema) const { secret_schema_unref(schema); }
};
struct TableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Schema = std::unique_ptr<SecretSchema, SchemaUnref>;
using Attributes = std::unique_ptr<GHashTable, TableUnref>;
using Value = std::unique_ptr<SecretValue, ValueUnref>;
using GErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Cancels the call's GCancellable once the limit has passed, so a call that
// waits on a prompt nobody answers, or on a service that never replies, ends.
class CallLimit {
 public:
  explicit CallLimit(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
    // Started in the body, once the mutex, the condition variable and both flags exist, because
    // the new thread uses them at once.
    timer_ = thread::start([this, limit] {
      std::unique_lock lock(mutex_);
      // The predicate form returns done_, so a spurious wake-up is not taken for expiry, and a
      // call that finished before this wait began ends the thread without waiting.
      if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
        // Set before the cancel, so that when the cancelled library call returns, expired()
        // already reports why.
        expired_ = true;
        g_cancellable_cancel(cancellable_);
      }
    });
  }
  // The timer thread holds `this`, so the object must not be copied.
  CallLimit(const CallLimit&) = delete;
  CallLimit& operator=(const CallLimit&) = delete;
  ~CallLimit() {
    {
      // Changing done_ under the mutex keeps the timer from testing the flag, missing the notify
      // and then sleeping for the whole limit.
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    finished_.notify_all();
    // The thread must be gone before the cancellable is released and the members it uses are
    // destroyed.
    timer_.join();
    g_object_unref(cancellable_);
  }

  GCancellable* cancellable() const { return cancellable_; }
  bool expired() {
    std::lock_guard lock(mutex_);
    return expired_;
  }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  bool expired_ = false;
  std::thread timer_;
};

Schema schema_for(const std::string& service) {
  // The name and type pairs are a variadic list that the null pointer ends.
  return Schema(secret_schema_new(service.c_str(), SECRET_SCHEMA_NONE, "service",
                                  SECRET_SCHEMA_ATTRIBUTE_STRING, "account",
                                  SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr));
}

// The table borrows both strings; they must outlive it.
Attributes attributes_for(const std::string& service, const std::string& account) {
  // No destroy functions are given, so freeing the table leaves the literals and the caller's
  // strings alone.
  Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"),
                      const_cast<char*>(service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"),
                      const_cast<char*>(account.c_str()));
  return table;
}

// Expiry is checked first because a cancelled call also comes back with a GError, whose text would
// only say that it was cancelled. `error` may be null, as when a store reports false without one.
Error failure(GErrorPtr error, CallLimit& limit, std::chrono::milliseconds call_limit) {
  if (limit.expired()) {
    return {ErrorKind::TimedOut,
            fmt::format("the secrets service did not answer within {} ms", call_limit.count())};
  }
  return {ErrorKind::Unavailable,
          error ? std::string(error->message) : std::string("the secrets service failed")};
}

std::expected<std::string, Error> account_name(std::string_view account) {
  // The name goes on as a C string, which would end at the NUL: "a\0b" would address the item of
  // "a".
  if (account.find('\0') != std::string_view::npos) {
    return std::unexpected(Error{ErrorKind::Unavailable, "an account name holds a NUL byte"});
  }
  return std::string(account);
}

}  // namespace

Keychain::Keychain(std::string service, std::string product, std::chrono::milliseconds call_limit)
    : service_(std::move(service)), product_(std::move(product)), call_limit_(call_limit) {}

Result<std::optional<SecretBuffer>> Keychain::get(std::string_view account) const {
  const auto name = account_name(account);
  if (!name) return std::unexpected(name.error());
  const Schema schema = schema_for(service_);
  const Attributes attributes = attributes_for(service_, *name);
  // The clock starts here, just before the library call, and stops when `limit` goes out of scope.
  CallLimit limit(call_limit_);
  GError* raw_error = nullptr;
  const Value value(secret_password_lookupv_binary_sync(schema.get(), attributes.get(),
                                                        limit.cancellable(), &raw_error));
  GErrorPtr error(raw_error);
  // The lookup gives null both for a failure and for a missing item; only the error tells them
  // apart, so it is tested before the value.
  if (error) return std::unexpected(failure(std::move(error), limit, call_limit_));
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* data = secret_value_get(value.get(), &length);
  SecretBuffer secret(ByteView(reinterpret_cast<const std::uint8_t*>(data), length));
  if (!utf8::is_valid(secret.view())) {
    return std::unexpected(Error{ErrorKind::NotText, "the stored secret is not UTF-8 text"});
  }
  return secret;
}

Result<void> Keychain::set(std::string_view account, std::string_view secret) const {
  const auto name = account_name(account);
  if (!name) return std::unexpected(name.error());
  const Schema schema = schema_for(service_);
  const Attributes attributes = attributes_for(service_, *name);
  const std::string label = fmt::format("{}: {}", product_, *name);
  // libsecret copies the bytes into its own wiped memory.
  const Value value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  CallLimit limit(call_limit_);
  GError* raw_error = nullptr;
  const gboolean stored = secret_password_storev_binary_sync(
      schema.get(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
      limit.cancellable(), &raw_error);
  GErrorPtr error(raw_error);
  if (!stored || error) return std::unexpected(failure(std::move(error), limit, call_limit_));
  return {};
}

Result<void> Keychain::remove(std::string_view account) const {
  const auto name = account_name(account);
  if (!name) return std::unexpected(name.error());
  const Schema schema = schema_for(service_);
  const Attributes attributes = attributes_for(service_, *name);
  CallLimit limit(call_limit_);
  GError* raw_error = nullptr;
  // False without an error means there was nothing to delete.
  secret_password_clearv_sync(schema.get(), attributes.get(), limit.cancellable(), &raw_error);
  GErrorPtr error(raw_error);
  if (error) return std::unexpected(failure(std::move(error), limit, call_limit_));
  return {};
}

}  // namespace kalvex::keychain
