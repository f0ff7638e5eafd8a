#pragma once

#include <string>

#include "core/verify/xmldsig/outcome.hpp"

namespace kalvex::verify::xmldsig {

// A step of the check that ends it, with the status and text it gives.
struct Refusal {
  XmlSigStatus status;
  std::string detail;

  static Refusal not_supported(std::string text) {
    return {XmlSigStatus::NotSupported, std::move(text)};
  }
  static Refusal structure(std::string text) {
    return {XmlSigStatus::StructureError, std::move(text)};
  }
  static Refusal mismatch() { return {XmlSigStatus::ReferenceMismatch, {}}; }
};

}  // namespace kalvex::verify::xmldsig
