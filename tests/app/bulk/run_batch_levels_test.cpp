// The orchestrator's timestamped levels with the loopback timestamp
// authority behind a fake enricher: the consecutive-failure rule and the
// outcomes of the long-term upgrade.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/bulk/run_batch.hpp"
#include "core/tsp/http_tsa_client.hpp"
#include "core/tsp/tsa.hpp"
#include "tests/app/bulk/batch_bench.hpp"
#include "tests/support/pki_peers.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

namespace fs = std::filesystem;
using commands::sign::TargetLevel;
using testing::BatchBench;
using testing::FakeEnricher;

// Reads in binary mode, so byte comparisons hold; a file that cannot be opened gives an empty
// string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

class RunBatchLevels : public kalvex::testing::PkiPeersTest {
 protected:
  // The callable hashes the signature with SHA-256 and sends a timestamp request for that digest.
  // A failed request becomes nullopt, which is the failure the tests count; a bad URL or an
  // unbuildable request throws through value() instead. The URL is copied into the callable, so it
  // does not refer back to the fixture.
  std::function<std::optional<Bytes>(ByteView)> tsa() {
    return [url = peers_->tsa_url()](ByteView signature) -> std::optional<Bytes> {
      auto client = tsp::HttpTsaClient::from_url(url).value();
      auto reply = client.request_timestamp(tsp::build_tsq(crypto::sha256(signature)).value());
      if (!reply) return std::nullopt;
      return std::move(*reply);
    };
  }

  std::vector<fs::path> sources(BatchBench& bench, const std::vector<std::string>& fixtures) {
    std::vector<fs::path> paths;
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
      // Names come from the position, so one fixture can appear many times in a run: the third
      // entry is 3.pdf.
      paths.push_back(bench.fixture(std::to_string(i + 1) + ".pdf", fixtures[i]));
    }
    return paths;
  }

  // Reduces the events to one word per outcome, in order: the level of a signed file, the code of
  // a failed one, then how the run ended. Other events, such as file_started, are left out.
  std::vector<std::string> outcomes(const BatchBench& bench) {
    std::vector<std::string> out;
    for (const auto& e : bench.sink->events()) {
      if (e["type"] == "file_succeeded") out.push_back(e["level"]);
      if (e["type"] == "file_failed") out.push_back(e["code"]);
      if (e["type"] == "batch_aborted") out.push_back("aborted");
      if (e["type"] == "finished") out.push_back("finished");
    }
    return out;
  }
};

// Only failures of the timestamp in a row count: a signed file or another
// failure in between starts the count again.
TEST_F(RunBatchLevels, ThreeConsecutiveTimestampFailuresEndTheRun) {
  struct Case {
    std::vector<std::string> fixtures;
    std::deque<bool> answers;
    std::vector<std::string> expected;
  };
  const std::string pdf = "classic.pdf", bad = "encrypted.pdf";
  // In the first case the count goes 1, 0, 1, 2, 3, so the run ends after five of six files and
  // five answers are enough. In the second it goes 1, 2, back to 0 at the encrypted file, then 1,
  // 2, so the run finishes despite four timestamp failures. The encrypted file has no answer of
  // its own.
  const Case cases[] = {
      {{pdf, pdf, pdf, pdf, pdf, pdf},
       {false, true, false, false, false},
       {"TSA_HATASI", "B-T", "TSA_HATASI", "TSA_HATASI", "TSA_HATASI", "aborted"}},
      {{pdf, pdf, bad, pdf, pdf},
       {false, false, false, false},
       {"TSA_HATASI", "TSA_HATASI", "PAROLALI_PDF", "TSA_HATASI", "TSA_HATASI", "finished"}},
  };
  for (const Case& c : cases) {
    // A new bench for each case keeps its events and outputs apart from those of the others.
    BatchBench bench(kalvex::testing::pki_fixtures());
    auto config = bench.config(sources(bench, c.fixtures));
    config.level = TargetLevel::Bt;
    config.enricher = std::make_shared<FakeEnricher>(tsa(), c.answers);
    bench.run(std::move(config));
    EXPECT_EQ(outcomes(bench), c.expected);
  }
}

TEST_F(RunBatchLevels, TheUpgradeDecidesTheLevelReachedAndAFailedOneKeepsBT) {
  struct Case {
    TargetLevel level;
    FakeEnricher::Upgrade upgrade;
    std::string reached;
    bool upgraded_bytes;
  };
  // A B-T run stays at B-T although its upgrade would succeed. An upgrade without the archive part
  // counts as B-LT and its bytes are kept, while a failed one leaves the B-T bytes and the file
  // still counts as signed.
  const Case cases[] = {
      {TargetLevel::Bt, FakeEnricher::Upgrade::WithArchive, "B-T", false},
      {TargetLevel::Blt, FakeEnricher::Upgrade::WithArchive, "B-LT", true},
      {TargetLevel::Blta, FakeEnricher::Upgrade::WithArchive, "B-LTA", true},
      {TargetLevel::Blta, FakeEnricher::Upgrade::WithoutArchive, "B-LT", true},
      {TargetLevel::Blta, FakeEnricher::Upgrade::Fails, "B-T", false},
  };
  for (const Case& c : cases) {
    BatchBench bench(kalvex::testing::pki_fixtures());
    const auto paths = sources(bench, {"classic.pdf"});
    auto config = bench.config(paths);
    config.level = c.level;
    auto enricher = std::make_shared<FakeEnricher>(tsa(), std::deque<bool>{true}, c.upgrade);
    config.enricher = enricher;
    const BatchOutcome out = bench.run(std::move(config));
    ASSERT_EQ(out.ok, 1u) << static_cast<int>(c.level);
    // Relies on the order of the enumerators: Blt and Blta expect one upgrade call, even where it
    // fails, and Bt none.
    EXPECT_EQ(enricher->upgrades, c.level >= TargetLevel::Blt ? 1 : 0);
    // With one file, index 3 follows started, pin_gate and file_started.
    const auto succeeded = bench.sink->events()[3];
    EXPECT_EQ(succeeded["level"], c.reached);
    const std::string written = read_text(std::string(succeeded["output"]));
    EXPECT_EQ(written.ends_with(FakeEnricher::kUpgradeMarker), c.upgraded_bytes);
    // The source must remain as an unchanged prefix, with signature and upgrade added behind it.
    EXPECT_TRUE(written.starts_with(read_text(paths[0])));
    EXPECT_TRUE(testing::pdfsig_finds_valid(std::string(succeeded["output"])));
    // The semicolons on both sides make this match a whole field, so B-LT is not found inside
    // B-LTA.
    EXPECT_NE(read_text(*out.report_path).find(";" + c.reached + ";"), std::string::npos);
  }
}

}  // namespace
}  // namespace kalvex::bulk::orchestrator
