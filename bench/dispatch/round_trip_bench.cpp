// host_platform in process: the page's message text through the view hub's
// admission and the dispatcher to the reply text the view would evaluate,
// with the headless shell's main-loop hop for the delivery.
#include <benchmark/benchmark.h>

#include "app/dispatch/dispatcher.hpp"
#include "platform/shell/headless/headless_shell.hpp"

namespace {

using namespace kalvex;

shell::WindowDef main_window() {
  shell::WindowDef def;
  def.label = "main";
  return def;
}

void HostPlatformRoundTrip(benchmark::State& state) {
  shell::HeadlessShell headless({main_window()});
  dispatch::ManagedState managed(nullptr,
                                 std::make_unique<telemetry::TelemetryState>(std::nullopt, ""));
  dispatch::App app{headless, managed, "0.3.2"};
  headless.views().set_command_handler(dispatch::make_dispatcher(app));
  headless.start();
  constexpr std::string_view kCall = R"({"id":1,"cmd":"host_platform","args":{}})";
  for (auto _ : state) {
    headless.views().receive("main", true, kCall);
    headless.pump();
    auto replies = headless.take_delivered("main");
    if (replies.size() != 1) state.SkipWithError("no single reply");
    benchmark::DoNotOptimize(replies);
  }
}
BENCHMARK(HostPlatformRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
