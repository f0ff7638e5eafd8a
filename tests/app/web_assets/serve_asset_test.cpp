#include "app/web_assets/serve_asset.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/context/content_security_policy.hpp"
#include "app/web_assets/asset_table.hpp"
#include "app/web_assets/content_security_policy.hpp"
#include "base/base64.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::web_assets {

AssetTable fixture_assets();  // packed from tests/app/web_assets/site

namespace {

ServedAsset served(std::string_view path) {
  auto result = serve_asset(fixture_assets(), context::kContentSecurityPolicy, path);
  EXPECT_TRUE(result) << path;
  return result ? std::move(*result) : ServedAsset{};
}

std::string csp_source_of(ByteView bytes) {
  return "'sha256-" + base64::encode(crypto::sha256(bytes)) + "'";
}

TEST(ServeAsset, AnswersEveryPathThroughTheFallbacks) {
  struct Case {
    std::string_view request;
    std::string_view served;
  };
  const Case cases[] = {
      {"/assets/app.js", "/assets/app.js"},
      {"/splash", "/splash.html"},
      {"/docs", "/docs/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/no/such/file.js", "/index.html"},
      {"/ASSETS/app.js", "/index.html"},  // lookups are exact
  };
  for (const auto& c : cases) EXPECT_EQ(served(c.request).path, c.served) << c.request;
}

TEST(ServeAsset, GivesThePolicyWithTheScriptHashesToPagesOnly) {
  const ServedAsset page = served("/index.html");
  ASSERT_TRUE(page.content_security_policy);
  const std::string hashes = std::string(fixture_assets().script_hashes()[0]) + " " +
                             std::string(fixture_assets().script_hashes()[1]);
  EXPECT_EQ(*page.content_security_policy,
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'wasm-unsafe-eval' " +
                hashes +
                "; worker-src 'self' blob:; connect-src 'self'; object-src 'none'; "
                "base-uri 'none'; form-action 'none'; frame-src 'none'");
  EXPECT_EQ(served("/nothing").content_security_policy, page.content_security_policy);

  for (const std::string_view other : {"/assets/app.js", "/assets/style.css", "/assets/logo.svg"}) {
    EXPECT_FALSE(served(other).content_security_policy) << other;
  }
}

TEST(ServeAsset, ServesTheDecompressedBytesAndHashesThemForEveryScript) {
  const AssetTable table = fixture_assets();
  const std::set<std::string> table_hashes(table.script_hashes().begin(),
                                           table.script_hashes().end());
  std::set<std::string> expected_hashes;
  for (const AssetRecord& record : table.records()) {
    const ServedAsset file = served(record.path);
    EXPECT_EQ(file.body.size(), record.plain_size) << record.path;
    if (record.path.ends_with(".js") || record.path.ends_with(".mjs")) {
      expected_hashes.insert(csp_source_of(file.body));
      EXPECT_FALSE(table_hashes.contains(csp_source_of(record.stored))) << record.path;
    }
  }
  EXPECT_EQ(table_hashes.size(), 2u);  // app.js and worker.mjs
  EXPECT_EQ(table_hashes, expected_hashes);
  EXPECT_EQ(as_text(served("/assets/app.js").body), "export const answer = 42;\n");
}

TEST(ServeAsset, NamesTheContentTypeByLeadingBytesThenByExtension) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/app.js", "text/javascript"},
      {"/assets/worker.mjs", "text/javascript"},
      {"/assets/style.css", "text/css"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/assets/data.json", "application/json"},
      {"/assets/notes.txt", "text/plain"},
      {"/assets/pixel.dat", "image/png"},    // recognised by its signature
      {"/assets/table.bcmap", "text/html"},  // an unknown extension
  };
  for (const auto& c : cases) EXPECT_EQ(served(c.path).content_type, c.type) << c.path;
}

TEST(ScriptSources, JoinTheScriptSrcDirectiveOnly) {
  const std::vector<std::string_view> sources = {"'sha256-a'", "'sha256-b'"};
  EXPECT_EQ(with_script_sources("default-src 'self';script-src 'self' ;img-src data:", sources),
            "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'; img-src data:");
  EXPECT_EQ(with_script_sources("default-src 'self'; script-src-elem 'none'", sources),
            "default-src 'self'; script-src-elem 'none'");
}

}  // namespace
}  // namespace kalvex::web_assets
