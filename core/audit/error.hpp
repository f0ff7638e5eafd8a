#pragma once

#include <expected>
#include <string>

namespace kalvex::audit {

enum class AuditErrorKind { Io, Serialize, Rotation };

struct AuditError {
  AuditErrorKind kind;
  std::string path;    // the file or directory concerned, for Io
  std::string detail;  // the I/O error's or the JSON writer's text

  static AuditError io(std::string path, std::string detail);
};

// "audit log IO failed at <path>: <error>", "audit log serialization failed:
// <error>", "rotation failed: <text>".
std::string display(const AuditError& e);

template <class T>
using AuditResult = std::expected<T, AuditError>;

}  // namespace kalvex::audit
