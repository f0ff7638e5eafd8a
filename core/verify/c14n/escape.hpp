#pragma once

#include <string>
#include <string_view>

#include "core/verify/c14n/element.hpp"

namespace kalvex::verify::c14n {

// "&", "<", ">" and CR as references.
void append_escaped_text(std::string& out, std::string_view text);
// "&", "<", the double quote, TAB, LF and CR as references; ">" stays.
void append_escaped_attr(std::string& out, std::string_view text);
// prefix:local, or local alone without a prefix.
void append_qname(std::string& out, std::string_view prefix, std::string_view local);
// "<?target data?>", without the space when the data is empty.
void append_pi(std::string& out, const Pi& pi);

}  // namespace kalvex::verify::c14n
