// render-appearance --policy P.json --cert C.der --width-pt W --height-pt H --out X.png
//                   [--image I.png | --emblem] [--time RFC3339]
// Resolves an appearance policy for a certificate's subject and issuer and
// writes the signature image as a PNG, so tests can keep golden files and
// people can look at the result. Test-only: never installed.
#include <openssl/bio.h>
#include <openssl/x509.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "core/appearance/emblem.hpp"
#include "core/appearance/policy_json.hpp"
#include "core/appearance/raster/render.hpp"
#include "core/appearance/resolve.hpp"
#include "base/file.hpp"
#include "base/time.hpp"

namespace {

using namespace kalvex;

// Draws one signature image from a policy, a DER certificate and a size in points. main gathers
// the flags, takes the signer's names through name_text, settles time and image, resolves the
// policy with them, and renders the result as a PNG. The output is written only after everything
// else has succeeded. Errors reported through fail give exit code 2.
int fail(const std::string& message) {
  std::fprintf(stderr, "render-appearance: %s\n", message.c_str());
  return 2;
}

// The name in RFC 4514 order (last RDN first), UTF-8 kept unescaped.
std::string name_text(const X509_NAME* name) {
  // The BIO owns the bytes that data points to below, so they are copied into the string, by
  // length, before it is freed.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  // Clearing ASN1_STRFLGS_ESC_MSB keeps bytes above 127 as they are; otherwise "ş" would come out
  // as \C5\9F.
  X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

// The UTC offset written at the end of an RFC 3339 time ("Z" or +hh:mm).
std::chrono::minutes offset_of(std::string_view text) {
  if (text.size() < 6 || text.back() == 'Z' || text.back() == 'z') return std::chrono::minutes{0};
  const std::string_view tail = text.substr(text.size() - 6);
  if ((tail[0] != '+' && tail[0] != '-') || tail[3] != ':') return std::chrono::minutes{0};
  const int minutes =
      std::stoi(std::string(tail.substr(1, 2))) * 60 + std::stoi(std::string(tail.substr(4, 2)));
  return std::chrono::minutes{tail[0] == '-' ? -minutes : minutes};
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  bool use_emblem = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--emblem") {
      // --emblem is the one flag without a value. Any other flag takes the next argument, so one
      // standing last falls through to the error.
      use_emblem = true;
    } else if (flag.starts_with("--") && i + 1 < argc) {
      args[flag.substr(2)] = argv[++i];
    } else {
      return fail("unexpected argument " + flag);
    }
  }
  // The lookups with args[...] below would insert an empty string for a missing name, so the
  // required ones are checked first.
  for (const char* required : {"policy", "cert", "width-pt", "height-pt", "out"}) {
    if (!args.contains(required)) return fail(std::string("missing --") + required);
  }

  const auto policy_text = file::read_all(args["policy"]);
  if (!policy_text) return fail("cannot read " + args["policy"]);
  const auto policy = appearance::policy_from_text(as_text(*policy_text));
  if (!policy) return fail("policy: " + appearance::display(policy.error()));

  const auto der = file::read_all(args["cert"]);
  if (!der) return fail("cannot read " + args["cert"]);
  // d2i_X509 moves the pointer it is given, so it gets a separate one.
  const unsigned char* cursor = der->data();
  std::unique_ptr<X509, decltype(&X509_free)> cert(
      d2i_X509(nullptr, &cursor, static_cast<long>(der->size())), X509_free);
  if (!cert) return fail("not a DER certificate: " + args["cert"]);
  const auto signer = appearance::CertView::from_dn(name_text(X509_get_subject_name(cert.get())),
                                                    name_text(X509_get_issuer_name(cert.get())));

  // Without --time the clock is used, so a picture that shows the time differs between runs.
  appearance::SigningTime when{time::system_now(), time::kTurkeyOffset};
  if (args.contains("time")) {
    const auto instant = time::parse_rfc3339(args["time"]);
    if (!instant) return fail("not an RFC 3339 time: " + args["time"]);
    when = {*instant, offset_of(args["time"])};
  }

  std::optional<Bytes> image;
  // --image wins when --emblem is given too.
  if (args.contains("image")) {
    auto bytes = file::read_all(args["image"]);
    if (!bytes) return fail("cannot read " + args["image"]);
    image = std::move(*bytes);
  } else if (use_emblem) {
    image = appearance::emblem_png();
  }
  // A policy with show_emblem off drops the image, though an --image file must still be readable.
  const auto resolved = appearance::resolve_or_default(
      *policy, signer, when, policy->show_emblem ? std::move(image) : std::nullopt);

  const auto size = appearance::raster::pixel_size_for_points(std::stod(args["width-pt"]),
                                                              std::stod(args["height-pt"]));
  if (!size) return fail(appearance::raster::display(size.error()));
  const auto png = appearance::raster::render_png(resolved, size->width, size->height);
  if (!png) return fail(appearance::raster::display(png.error()));
  if (!file::write_all(args["out"], *png)) return fail("cannot write " + args["out"]);
  return 0;
}
