/*
 * Starts a private D-Bus session for a test, with its own home folders and, if asked for, a
 * keyring daemon that offers the secrets service. SessionBus::start writes the bus configuration,
 * launches dbus-run-session and reads the bus address from the first line it prints. With the
 * secrets service it then asks the bus repeatedly until the service has claimed its name.
 * environment gives other programs the same folders plus the address, which is how they reach this
 * bus and not the user's.
 */
#include "tests/support/session_bus.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/file.hpp"
#include "tests/support/run.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::testing {
namespace {

// Applies to each of two waits, for the address and for the secrets service, so a start may take
// about twice this long.
constexpr std::chrono::seconds kStartLimit{15};

// Allows everything on the bus and names no service folder, so nothing is
// started behind the test's back (the system's session configuration would
// start a locked keyring on the first secrets call).
constexpr std::string_view kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Points home, data, configuration, cache and runtime folders below one test folder, so programs
// that honour these variables neither read nor change the user's own files.
std::vector<std::pair<std::string, std::optional<std::string>>> folders(
    const std::filesystem::path& home) {
  return {{"HOME", home.string()},
          {"XDG_DATA_HOME", (home / ".local/share").string()},
          {"XDG_CONFIG_HOME", (home / ".config").string()},
          {"XDG_CACHE_HOME", (home / ".cache").string()},
          {"XDG_RUNTIME_DIR", (home / "run").string()}};
}

// Waits for one full line under a single deadline, however many pieces it comes in. Anything after
// the newline is discarded, so the address must be the first thing printed.
std::expected<std::string, std::string> read_line(process::Child& child) {
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  std::string text;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::unexpected("dbus-run-session printed no bus address");
    pollfd fd{child.stdout_fd(), POLLIN, 0};
    // Both a timeout and an interrupted poll go back to the top, where the deadline decides.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[256];
    const ssize_t n = ::read(child.stdout_fd(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected("dbus-run-session ended before printing its address");
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text.substr(0, text.find('\n'));
}

// Whether the secrets service owns its name on the bus yet.
std::expected<bool, std::string> secrets_service_up(const SessionBus& bus) {
  // The question goes to the bus daemon itself, which answers whether or not the secrets service
  // is running. A "no" is therefore a normal result, and an error means that the bus could not be
  // asked.
  const auto result =
      run(dbus_send(),
          {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
           "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
          {.env = bus.environment(), .input = {}, .timeout = std::chrono::seconds(10)});
  if (!result) return std::unexpected(result.error());
  if (!result->status.success()) return std::unexpected("dbus-send failed: " + result->err);
  // dbus-send prints the reply as text, with the answer as "boolean true" or "boolean false".
  return result->out.find("boolean true") != std::string::npos;
}

}  // namespace

// home_ is computed from the member root_ because the parameter has been moved from; root_ must
// therefore be declared before home_.
SessionBus::SessionBus(TempDir root, process::Child session, std::string address)
    : root_(std::move(root)),
      home_(root_.path() / "home"),
      session_(std::move(session)),
      address_(std::move(address)) {}

std::vector<std::pair<std::string, std::optional<std::string>>> SessionBus::environment() const {
  auto env = folders(home_);
  env.emplace_back("DBUS_SESSION_BUS_ADDRESS", address_);
  return env;
}

std::expected<SessionBus, std::string> SessionBus::start(Options options) {
  TempDir root("session-bus");
  const auto home = root.path() / "home";
  for (const auto& [name, dir] : folders(home)) {
    // HOME needs no call of its own, as it comes into being as the parent of the other folders.
    if (name == "HOME") continue;
    // The runtime folder has to be accessible to its owner alone, hence mode 0700; the others
    // simply share it.
    if (const auto made = file::create_dirs(*dir, 0700); !made)
      return std::unexpected(made.error().text);
  }
  const auto config = root.path() / "bus.conf";
  if (const auto written = file::write_all(config, as_bytes(kBusConfig)); !written) {
    return std::unexpected(written.error().text);
  }
  // The shell prints the bus address, then becomes the keyring daemon, which
  // reads the unlock password from standard input.
  const std::string keyring =
      options.secrets_service ? fmt::format("exec '{}' --foreground --unlock --components=secrets",
                                            gnome_keyring_daemon().string())
                              : std::string("exec sleep 100000");
  process::SpawnOptions spawn;
  spawn.program = dbus_run_session();
  // The double quotes are escaped for C++ only: the variable is expanded by the inner shell, where
  // dbus-run-session has set it to the new bus.
  spawn.args = {"--config-file=" + config.string(), "--", "/bin/sh", "-c",
                "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\"; " + keyring};
  // Only the folders are passed here, since the bus address does not exist until the session runs.
  spawn.env = folders(home);
  auto child = process::Child::spawn(spawn);
  if (!child) return std::unexpected("cannot start dbus-run-session: " + child.error().text);
  if (options.secrets_service) {
    if (const auto sent = child->write_stdin(as_bytes(options.keyring_password)); !sent) {
      return std::unexpected("cannot hand the keyring its password: " + sent.error().text);
    }
  }
  // The end of input marks the end of the password, so this must follow the write and come before
  // waiting for the service.
  child->close_stdin();
  auto address = read_line(*child);
  if (!address) return std::unexpected(address.error());

  SessionBus bus(std::move(root), std::move(*child), std::move(*address));
  // The address was printed by a command running inside the session, so the bus is already up and
  // nothing more needs waiting for.
  if (!options.secrets_service) return bus;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  for (;;) {
    const auto up = secrets_service_up(bus);
    if (!up) return std::unexpected(up.error());
    if (*up) return bus;
    // Checked after the query, so the service is asked at least once. With the 50 ms pause there
    // are at most about 300 queries in 15 s.
    if (std::chrono::steady_clock::now() > deadline) {
      return std::unexpected(fmt::format(
          "gnome-keyring's secrets service did not appear within {} s", kStartLimit.count()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace kalvex::testing
