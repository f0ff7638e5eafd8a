// pades-sign: signs a PDF end to end with a software key, for tests and for
// checking the engine by hand. Never shipped.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/sign/probe_pdf_pages.hpp"
#include "app/revocation_proxy/http_revocation_fetcher.hpp"
#include "base/file.hpp"
#include "core/appearance/policy_json.hpp"
#include "core/appearance/resolve.hpp"
#include "core/pades/appearance_drawing.hpp"
#include "core/pades/chain_build.hpp"
#include "core/pades/level.hpp"
#include "core/pades/lta.hpp"
#include "core/pades/tbs.hpp"
#include "core/tsp/http_tsa_client.hpp"
#include "tests/support/software_key.hpp"

namespace kalvex::tools {
using testing::read_pem_certificates;
using testing::SoftwareKey;
namespace {

// Turns one command line into one signed PDF. parse_options builds an Options value, and run
// carries it through loading, placing, drawing, signing, timestamping and, for the long-term
// levels, adding revocation data. The steps depend on each other in that order: the digest exists
// only after the picture and placement are fixed, and revocation data is added to a PDF that is
// already signed. The first error ends the run through fail with exit code 1, while a bad command
// line gives 2. Reaching a lower level than asked is not an error: the file is still written and
// the level printed.
constexpr std::string_view kUsage =
    "usage: pades-sign --in A.pdf --out B.pdf --key K.pem --cert C.pem [--chain CA.pem ...]\n"
    "                  [--visible PAGE,X,Y,W,H] [--policy P.json] [--level B-B|B-T|B-LT|B-LTA]\n"
    "                  [--tsa URL]\n"
    "  PAGE counts from 1; X, Y, W, H are fractions of the shown page, origin top left.\n"
    "  With --policy the visible signature shows that appearance policy resolved\n"
    "  for the certificate; without it, a plain test picture.\n"
    "  The timestamp levels use the authority at --tsa (also for the archive timestamp\n"
    "  of B-LTA); B-LT and B-LTA fetch OCSP answers and CRLs for the chain of --cert\n"
    "  among the --chain certificates.\n"
    "  Prints the level reached, and the reason when it is lower than asked.\n";

// parse_options matches --level against these exactly, so "b-t" is refused. run compares the same
// spellings again, so a new level needs a branch there too.
constexpr std::string_view kLevels[] = {"B-B", "B-T", "B-LT", "B-LTA"};

struct Visible {
  std::uint64_t page = 0;  // from 0
  coords::FractionRect rect;
};

// An empty string stands for a flag that was not given; parse_options and run both test for that.
struct Options {
  std::string in, out, key, cert;
  // Paths from --chain, one for each use of the flag. Any other repeated flag keeps its last
  // value.
  std::vector<std::string> chain;
  std::optional<Visible> visible;
  std::string policy;
  std::string level = "B-B";
  std::string tsa;
};

// Splits PAGE,X,Y,W,H at the commas and gives none unless there are exactly five numbers and a
// whole page number from 1 up. "2,0.1,0.2,0.3,0.1" becomes page 1 with the rectangle 0.1, 0.2,
// 0.3, 0.1.
std::optional<Visible> parse_visible(std::string_view text) {
  std::vector<double> numbers;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    double value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The number must fill its part to the end, so "1x" is refused, and so is the empty part in
    // "1,,2".
    if (ec != std::errc{} || end != part.data() + part.size()) return std::nullopt;
    numbers.push_back(value);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  // The cast drops any fraction, so page 1.5 compares unequal to 1 and is refused. The check for
  // at least 1 also keeps the subtraction below from wrapping around.
  if (numbers.size() != 5 || numbers[0] < 1 ||
      numbers[0] != static_cast<std::uint64_t>(numbers[0])) {
    return std::nullopt;
  }
  return Visible{static_cast<std::uint64_t>(numbers[0]) - 1,
                 {numbers[1], numbers[2], numbers[3], numbers[4]}};
}

// The option that a flag taking one text sets, or none.
std::string* text_field(Options& o, std::string_view flag) {
  const std::pair<std::string_view, std::string*> fields[] = {
      {"--in", &o.in},         {"--out", &o.out},     {"--key", &o.key}, {"--cert", &o.cert},
      {"--policy", &o.policy}, {"--level", &o.level}, {"--tsa", &o.tsa}};
  for (const auto& [name, field] : fields) {
    if (name == flag) return field;
  }
  return nullptr;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options o;
  // Flags and values are read in pairs. A last flag without a value is not visited here; the argc
  // test below catches it.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--visible") {
      o.visible = parse_visible(value);
      if (!o.visible) return std::nullopt;
    } else if (flag == "--chain") {
      o.chain.push_back(value);
    } else if (std::string* field = text_field(o, flag)) {
      *field = value;
    } else {
      return std::nullopt;
    }
  }
  // With the program name counted, complete pairs make argc odd. A policy needs --visible because
  // it only changes what the visible signature shows, and B-LTA needs --tsa because run
  // dereferences the authority for the archive timestamp.
  if (argc % 2 == 0 || o.in.empty() || o.out.empty() || o.key.empty() || o.cert.empty() ||
      (!o.policy.empty() && !o.visible) ||
      std::ranges::find(kLevels, o.level) == std::end(kLevels) ||
      (o.level == "B-LTA" && o.tsa.empty())) {
    return std::nullopt;
  }
  return o;
}

