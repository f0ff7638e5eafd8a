/*
 * Tests the name step by step, and the first test that matches decides the role.
 */
#include "core/verify/asic/entry_class.hpp"

#include <string>

#include "base/text.hpp"

namespace kalvex::verify::asic {

EntryClass classify_entry(std::string_view name) {
  if (name.starts_with("META-INF/")) {
    const std::string lower = text::ascii_lower(name);
    if (lower.ends_with(".p7s")) return EntryClass::CadesSignature;
    if (lower.ends_with(".xml") && lower.find("signature") != std::string::npos) {
      return EntryClass::XadesSignature;
    }
    // META-INF/ASiCManifest.xml ends here: it has the .xml ending but not the word.
    return EntryClass::Ignored;
  }
  if (name == "mimetype" || name.ends_with('/')) return EntryClass::Ignored;
  return EntryClass::DataFile;
}

}  // namespace kalvex::verify::asic
