// A bundle of one template, 50 persons and 20 images of 1 MB each (about
// 28 MB of JSON): export to a file, inspection and import into an empty data
// directory. Each benchmark reports the peak resident memory of its step
// (peak_rss_mb, measured from the end of the shared setup, which leaves
// rss_at_start_mb resident, the bundle's text among it); run one at a time
// with --benchmark_filter for figures that do not mix.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "app/commands/templates/export_commands.hpp"
#include "app/commands/templates/import_commands.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/templates/record_store.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex {
namespace {

namespace core = kalvex::templates;
namespace fs = std::filesystem;
using commands::templates::SaveDialogAnswer;
using commands::templates::SaveDialogRequest;

constexpr int kPersons = 50;
constexpr int kImages = 20;
constexpr std::size_t kImageBytes = 1u << 20;

void set_home(const fs::path& home) { ::setenv("HOME", home.c_str(), 1); }

// The stores of a home with the template, its persons and its images.
void fill_home(const fs::path& home) {
  const fs::path data = home / ".kalvex-qes";
  std::mt19937_64 random(28);
  std::vector<std::string> image_ids;
  for (int i = 0; i < kImages; ++i) {
    Bytes image(kImageBytes);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    image_ids.push_back(hex::encode(crypto::sha256(image)));
    if (!core::asset_store_in(data).put_if_absent(image_ids.back(), image)) std::abort();
  }
  core::Template t;
  t.id = "bench";
  t.name = "Toplu Onay";
  t.pages = {{0, 595.276, 841.89, 0, 0, 0, {}}};
  for (int i = 0; i < kPersons; ++i) {
    core::Person p;
    p.role_id = "person-" + std::to_string(i);
    p.role_name = "Rol " + std::to_string(i);
    p.appearance.image_ref = image_ids[static_cast<std::size_t>(i % kImages)];
    if (!core::person_store_in(data).save(p)) std::abort();
    core::Slot slot;
    slot.slot_id = "slot-" + std::to_string(i);
    slot.role_name = p.role_name;
    slot.person_ref = p.role_id;
    slot.rect_fraction = {0.01 * i, 0.5, 0.1, 0.05};
    slot.appearance = p.appearance;
    t.slots.push_back(slot);
  }
  if (!core::template_store_in(data).save(t)) std::abort();
}

struct Setup {
  fs::path source_home;
  fs::path bundle_file;
  std::string bundle_text;
};

const Setup& setup() {
  static const Setup made = [] {
    Setup s;
    const fs::path root = testing::temp_dir("kalvex-bundle-bench");
    s.source_home = root / "source";
    s.bundle_file = root / "bench.kalvex-template.json";
    fill_home(s.source_home);
    set_home(s.source_home);
    const auto exported = commands::templates::template_export_to_path(
        "bench", [&](const SaveDialogRequest&) -> SaveDialogAnswer { return s.bundle_file; });
    if (!exported) std::abort();
    s.bundle_text = std::string(as_text(*file::read_all(s.bundle_file)));
    return s;
  }();
  return made;
}

// A "VmHWM:" or "VmRSS:" line of /proc/self/status, in MiB.
double status_mb(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::atof(line.c_str() + field.size()) / 1024.0;
  }
  return 0;
}

// Starts the peak of the resident memory anew: what the setup left behind
// counts only as far as it is still resident.
double reset_peak_rss() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return status_mb("VmRSS:");
}

void report(benchmark::State& state) {
  state.counters["peak_rss_mb"] = status_mb("VmHWM:");
  state.counters["bundle_mb"] = static_cast<double>(setup().bundle_text.size()) / (1 << 20);
}

void export_to_file(benchmark::State& state) {
  const Setup& s = setup();
  set_home(s.source_home);
  const fs::path out = s.bundle_file.parent_path() / "again.kalvex-template.json";
  state.counters["rss_at_start_mb"] = reset_peak_rss();
  for (auto _ : state) {
    auto written = commands::templates::template_export_to_path(
        "bench", [&](const SaveDialogRequest&) -> SaveDialogAnswer { return out; });
    if (!written) state.SkipWithError(written.error().c_str());
  }
  report(state);
}

void inspect(benchmark::State& state) {
  const Setup& s = setup();
  set_home(s.source_home);
  state.counters["rss_at_start_mb"] = reset_peak_rss();
  for (auto _ : state) {
    auto inspected = commands::templates::template_import_inspect(s.bundle_text);
    if (!inspected) state.SkipWithError(inspected.error().c_str());
  }
  report(state);
}

void import_into_empty_home(benchmark::State& state) {
  const Setup& s = setup();
  const fs::path home = s.bundle_file.parent_path() / "target";
  state.counters["rss_at_start_mb"] = reset_peak_rss();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(home);
    set_home(home);
    state.ResumeTiming();
    auto imported = commands::templates::template_import_bundle(
        s.bundle_text, commands::templates::ResolutionChoice::Skip, false);
    if (!imported) state.SkipWithError(imported.error().c_str());
  }
  report(state);
}

BENCHMARK(export_to_file)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(inspect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(import_into_empty_home)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