// The policy resolved for the signer certificate at the signing time.
std::expected<appearance::ResolvedAppearance, std::string> resolve_policy(
    const std::string& path, ByteView cert, const pades::SigningTime& when) {
  auto text = file::read_all(path);
  if (!text) return std::unexpected("cannot read " + path + ": " + text.error().text);
  auto policy = appearance::policy_from_text(as_text(*text));
  if (!policy) return std::unexpected(path + ": " + appearance::display(policy.error()));
  auto names = testing::certificate_names(cert);
  if (!names) return std::unexpected(names.error());
  // No image is handed over here, so the result rests on the policy, the certificate names and the
  // time alone.
  return appearance::resolve_or_default(
      *policy, appearance::CertView::from_dn(names->subject, names->issuer),
      {when.instant, when.offset}, std::nullopt);
}

// A plain picture whose orientation shows: white, a dark frame, and a red
// block in the top left corner.
pades::RgbaPicture test_picture(std::uint32_t width, std::uint32_t height) {
  // One factor is widened to size_t first, so the product is not computed in 32 bits. There are
  // four bytes for each pixel, with the top row first.
  pades::RgbaPicture picture{width, height, Bytes(std::size_t{width} * height * 4)};
  // A twentieth of the shorter side, but at least one pixel: 200 by 100 gives a frame of 5, and 10
  // by 10 still gives 1.
  const std::uint32_t frame = std::max<std::uint32_t>(1, std::min(width, height) / 20);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &picture.rgba[(std::size_t{y} * width + x) * 4];
      const bool edge = x < frame || y < frame || x >= width - frame || y >= height - frame;
      const bool corner = x < width / 4 && y < height / 3;
      // The frame wins over the corner where they overlap. At 200 by 100 the red block therefore
      // shows from 5 to 49 across and from 5 to 32 down.
      const std::uint8_t r = edge ? 20 : corner ? 220 : 255;
      const std::uint8_t g = edge ? 40 : corner ? 30 : 255;
      const std::uint8_t b = edge ? 120 : corner ? 30 : 255;
      p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
  }
  return picture;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "pades-sign: %s\n", text.c_str());
  return 1;
}

std::expected<pades::PlacementInput, std::string> placement_for(const Options& o, ByteView pdf) {
  pades::PlacementInput placement;
  // Without --visible the placement keeps its defaults, and the PDF's pages are not probed.
  if (!o.visible) return placement;
  auto pages = commands::sign::probe_pdf_pages(pdf);
  if (!pages) return std::unexpected(pages.error());
  placement.page = o.visible->page;
  placement.rect_fraction = o.visible->rect;
  // A page past the end keeps its number but gets no geometry. With two pages, --visible 3,...
  // gives index 2, which fails this test.
  if (o.visible->page < pages->size()) {
    const auto& p = (*pages)[o.visible->page];
    placement.page_geom = coords::PageGeom{p.wm, p.hm, p.rotate, p.llx, p.lly};
  }
  return placement;
}

