/*
 * Turns a bundle into JSON text in one pass over an emitter. The compact and the indented form
 * share a single member sequence and differ only in the style passed down, so a new member has to
 * be added in one place.
 */
#include "base/json_emitter.hpp"
#include "core/templates/bundle.hpp"

namespace kalvex::templates::bundle {
namespace {

// The images are nearly all of a bundle's text.
std::size_t expected_size(const Bundle& b) {
  std::size_t bytes = 64 * 1024;
  // The 256 is headroom for an image's id, mime and punctuation. One image of 1,000,000 base64
  // characters reserves 65,536 + 1,000,256 = 1,065,792 bytes.
  for (const auto& [id, asset] : b.assets) bytes += asset.data_base64.size() + 256;
  return bytes;
}

std::string write_bundle(const Bundle& b, json::Emitter::Style style) {
  json::Emitter out(style);
  out.reserve(expected_size(b));
  out.begin_object();
  out.key("kind");
  out.string(b.kind);
  out.key("format_version");
  out.integer(b.format_version);
  out.key("exported_at");
  out.string(b.exported_at);
  out.key("app_version");
  out.string(b.app_version);
  out.key("template");
  emit_template(out, b.template_record);
  out.key("persons");
  out.begin_array();
  for (const Person& person : b.persons) emit_person(out, person);
  out.end_array();
  out.key("assets");
  out.begin_object();
  for (const auto& [id, asset] : b.assets) {
    out.key(id);
    out.begin_object();
    out.key("mime");
    out.string(asset.mime);
    out.key("data_base64");
    out.string(asset.data_base64);
    emit_extra(out, asset.extra);
    out.end_object();
  }
  out.end_object();
  out.key("checksum");
  // Written as stored: after a change to the content the caller has to set it from
  // compute_checksum first.
  out.string(b.checksum);
  emit_extra(out, b.extra);
  out.end_object();
  return out.take();
}

}  // namespace

std::string bundle_to_compact(const Bundle& bundle) {
  return write_bundle(bundle, json::Emitter::Style::Compact);
}

std::string bundle_to_pretty(const Bundle& bundle) {
  return write_bundle(bundle, json::Emitter::Style::Indented);
}

}  // namespace kalvex::templates::bundle
