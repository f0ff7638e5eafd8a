// The GTK shell through a real view: run it on a private X server, e.g.
//   tests/support/gui-session build/bin/shell_view_bench
// Each benchmark starts the test harness (tests/platform/shell/gtk), whose
// page times its own calls and reports the median; the launch benchmarks time
// from starting the harness to the first map of each window, as the harness
// logs it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.hpp"

namespace kalvex {
namespace {

using Json = nlohmann::json;
using Micros = std::chrono::microseconds;

// The launch benchmarks read the shell's debug line of each window's map.
testing::RunResult run_harness(const std::vector<std::string>& args,
                               std::optional<std::string> log_filter = std::nullopt) {
  auto result = testing::run(
      std::string(KALVEX_BIN_DIR) + "/shell-gtk-harness", args,
      {.env = {{"KALVEX_LOG", log_filter}}, .input = {}, .timeout = std::chrono::seconds(120)});
  if (!result || result->status.code != 0) std::abort();
  return std::move(*result);
}

// The page's own measure: the median of its timed calls, in milliseconds.
double page_median_ms(const std::vector<std::string>& args) {
  std::istringstream lines(run_harness(args).out);
  for (std::string line; std::getline(lines, line);) {
    const Json parsed = Json::parse(line, nullptr, false);
    if (parsed.value("report", "") == "bench") return parsed["value"]["median_ms"].get<double>();
  }
  std::abort();
}

void measured_in_page(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    const double median_ms = page_median_ms(args);
    state.SetIterationTime(median_ms / 1000);
    state.counters["median_ms"] = median_ms;
  }
}

void BM_HostPlatformRoundTripThroughTheView(benchmark::State& state) {
  measured_in_page(state, {"index.html#benchHostPlatform", "--app-commands"});
}
void BM_TenThousandChannelMessagesThenTheReply(benchmark::State& state) {
  measured_in_page(state, {"index.html#benchChannel"});
}
void BM_TwentyMebibyteReplyByOneTimeFetch(benchmark::State& state) {
  measured_in_page(state, {"index.html#benchBigReply", "--fetch-large-replies"});
}
void BM_TwentyMebibyteReplyByEvaluation(benchmark::State& state) {
  measured_in_page(state, {"index.html#benchBigReply"});
}

// Microseconds of the monotonic clock at which the harness logged the first
// map of `window` ("@<us> DEBUG shell::gtk: window mapped window=\"main\"").
long long mapped_at(const std::string& err, const std::string& window) {
  std::istringstream lines(err);
  const std::string marker = "window mapped window=\"" + window + "\"";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('@') && line.find(marker) != std::string::npos) {
      return std::stoll(line.substr(1, line.find(' ') - 1));
    }
  }
  std::abort();
}

void BM_LaunchToWindowMapped(benchmark::State& state, const std::string& window) {
  for (auto _ : state) {
    const auto start =
        std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now().time_since_epoch());
    const testing::RunResult run =
        run_harness({"index.html#ready", "--splash"}, "info,shell::gtk=debug");
    const double seconds = static_cast<double>(mapped_at(run.err, window) - start.count()) / 1e6;
    state.SetIterationTime(seconds);
  }
}

BENCHMARK(BM_HostPlatformRoundTripThroughTheView)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandChannelMessagesThenTheReply)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyMebibyteReplyByOneTimeFetch)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyMebibyteReplyByEvaluation)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LaunchToWindowMapped, splash, std::string("splash"))
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LaunchToWindowMapped, main, std::string("main"))
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
