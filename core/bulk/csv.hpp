#pragma once

#include <string>
#include <string_view>

// Cells of the bulk report, a CSV file that spreadsheets open.
namespace kalvex::bulk::csv {

// A cell a spreadsheet would run as a formula (it begins with "=", "+", "-",
// "@", a tab or a carriage return) gets an apostrophe in front; a cell with
// ";", a double quote, CR or LF is put between double quotes with its
// quotes doubled.
std::string escape(std::string_view text);

// The pieces between runs of white space, without those holding "@" (the
// e-mail addresses of certificate names), joined by one space.
std::string strip_email(std::string_view text);

}  // namespace kalvex::bulk::csv
