#pragma once

#include "base/bytes.hpp"

namespace kalvex::verify::format {

enum class DetectedFormat { Pdf, Cms, Xml, Zip, Unknown };

// The kind of a file, by the first test that matches: a DER ContentInfo of
// a SignedData at the start, a ZIP local header at the start, a "%PDF-"
// header within the first 1024 bytes, a ZIP end record at the start, PEM
// armour of a CMS anywhere, an XML start after an optional byte-order mark
// and white space.
DetectedFormat detect_format(ByteView file);

// "-----BEGIN PKCS7-----" or "-----BEGIN CMS-----" occurs in the bytes.
bool is_pem_pkcs7(ByteView bytes);

}  // namespace kalvex::verify::format
