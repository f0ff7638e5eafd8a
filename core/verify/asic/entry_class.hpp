#pragma once

#include <string_view>

namespace kalvex::verify::asic {

enum class EntryClass {
  CadesSignature,  // META-INF/….p7s
  XadesSignature,  // META-INF/…signature….xml
  DataFile,        // anything outside META-INF/ but "mimetype" and directories
  Ignored,         // "mimetype", manifests and other META-INF entries, directories
};

// A container entry's role, decided by its name alone. "META-INF/" must be
// written in this case; the endings and "signature" may be in any ASCII case.
EntryClass classify_entry(std::string_view name);

}  // namespace kalvex::verify::asic
