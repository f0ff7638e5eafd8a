#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace kalvex::json {

// Receives a writer's text piece by piece, so that a large text can go to a
// digest or a file without being joined first.
using TextSink = std::function<void(std::string_view)>;

// A string between quotation marks with only ", \, \b \t \n \f \r and the
// other bytes below 0x20 (as \u00xx) escaped; '/', 0x7F and non-ASCII bytes
// stay as they are. Runs without escapes reach the sink as views of `text`.
void write_string(std::string_view text, const TextSink& sink);
void append_string(std::string& out, std::string_view text);

// A number, true, false or null as every writer spells it: integers in
// decimal, floating-point numbers by format_double.
std::string scalar_text(const Value& scalar);

// The canonical form: no white space, object members sorted by the bytes of
// their keys, arrays in order, strings as write_string, numbers as
// scalar_text. Cannot fail.
void write_canonical(const Value& value, const TextSink& sink);
std::string canonical_text(const Value& value);

// Equality in which an integer never equals a floating-point number; objects
// compare member by member whatever their order, arrays element by element.
bool same_value(const Value& a, const Value& b);

}  // namespace kalvex::json
