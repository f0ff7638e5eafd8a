#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "core/appearance/resolve.hpp"

namespace kalvex::commands::sign {

// The largest logo accepted, stored or drawn.
inline constexpr std::size_t kMaxLogoSize = std::size_t{4} << 20;

// store_signature_logo: decodes the page's PNG and keeps it in `logos` of the
// data directory as "<sha256 hex>.png", written whole. A file already under
// that name is kept when its content matches the name, replaced otherwise
// (a torn earlier write). Answers the path in display form, or the user's
// text.
std::expected<std::string, std::string> store_signature_logo(std::string_view png_base64);

// The PNG an appearance policy's image_ref names, or none. Only a regular
// file directly inside the data directory's `logos` ("<64 hex>.png") or
// `assets` ("<safe id>.png"), links resolved, is read: the reference comes
// from the page, which shows untrusted documents, and any other path would
// put any local file into a signature. Missing, unreadable, refused, too
// small, too large or not PNG: none, without a word.
std::optional<Bytes> load_user_logo(const std::optional<std::string>& image_ref);

// A fresh copy of the built-in emblem.
Bytes stamp_emblem_png();

// The logo becomes the image of a resolved appearance that names an image
// but has none; otherwise the appearance stays as it is.
void apply_user_logo(appearance::ResolvedAppearance& resolved, std::optional<Bytes> logo);

// The policy resolved with its pictures as every signing path chooses them:
// the user's logo, else the built-in emblem, as the emblem image when the
// policy shows one; then the logo for an image the resolved appearance still
// names.
appearance::ResolvedAppearance resolve_with_pictures(const appearance::AppearancePolicy& policy,
                                                     const appearance::CertView& signer,
                                                     const appearance::SigningTime& time);

}  // namespace kalvex::commands::sign