int run(const Options& o) {
  auto pdf = file::read_all(o.in);
  if (!pdf) return fail("cannot read " + o.in + ": " + pdf.error().text);
  auto key = SoftwareKey::load(o.key);
  if (!key) return fail(key.error());
  // Only the first certificate in this file is used, as the signer. Others in it do not join the
  // chain, so issuers have to come through --chain.
  auto cert = read_pem_certificates(o.cert);
  if (!cert) return fail(cert.error());
  std::vector<Bytes> chain;
  for (const std::string& path : o.chain) {
    auto certs = read_pem_certificates(path);
    if (!certs) return fail(certs.error());
    chain.insert(chain.end(), certs->begin(), certs->end());
  }
  auto placement = placement_for(o, *pdf);
  if (!placement) return fail(placement.error());
  // The clock is read once, so the time given to the policy and the time given to prepare_tbs are
  // the same.
  const pades::SigningTime now{
      std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()),
      time::kTurkeyOffset};
  // Declared outside the policy branch so that it lives as long as the drawer made from it.
  appearance::ResolvedAppearance resolved;
  pades::DrawSignature draw = o.visible ? pades::DrawSignature(test_picture) : nullptr;
  if (!o.policy.empty()) {
    auto r = resolve_policy(o.policy, cert->front(), now);
    if (!r) return fail(r.error());
    resolved = std::move(*r);
    draw = pades::appearance_drawer(resolved);
  }

  const bool want_timestamp = o.level != "B-B";
  std::optional<tsp::HttpTsaClient> authority;
  // A given URL is turned into a client at every level, so one that is refused ends the run even
  // for B-B.
  if (!o.tsa.empty()) {
    auto client = tsp::HttpTsaClient::from_url(o.tsa);
    if (!client) return fail(tsp::display(client.error()));
    authority = std::move(*client);
  }
  // want_timestamp goes to both prepare_tbs and finalize_with_level, and the two must agree. The
  // key signs only the hash that comes out between them.
  auto tbs = pades::prepare_tbs(*pdf, *placement, draw, cert->front(), chain, now, want_timestamp);
  if (!tbs) return fail(pades::display(tbs.error()));
  auto signature = key->sign_digest(tbs->hash);
  if (!signature) return fail(signature.error());
  std::optional<pades::level::TsaSelection> selection;
  if (authority) selection.emplace(pades::level::TsaSelection{*authority, nullptr, false});
  auto done =
      pades::level::finalize_with_level(std::move(*tbs), *signature, want_timestamp, selection);
  if (!done) return fail(pades::display(done.error()));
  std::string reached = done->level == pades::level::ReachedLevel::BT ? "B-T" : "B-B";
  const bool long_term = o.level == "B-LT" || o.level == "B-LTA";
  // Long-term data is added only on top of a timestamp that was obtained. If the level fell to
  // B-B, this is skipped and the B-B file is written with its reason.
  if (long_term && reached == "B-T") {
    auto fetcher = revocation_proxy::HttpRevocationFetcher::create();
    if (!fetcher) return fail(revocation::diagnostic(fetcher.error()));
    const auto signer_chain = pades::chain_build::build_signer_chain(cert->front(), chain);
    // The non-null client is what asks for the archive timestamp; B-LT passes null.
    auto raised = pades::lta::finalize_ltv_from_signed(done->signed_pdf, signer_chain, *fetcher,
                                                       o.level == "B-LTA" ? &*authority : nullptr);
    if (!raised) return fail(pades::display(raised.error()));
    done->signed_pdf = std::move(*raised);
    reached = o.level;
  }
  if (auto written = file::write_all(o.out, done->signed_pdf); !written) {
    return fail("cannot write " + o.out + ": " + written.error().text);
  }
  // The level reached, and why it is lower than asked, for the caller to read.
  if (done->degrade_reason) reached += " " + pades::level::diagnostic(*done->degrade_reason);
  std::printf("%s\n", reached.c_str());
  return 0;
}

}  // namespace
}  // namespace kalvex::tools

int main(int argc, char** argv) {
  const auto options = kalvex::tools::parse_options(argc, argv);
  if (!options) {
    // fputs needs a terminating null, which data() has here because kUsage views a whole string
    // literal.
    std::fputs(kalvex::tools::kUsage.data(), stderr);
    return 2;
  }
  return kalvex::tools::run(*options);
}
