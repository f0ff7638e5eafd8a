#pragma once

#include "base/bytes.hpp"

namespace kalvex::verify::format {

enum class DetectedFormat { Pdf, Cms, Xml, Zip, Unknown };

// The kind of a file, by the first test that matches: a "%PDF-" header
// within the first 1024 bytes, a ZIP signature at the start, PEM armour of a
// CMS anywhere, a DER ContentInfo of a SignedData at the start, an XML start
// after an optional byte-order mark and white space.
DetectedFormat detect_format(ByteView file);

// "-----BEGIN PKCS7-----" or "-----BEGIN CMS-----" occurs in the bytes.
bool is_pem_pkcs7(ByteView bytes);

}  // namespace kalvex::verify::format
