#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "app/commands/update/package_install.hpp"
#include "app/commands/update/update_check.hpp"
#include "app/commands/update/updater_config.hpp"
#include "core/update/install_kind.hpp"

// The updater of this process, set up once at start-up: its settings (or why
// they are unusable), how this copy was installed, the check that
// concurrent callers share, and the one install that may run at a time.
namespace kalvex::commands::update {

struct UpdaterParts {
  std::expected<UpdaterConfig, std::string> config;
  kalvex::update::Installation installation;
  std::filesystem::path executable;   // the real path this process started from
  std::filesystem::path updates_dir;  // where a .deb is saved
  Opener open;                        // hands a saved .deb on
};

// What an install put in place: none for an AppImage (replaced), the saved
// .deb's path otherwise.
using Installed = std::optional<std::filesystem::path>;

class Updater {
 public:
  explicit Updater(UpdaterParts parts) : parts_(std::move(parts)) {}

  // The settings, or the text of why they are unusable.
  const std::expected<UpdaterConfig, std::string>& config() const { return parts_.config; }

  // A check of the update server; a caller that comes while one runs gets
  // that one's answer. Needs usable settings.
  CheckResult check();
  // Keeps the version a check answered as available (none for any other
  // answer): what the user agreed to install.
  void remember_answer(const CheckResult& answer);

  // Checks again, then downloads, verifies and installs the offered
  // package; the error is the whole text the page shows.
  std::expected<Installed, std::string> install(const ProgressSink& on_progress);

  // What a restart starts: the AppImage file of an AppImage installation,
  // else the executable this process started from (by its path at start, so
  // a package that replaced it starts the new one).
  const std::filesystem::path& restart_program() const;

 private:
  std::expected<Installed, std::string> install_offer(const kalvex::update::Manifest& offer,
                                                      const ProgressSink& on_progress);

  UpdaterParts parts_;
  std::mutex mutex_;
  std::shared_future<CheckResult> running_check_;  // valid while a check runs
  std::optional<std::string> answered_version_;
  std::atomic<bool> installing_{false};
};

}  // namespace kalvex::commands::update
