/*
 * Gives each import finding its code, its Turkish message, its blocking status and its JSON form.
 * The variant's active alternative drives all of them: code() uses its index, is_blocking() tests
 * its type, and the other two visit it with one lambda per type. emit_finding() takes the code
 * from code() and adds the finding's own fields. A new alternative therefore needs an entry in the
 * code table and a lambda in both visits, and it does not block an import unless is_blocking()
 * names it.
 */
#include "core/templates/findings.hpp"

#include <fmt/format.h>

namespace kalvex::templates::bundle {
namespace {

// Merges several lambdas into one visitor by inheriting their call operators, so overload
// resolution picks the lambda for the active alternative. With no generic lambda among them, an
// alternative left without a handler is a compile error.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// clang 16 does not deduce aggregate bases by itself.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Writes one key and its value, so it has to be called while an object is open in the emitter.
void text_field(json::Emitter& out, std::string_view key, const std::string& value) {
  out.key(key);
  out.string(value);
}

void number_field(json::Emitter& out, std::string_view key, std::uint32_t value) {
  out.key(key);
  out.integer(value);
}

}  // namespace

std::string_view code(const ImportFinding& finding) {
  // Indexed by position in the ImportFinding variant, so both lists have to keep the same order
  // and length. DuplicateRoleName, for example, has index 6 and finds "duplicate_role_name". The
  // compiler does not notice a swap, which would put the wrong code on a finding.
  constexpr std::string_view kCodes[] = {"wrong_kind",          "future_format_version",
                                         "structure_invalid",   "slot_page_out_of_range",
                                         "slot_out_of_bounds",  "invalid_color",
                                         "duplicate_role_name", "cert_value_stripped",
                                         "email_line_stripped", "checksum_missing",
                                         "checksum_mismatch",   "asset_hash_mismatch",
                                         "asset_invalid_base64"};
  return kCodes[finding.index()];
}

bool is_blocking(const ImportFinding& finding) {
  // Tested by type and not by index, so reordering the variant does not change which findings stop
  // an import.
  return std::holds_alternative<finding::WrongKind>(finding) ||
         std::holds_alternative<finding::StructureInvalid>(finding);
}

std::string message_tr(const ImportFinding& finding) {
  using namespace finding;
  // The visit requires the same return type from every lambda, which is std::string here.
  return std::visit(
      Overloaded{
          [](const WrongKind& f) {
            return fmt::format("Bu bir Kalvex şablon dosyası değil (tür: '{}')", f.found);
          },
          [](const FutureFormatVersion& f) {
            // With found 3 and current 1 the bracket reads "(v3 > v1)".
            return fmt::format(
                "Paket daha yeni bir sürümle oluşturulmuş (v{} > v{}); yine de içe aktarma "
                "denenecek",
                f.found, f.current);
          },
          [](const StructureInvalid& f) {
            return fmt::format("Paket yapısı geçersiz: {}", f.message);
          },
          [](const SlotPageOutOfRange& f) {
            // The page is printed exactly as the finding holds it, with no offset added.
            return fmt::format("'{}' alanı pakette tanımlı olmayan {}. sayfayı gösteriyor",
                               f.slot_id, f.page);
          },
          [](const SlotOutOfBounds& f) {
            return fmt::format("'{}' alanı sayfa sınırlarının dışına taşıyor", f.slot_id);
          },
          [](const InvalidColor& f) {
            return fmt::format("'{}' alanının rengi geçersiz: '{}'", f.slot_id, f.color);
          },
          [](const DuplicateRoleName& f) {
            return fmt::format("'{}' rol adı şablonda birden fazla alanda kullanılıyor",
                               f.role_name);
          },
          [](const CertValueStripped& f) {
            return fmt::format(
                "{} satırda çözülmüş sertifika değeri vardı; temizlendi (şablonlar sertifika "
                "taşımaz)",
                f.count);
          },
          [](const EmailLineStripped& f) {
            return fmt::format("{} e-posta satırı kaldırıldı (görünür damgada e-posta yer almaz)",
                               f.count);
          },
          [](const ChecksumMissing&) {
            // The explicit std::string is needed: a bare literal would make this lambda return
            // const char*, and the visit would not compile.
            return std::string("Pakette bütünlük özeti yok; içerik doğrulanamadı");
          },
          [](const ChecksumMismatch&) {
            // The two checksums are left out of the user's text; emit_finding() writes them as
            // `expected` and `actual`.
            return std::string(
                "Paket içeriği dışa aktarıldıktan sonra değişmiş (bütünlük özeti uyuşmuyor)");
          },
          [](const AssetHashMismatch& f) {
            return fmt::format("'{}' görseli içerik özetiyle uyuşmuyor; atlandı", f.key);
          },
          [](const AssetInvalidBase64& f) {
            return fmt::format("'{}' görseli çözümlenemedi; atlandı", f.key);
          },
      },
      finding);
}

void emit_finding(json::Emitter& out, const ImportFinding& finding) {
  using namespace finding;
  out.begin_object();
  out.key("code");
  out.string(code(finding));
  // The fields go into the same flat object as `code`, so no finding may use that name for a
  // field. Counts, pages and versions are written as JSON numbers, the rest as strings.
  // ChecksumMissing has no fields, but its empty lambda is still needed for the visit to compile.
  std::visit(Overloaded{
                 [&](const WrongKind& f) { text_field(out, "found", f.found); },
                 [&](const FutureFormatVersion& f) {
                   number_field(out, "found", f.found);
                   number_field(out, "current", f.current);
                 },
                 [&](const StructureInvalid& f) { text_field(out, "message", f.message); },
                 [&](const SlotPageOutOfRange& f) {
                   text_field(out, "slot_id", f.slot_id);
                   number_field(out, "page", f.page);
                 },
                 [&](const SlotOutOfBounds& f) { text_field(out, "slot_id", f.slot_id); },
                 [&](const InvalidColor& f) {
                   text_field(out, "slot_id", f.slot_id);
                   text_field(out, "color", f.color);
                 },
                 [&](const DuplicateRoleName& f) { text_field(out, "role_name", f.role_name); },
                 [&](const CertValueStripped& f) { number_field(out, "count", f.count); },
                 [&](const EmailLineStripped& f) { number_field(out, "count", f.count); },
                 [&](const ChecksumMissing&) {},
                 [&](const ChecksumMismatch& f) {
                   text_field(out, "expected", f.expected);
                   text_field(out, "actual", f.actual);
                 },
                 [&](const AssetHashMismatch& f) { text_field(out, "key", f.key); },
                 [&](const AssetInvalidBase64& f) { text_field(out, "key", f.key); },
             },
             finding);
  out.end_object();
}

}  // namespace kalvex::templates::bundle
