/*
 * Signs ready-made digests with a private key loaded from PEM, and reads certificates, through
 * OpenSSL. A key has to come from load, which fills the shared Impl that sign_digest uses without
 * a check. The certificate functions need no key: read_pem_certificates turns a PEM chain into DER
 * blobs, and one such blob is what certificate_names takes. Failures come back as text in the
 * expected, not as exceptions.
 */
#include "tests/support/software_key.hpp"

#include <openssl/bio.h>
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

// A failed fopen gives an empty pointer, for which unique_ptr does not call FileClose, so callers
// just test the result.
std::unique_ptr<FILE, FileClose> open(const std::filesystem::path& path) {
  return std::unique_ptr<FILE, FileClose>(std::fopen(path.c_str(), "rb"));
}

}  // namespace

// Copies of a SoftwareKey share one Impl, and the last of them frees the key. Freeing null is
// allowed, so load may drop an Impl whose key could not be read.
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

// The input is signed as it stands and not hashed here; naming SHA-256 tells OpenSSL which hash it
// is, so it must be 32 bytes long. The padding is set for RSA keys alone, as other key types would
// refuse it.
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
  // The size asked for above is an upper bound. An RSA signature fills it, 256 bytes for a
  // 2048-bit key, but an ECDSA one may be shorter.
  signature.resize(length);
  return signature;
}

std::expected<std::vector<Bytes>, std::string> read_pem_certificates(
    const std::filesystem::path& pem) {
  auto file = open(pem);
  if (!file) return std::unexpected("cannot open certificate file " + pem.string());
  std::vector<Bytes> certs;
  while (X509* cert = PEM_read_X509(file.get(), nullptr, nullptr, nullptr)) {
    // Given a null pointer, i2d_X509 allocates the buffer itself, so it is freed below once
    // copied.
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert, &der);
    X509_free(cert);
    if (length <= 0) return std::unexpected("cannot encode a certificate of " + pem.string());
    certs.emplace_back(der, der + length);
    OPENSSL_free(der);
  }
  // The error queue belongs to the thread, and an entry left in it could be taken for the failure
  // of a later call.
  ERR_clear_error();  // the end of the file reads as an error
  if (certs.empty()) return std::unexpected("no certificate in " + pem.string());
  return certs;
}

std::expected<CertificateNames, std::string> certificate_names(ByteView der) {
  // d2i_X509 moves the pointer it is given past what it read, hence a copy.
  const unsigned char* p = der.data();
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (!cert) return std::unexpected(std::string("unreadable certificate"));
  auto text = [](const X509_NAME* name) {
    BIO* bio = BIO_new(BIO_s_mem());
    // Without the ESC_MSB flag, letters outside ASCII stay UTF-8 instead of becoming escapes such
    // as \C3\A9.
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return out;
  };
  CertificateNames names{text(X509_get_subject_name(cert)), text(X509_get_issuer_name(cert))};
  X509_free(cert);
  return names;
}

}  // namespace kalvex::testing
