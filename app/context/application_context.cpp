/*
 * Gathers the build's constants, window list, page policy and icon into one value, then derives
 * the shell's settings from it. The build step runs first, and its result is the only input of the
 * second step, so both see the same id, windows and policy.
 */
#include "app/context/application_context.hpp"

#include "app/build_settings/build_settings.hpp"
#include "app/context/content_security_policy.hpp"
#include "app/web_assets/page_source.hpp"

namespace kalvex::embedded {
// Made by make-icons from the wordmark (app/icons).
extern const unsigned char window_icon[];
// The array is declared without a bound, so sizeof cannot give its length here.
extern const std::size_t window_icon_size;
}  // namespace kalvex::embedded

namespace kalvex::context {

namespace {

// The labels must equal kSplashWindow and kMainWindow of the start-up handshake, which shows and
// closes windows by label and skips those it does not find. Main starts hidden and splash visible,
// so a renamed main label would leave the main window unseen.
std::vector<shell::WindowDef> window_definitions() {
  return {
      {.label = "splash",
       .url = "splash.html",
       .title = "Kalvex",
       .width = 420,
       .height = 280,
       .center = true,
       .visible = true,
       .maximized = false,
       .decorations = false,
       .resizable = false,
       .always_on_top = true,
       .composited = false},
      {.label = "main",
       .url = "index.html",
       .title = std::string(kProductName),
       .width = 1180,
       .height = 760,
       .min_width = 980,
       .min_height = 660,
       .center = true,
       .visible = false,  // shown by the start-up handshake
       .maximized = true,
       .decorations = true,
       .resizable = true,
       .always_on_top = false},
  };
}

}  // namespace

// The name and version appear both at the top level and in the package, filled from the same
// constants so that they cannot differ. Designated initializers must keep the order in which the
// struct declares its fields.
ApplicationContext build(web_assets::AssetTable assets) {
  return {
      .product_name = std::string(kProductName),
      .version = std::string(kVersion),
      .bundle_id = std::string(build_settings::kBundleId),
      .package =
          {.name = std::string(kProductName),
           .version = std::string(kVersion),
           .authors = "",
           .description =
               "A desktop tool for qualified electronic signatures on PDF with a smart card.",
           .package_name = "kalvex-vivu-vevar"},
      .windows = window_definitions(),
      .content_security_policy = std::string(kContentSecurityPolicy),
      .updater = {.endpoints = {std::string(build_settings::kUpdaterEndpoint)},
                  .public_key = std::string(build_settings::kUpdaterPublicKey),
                  .windows_install_mode = "passive"},
      .assets = assets,
      .default_window_icon = ByteView(embedded::window_icon, embedded::window_icon_size),
  };
}

// The id and the windows are copied out of the context, while the icon still refers to the
// embedded array, which lives as long as the process.
shell::ShellSettings shell_settings(const ApplicationContext& context) {
  return {.application_id = context.bundle_id,
          .windows = context.windows,
          .pages = web_assets::page_source(context.assets, context.content_security_policy),
          .window_icon = context.default_window_icon};
}

}  // namespace kalvex::context
