#include "core/verify/pdf/signed_references.hpp"

namespace kalvex::verify::pdf {
namespace {

namespace doc = kalvex::pdf;

constexpr int kMaxDepth = 256;

bool holds_any(const doc::Value& value, const std::set<std::uint32_t>& numbers, int depth) {
  if (depth > kMaxDepth) return true;
  if (const doc::Ref* ref = value.get<doc::Ref>()) return numbers.contains(ref->number);
  if (const doc::Array* array = value.get<doc::Array>()) {
    for (const doc::Value& item : *array) {
      if (holds_any(item, numbers, depth + 1)) return true;
    }
    return false;
  }
  if (const doc::Dict* dict = value.dict()) {
    for (const doc::DictEntry& entry : dict->entries()) {
      if (holds_any(entry.value, numbers, depth + 1)) return true;
    }
  }
  return false;
}

}  // namespace

bool refers_to_any(const doc::Document& revision, const std::set<std::uint32_t>& numbers) {
  if (numbers.empty()) return false;
  if (holds_any(doc::Value{revision.trailer()}, numbers, 0)) return true;
  for (const doc::XrefEntry& entry : revision.xref()) {
    const auto object = revision.object(entry.ref);
    if (!object || holds_any(*object, numbers, 0)) return true;
  }
  return false;
}

}  // namespace kalvex::verify::pdf
