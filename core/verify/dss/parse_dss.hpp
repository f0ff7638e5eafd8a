#pragma once

#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/dss/dss_material.hpp"
#include "platform/pdf/document.hpp"

namespace kalvex::verify::dss {

// The document security store of a PDF: the catalog's /DSS dictionary and
// its /Certs, /CRLs and /OCSPs streams. Empty lists when the file does not
// load or has no such dictionary; never fails.
DssMaterial parse_dss(ByteView pdf);
// The same over a document already loaded.
DssMaterial parse_dss(const kalvex::pdf::Document& doc);

// The contents of the streams that the array under `key` of `dss` names,
// decoded where their filters allow, else as stored; what is not a stream,
// and empty contents, are skipped.
std::vector<Bytes> dss_stream_array(const kalvex::pdf::Document& doc, const kalvex::pdf::Dict& dss,
                                    std::string_view key);

}  // namespace kalvex::verify::dss
