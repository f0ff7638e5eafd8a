#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.hpp"

// ASiC containers written by independent ZIP writers, for the verifier to
// read as any unzip tool would.
namespace kalvex::testing::asic {

struct Member {
  std::string name;  // as stored; the zip tool takes only names it can create as files
  Bytes data;
  bool stored = false;  // else deflated
};

enum class Writer {
  PythonFile,  // zipfile to a file: sizes and CRC in the local headers
  PythonPipe,  // zipfile to a pipe: each entry followed by a data descriptor
  ZipTool,     // the zip program, one member at a time in order
};

// The archive of `members` in their order, made in `work`. A failure fails
// the running test and gives an empty result.
Bytes container(const std::filesystem::path& work, const std::vector<Member>& members,
                Writer writer);

// An ASiC-E signature file (META-INF/signatures.xml): one XAdES signature by
// the verifier PKI's RSA signer whose detached references name `files`,
// made by xmlsec1 over them in `work`. A failure fails the running test.
Bytes xades_signature_file(const std::filesystem::path& work, const std::vector<Member>& files);

}  // namespace kalvex::testing::asic
