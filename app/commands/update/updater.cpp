/*
 * Runs update checks and installs for a process in which several callers may ask at once. Callers
 * of check() share one request through running_check_, while install() makes a request of its own
 * and admits one caller at a time through installing_. The version kept by remember_answer() is
 * compared with the server's fresh offer in install(), so a shown answer has to be passed there
 * before the install. mutex_ guards running_check_ and answered_version_.
 */
#include "app/commands/update/updater.hpp"

#include <fmt/format.h>

#include "platform/runtime/tasks.hpp"

namespace kalvex::commands::update {
namespace {

std::unexpected<std::string> not_installed(std::string_view why) {
  return std::unexpected(fmt::format("Güncelleme yüklenemedi ({}).", why));
}

// Network work runs on the blocking pool; a task that throws is a failed check.
CheckResult checked(const UpdaterConfig& config) {
  // The task may hold config by reference, because run_blocking hands back its result and the task
  // has therefore ended before this frame goes.
  auto result = runtime::run_blocking([&config] { return check_for_newer(config); });
  if (!result) return std::unexpected(std::move(result.error()));
  return std::move(*result);
}

}  // namespace

CheckResult Updater::check() {
  std::promise<CheckResult> leader;
  std::shared_future<CheckResult> answer;
  bool leading = false;
  {
    std::lock_guard lock(mutex_);
    if (!running_check_.valid()) {
      running_check_ = leader.get_future().share();
      leading = true;
    }
    answer = running_check_;
  }
  if (leading) {
    // The first caller checks without the lock, so that later callers can take it and join through
    // running_check_.
    CheckResult result = checked(*parts_.config);
    {
      std::lock_guard lock(mutex_);
      // Cleared before the answer is published: in the other order, a caller arriving in between
      // would join a finished check and get its old answer. Waiting callers hold their own copy of
      // the future and are not disturbed.
      running_check_ = {};
    }
    leader.set_value(std::move(result));
  }
  return answer.get();
}

void Updater::remember_answer(const CheckResult& answer) {
  std::lock_guard lock(mutex_);
  answered_version_.reset();
  if (answer && *answer) answered_version_ = (*answer)->version_text;
}

std::expected<Installed, std::string> Updater::install(const ProgressSink& on_progress) {
  if (!parts_.config) {
    return std::unexpected(fmt::format("Güncelleyici başlatılamadı ({}).", parts_.config.error()));
  }
  // Two installs at once would write one installation twice over.
  if (installing_.exchange(true)) return not_installed("başka bir güncelleme zaten kuruluyor");
  // Clears the flag on every return below. It is built only after the exchange succeeded, so a
  // refused second install leaves the first one's flag set.
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag = false; }
  } done{installing_};

  const CheckResult offer = checked(*parts_.config);
  if (!offer) {
    return std::unexpected(fmt::format("Güncelleme kontrolü başarısız ({}).", offer.error()));
  }
  if (!*offer) return std::unexpected("Zaten güncel sürümü kullanıyorsunuz.");
  {
    // The user agreed to the version (and notes) the last check showed.
    std::lock_guard lock(mutex_);
    if (answered_version_ && *answered_version_ != (*offer)->version_text) {
      return not_installed(fmt::format("sunulan sürüm değişti ({}); önce yeniden denetleyin",
                                       (*offer)->version_text));
    }
  }
  auto installed = runtime::run_blocking([&] { return install_offer(**offer, on_progress); });
  // An error here is a task that threw. A failure reported by install_offer sits one level deeper
  // with its text complete, and the next line returns it as it is.
  if (!installed) return not_installed(installed.error());
  return std::move(*installed);
}

const std::filesystem::path& Updater::restart_program() const {
  return parts_.installation.kind == kalvex::update::InstallKind::AppImage
             ? parts_.installation.appimage
             : parts_.executable;
}

std::expected<Installed, std::string> Updater::install_offer(const kalvex::update::Manifest& offer,
                                                             const ProgressSink& on_progress) {
  using kalvex::update::InstallKind;
  const InstallKind kind = parts_.installation.kind;
  // Ruled out first, because the choices below treat whatever is not AppImage as a .deb
  // installation.
  if (kind == InstallKind::Neither) {
    return not_installed(
        "bu kurulum kendini güncelleyemez; uygulamayı AppImage ya da .deb paketinden kurun");
  }
  const auto& package = kind == InstallKind::AppImage ? offer.appimage : offer.deb;
  if (!package) return not_installed("sunucu bu kurulum türü için paket sunmuyor");
  const SignedPackage update{*parts_.config, *package, offer.version_text};
  if (kind == InstallKind::AppImage) {
    const auto installed = install_appimage(update, parts_.installation.appimage, on_progress);
    if (!installed) return not_installed(installed.error());
    return Installed{};
  }
  const auto saved = install_deb(update, parts_.updates_dir, parts_.open, on_progress);
  if (!saved) return not_installed(saved.error());
  return Installed{*saved};
}

}  // namespace kalvex::commands::update
