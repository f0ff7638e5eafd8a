#include "tests/support/software_key.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>

namespace kalvex::testing {
namespace {

struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

std::unique_ptr<FILE, FileClose> open(const std::filesystem::path& path) {
  return std::unique_ptr<FILE, FileClose>(std::fopen(path.c_str(), "rb"));
}

}  // namespace

struct SoftwareKey::Impl {
  EVP_PKEY* key = nullptr;
  ~Impl() { EVP_PKEY_free(key); }
};

std::expected<SoftwareKey, std::string> SoftwareKey::load(const std::filesystem::path& pem) {
  auto file = open(pem);
  if (!file) return std::unexpected("cannot open key file " + pem.string());
  SoftwareKey key;
  key.impl_ = std::make_shared<Impl>();
  key.impl_->key = PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr);
  if (!key.impl_->key) return std::unexpected("cannot read a private key from " + pem.string());
  return key;
}

std::expected<Bytes, std::string> SoftwareKey::sign_digest(ByteView digest) const {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(impl_->key, nullptr);
  Bytes signature(EVP_PKEY_get_size(impl_->key));
  std::size_t length = signature.size();
  const bool ok = ctx && EVP_PKEY_sign_init(ctx) > 0 &&
                  EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256()) > 0 &&
                  (EVP_PKEY_get_base_id(impl_->key) != EVP_PKEY_RSA ||
                   EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0) &&
                  EVP_PKEY_sign(ctx, signature.data(), &length, digest.data(), digest.size()) > 0;
  EVP_PKEY_CTX_free(ctx);
  if (!ok) return std::unexpected(std::string("signing failed"));
  signature.resize(length);
  return signature;
}

std::expected<std::vector<Bytes>, std::string> read_pem_certificates(
    const std::filesystem::path& pem) {
  auto file = open(pem);
  if (!file) return std::unexpected("cannot open certificate file " + pem.string());
  std::vector<Bytes> certs;
  while (X509* cert = PEM_read_X509(file.get(), nullptr, nullptr, nullptr)) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert, &der);
    X509_free(cert);
    if (length <= 0) return std::unexpected("cannot encode a certificate of " + pem.string());
    certs.emplace_back(der, der + length);
    OPENSSL_free(der);
  }
  ERR_clear_error();  // the end of the file reads as an error
  if (certs.empty()) return std::unexpected("no certificate in " + pem.string());
  return certs;
}

}  // namespace kalvex::testing
