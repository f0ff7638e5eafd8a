/*
 * Reads the page's bulk-sign arguments into a BulkSignArgs and writes a run's summary back as
 * compact JSON. The top-level members share one FieldReader that holds on to a failure, so the
 * reading runs straight through and the error is tested once at the end, before a half-filled
 * record could be returned. Enum values are found by position: read_unit_variant gives an index
 * into an array of names, and a parallel array holds the value.
 */
#include "app/commands/bulk_sign/bulk_request.hpp"

#include <array>

#include "base/json_emitter.hpp"
#include "base/utf8.hpp"
#include "core/templates/field_reader.hpp"

namespace kalvex::commands::bulk {
namespace {

namespace pipeline = kalvex::bulk::pipeline;
using templates::FieldReader;

// The names handed to the FieldReader, one for each member read in read_bulk_sign_args. A new
// argument needs its name here and the array size raised with it.
constexpr std::array<std::string_view, 11> kArgsKeys = {"file_paths",
                                                        "template_id",
                                                        "role_name",
                                                        "cert_thumbprint",
                                                        "pin",
                                                        "level",
                                                        "timestamp_source",
                                                        "output_placement",
                                                        "overwrite_policy",
                                                        "confirm_final_try",
                                                        "confirm_revocation_unavailable"};

// Paired by index with kPlacements: "mirrored_root" is at 1 and so selects Kind::MirroredRoot.
// Reordering one array alone would still compile and send outputs to the wrong place.
constexpr std::array<std::string_view, 3> kPlacementKinds = {"nested_folder", "mirrored_root",
                                                             "same_folder"};
constexpr std::array<pipeline::OutputPlacementArg::Kind, 3> kPlacements = {
    pipeline::OutputPlacementArg::Kind::NestedFolder,
    pipeline::OutputPlacementArg::Kind::MirroredRoot,
    pipeline::OutputPlacementArg::Kind::SameFolder};

// Paired by index with kPolicies in the same way: "skip" at 2 selects OverwritePolicy::Skip.
constexpr std::array<std::string_view, 3> kPolicyNames = {"suffix", "overwrite", "skip"};
constexpr std::array<pipeline::OverwritePolicy, 3> kPolicies = {
    pipeline::OverwritePolicy::Suffix, pipeline::OverwritePolicy::Overwrite,
    pipeline::OverwritePolicy::Skip};

constexpr std::array<std::string_view, 2> kPlacementKeys = {"kind", "folder_name"};

templates::RecordResult<pipeline::OutputPlacementArg> read_placement(const json::Value& value) {
  FieldReader reader(value, "OutputPlacementArg", kPlacementKeys);
  pipeline::OutputPlacementArg placement;
  if (const json::Value* kind = reader.required("kind"); kind && !reader.error()) {
    auto index = templates::read_unit_variant(*kind, "OutputPlacementArg", kPlacementKinds);
    if (!index) return std::unexpected(index.error());
    placement.kind = kPlacements[*index];
  }
  // folder_name is read for this kind alone; for the other two, its absence or wrong type is not
  // looked at.
  if (placement.kind == pipeline::OutputPlacementArg::Kind::MirroredRoot) {
    placement.folder_name = reader.text("folder_name");
  }
  if (reader.error()) return std::unexpected(*reader.error());
  return placement;
}

// After a failure the returned list may be empty or lack elements, for instance when one of them
// is a number. The reader's error, not the list, tells the caller.
std::vector<std::filesystem::path> read_paths(FieldReader& reader) {
  std::vector<std::filesystem::path> paths;
  if (reader.required("file_paths") == nullptr) return paths;
  reader.array("file_paths", [&](const json::Value& element) {
    if (element.is_string()) {
      paths.emplace_back(element.get<std::string>());
    } else {
      reader.fail(templates::invalid_type(element, "a string"));
    }
  });
  return paths;
}

// Writes the key even without a path, with null as its value, so the page finds the same keys in
// each summary.
void path_member(json::Emitter& out, std::string_view key,
                 const std::optional<std::filesystem::path>& path) {
  out.key(key);
  if (path) {
    out.string(utf8::lossy(path->native()));
  } else {
    out.null();
  }
}

}  // namespace

std::expected<BulkSignArgs, std::string> read_bulk_sign_args(json::Value& value) {
  FieldReader reader(value, "BulkSignArgs", kArgsKeys);
  BulkSignArgs args;
  args.file_paths = read_paths(reader);
  args.template_id = reader.text("template_id");
  args.role_name = reader.text("role_name");
  args.cert_thumbprint = reader.text("cert_thumbprint");
  // Takes the PIN out of the caller's JSON, which is why value is not const.
  args.pin = templates::take_secret_text(reader, value, "pin");
  args.level = reader.optional_text("level");
  // The member is passed on as it is, so the deserializer decides what an absent one means.
  if (auto source = timestamp::deserialize_timestamp_source(reader.member("timestamp_source"))) {
    args.timestamp_source = std::move(*source);
  } else {
    reader.fail({std::move(source.error())});
  }
  // An absent member keeps the default placement, just as an absent overwrite_policy keeps Suffix.
  if (const json::Value* placement = reader.member("output_placement")) {
    // read_placement works with a reader of its own; its result goes through take so that a nested
    // error also ends up in this reader.
    reader.take(read_placement(*placement), args.output_placement);
  }
  if (const json::Value* policy = reader.member("overwrite_policy")) {
    if (auto index = templates::read_unit_variant(*policy, "OverwritePolicy", kPolicyNames)) {
      args.overwrite_policy = kPolicies[*index];
    } else {
      reader.fail(std::move(index.error()));
    }
  }
  args.confirm_final_try = reader.flag("confirm_final_try");
  args.confirm_revocation_unavailable = reader.flag("confirm_revocation_unavailable");
  // Has to come before args is returned: a failed member has left its field at a default that
  // looks like a real value.
  if (reader.error()) return std::unexpected(reader.error()->message);
  return args;
}

std::string summary_json(const BulkSignSummary& summary) {
  json::Emitter out(json::Emitter::Style::Compact);
  out.begin_object();
  out.key("ok");
  // The emitter is given signed integers. Counts of files stay far below 2^63 - 1, so the casts do
  // not change them.
  out.integer(static_cast<std::int64_t>(summary.ok));
  out.key("failed");
  out.integer(static_cast<std::int64_t>(summary.failed));
  out.key("skipped");
  out.integer(static_cast<std::int64_t>(summary.skipped));
  out.key("aborted_code");
  if (summary.aborted_code) {
    out.string(*summary.aborted_code);
  } else {
    out.null();
  }
  path_member(out, "report_path", summary.report_path);
  out.key("error_dirs");
  out.begin_array();
  // Paths may hold bytes that are not UTF-8, which JSON text cannot carry, so those are replaced.
  for (const std::filesystem::path& dir : summary.error_dirs) out.string(utf8::lossy(dir.native()));
  out.end_array();
  out.end_object();
  return out.take();
}

}  // namespace kalvex::commands::bulk
