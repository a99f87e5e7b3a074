/*
 * Makes P-256 keys and X.509 certificates with OpenSSL and passes them on as PEM text. Making one
 * runs from a fresh key through the shared fields, the issuer name and the extensions to the
 * signature, which comes last because it covers all the others; ToCredential() then turns the
 * result into text. The checks go the other way and parse the PEM again. Two helpers read and
 * write whole text files.
 */
#include "tools/tracker-dev/Certificates.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "platform/log/Log.h"

namespace trackerdev {
namespace {

struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(BIGNUM* p) const { BN_free(p); }
  void operator()(X509_NAME* p) const { X509_NAME_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;
using CertPtr = std::unique_ptr<X509, Free>;
using BioPtr = std::unique_ptr<BIO, Free>;

KeyPtr MakeKey() {
  return KeyPtr(EVP_EC_gen("P-256"));
}

// BIO_get_mem_data() only points into the BIO's own buffer, so the bytes are copied out here
// before the caller's BioPtr frees it.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(length));
}

std::optional<std::string> CertificatePem(X509* certificate) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1) return std::nullopt;
  return BioText(bio.get());
}

std::optional<std::string> PrivateKeyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return std::nullopt;
  }
  return BioText(bio.get());
}

// The BIO reads `pem` in place without copying it, so the string has to outlive the BIO, as it
// does here. Only the first certificate in the text is read; text without one gives null.
CertPtr ParseCertificate(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

KeyPtr ParsePrivateKey(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  return KeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// 127 random bits give a number from 0 to 2^127 - 1, which fits in 16 bytes with the sign bit
// clear, so the serial is never encoded as negative. The certificate's own serial field is filled
// in place, so there is nothing to free.
bool SetRandomSerial(X509* certificate) {
  std::unique_ptr<BIGNUM, Free> serial(BN_new());
  if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1) return false;
  return BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr;
}

bool SetSubject(X509* certificate, const std::string& commonName) {
  X509_NAME* name = X509_get_subject_name(certificate);
  const auto* organisation = reinterpret_cast<const unsigned char*>("Curve Kick tracker-dev");
  const auto* common = reinterpret_cast<const unsigned char*>(commonName.c_str());
  return X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, organisation, -1, -1, 0) == 1 &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, common, -1, -1, 0) == 1;
}

// The context tells OpenSSL which certificates are the issuer and the subject: "hash" digests the
// subject's public key, so that key must be set before, and "keyid:always" copies the issuer's key
// identifier. X509_add_ext() stores a copy, so the local extension is still freed here.
bool AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, Free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
  return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

// The fields every certificate made here shares; the caller adds issuer, extensions, signature.
CertPtr NewCertificate(EVP_PKEY* key, const std::string& commonName, long validFromSeconds,
                       long validForSeconds) {
  CertPtr certificate(X509_new());
  if (!certificate) return nullptr;
  // The version field counts from zero, so 2 means v3, which extensions need. Both times are
  // offsets from now: -3600 with a length of 7200 runs from an hour ago to an hour ahead.
  const bool ok =
      X509_set_version(certificate.get(), 2) == 1 && SetRandomSerial(certificate.get()) &&
      X509_gmtime_adj(X509_getm_notBefore(certificate.get()), validFromSeconds) != nullptr &&
      X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validFromSeconds + validForSeconds) != nullptr &&
      X509_set_pubkey(certificate.get(), key) == 1 && SetSubject(certificate.get(), commonName);
  return ok ? std::move(certificate) : nullptr;
}

std::string SubjectAltNames(const CertificateSpec& wanted) {
  std::string names;
  auto append = [&names](const std::string& entry) {
    if (!names.empty()) names += ',';
    names += entry;
  };
  for (const auto& dns : wanted.dnsNames) append("DNS:" + dns);
  for (const auto& ip : wanted.ipAddresses) append("IP:" + ip);
  return names;
}

std::optional<TlsCredential> ToCredential(X509* certificate, EVP_PKEY* key) {
  auto certificatePem = CertificatePem(certificate);
  auto keyPem = PrivateKeyPem(key);
  if (!certificatePem || !keyPem) return std::nullopt;
  return TlsCredential{std::move(*certificatePem), std::move(*keyPem)};
}

}  // namespace

std::optional<TlsCredential> Certificates::MakeAuthority(const std::string& commonName,
                                                         long validForSeconds) {
  KeyPtr key = MakeKey();
  if (!key) return std::nullopt;
  CertPtr certificate = NewCertificate(key.get(), commonName, -3600, validForSeconds);
  if (!certificate) return std::nullopt;
  X509* self = certificate.get();
  // The certificate is its own issuer, so its subject key identifier has to be added before the
  // authority key identifier, which looks it up in the same certificate. With pathlen:0 this CA
  // can sign server certificates but no further CA below it.
  const bool ok = X509_set_issuer_name(self, X509_get_subject_name(self)) == 1 &&
                  AddExtension(self, self, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
                  AddExtension(self, self, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                  AddExtension(self, self, NID_subject_key_identifier, "hash") &&
                  AddExtension(self, self, NID_authority_key_identifier, "keyid:always") &&
                  X509_sign(self, key.get(), EVP_sha256()) > 0;
  if (!ok) {
    platform::Log::Error("tracker-dev: could not make the CA certificate");
    return std::nullopt;
  }
  return ToCredential(self, key.get());
}

std::optional<TlsCredential> Certificates::MakeServer(const TlsCredential& authority,
                                                      const CertificateSpec& wanted) {
  CertPtr issuer = ParseCertificate(authority.certificatePem);
  KeyPtr issuerKey = ParsePrivateKey(authority.privateKeyPem);
  KeyPtr key = MakeKey();
  if (!issuer || !issuerKey || !key) return std::nullopt;
  CertPtr certificate =
      NewCertificate(key.get(), wanted.commonName, wanted.validFromSeconds, wanted.validForSeconds);
  if (!certificate) return std::nullopt;
  X509* leaf = certificate.get();
  const std::string altNames = SubjectAltNames(wanted);
  // The authority key identifier is read from the issuer's subject key identifier, which
  // MakeAuthority() adds; "always" makes this step fail for an issuer that has none.
  bool ok = X509_set_issuer_name(leaf, X509_get_subject_name(issuer.get())) == 1 &&
            AddExtension(leaf, issuer.get(), NID_basic_constraints, "critical,CA:FALSE") &&
            AddExtension(leaf, issuer.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
            AddExtension(leaf, issuer.get(), NID_ext_key_usage, "serverAuth") &&
            AddExtension(leaf, issuer.get(), NID_subject_key_identifier, "hash") &&
            AddExtension(leaf, issuer.get(), NID_authority_key_identifier, "keyid:always");
  if (ok && !altNames.empty()) ok = AddExtension(leaf, issuer.get(), NID_subject_alt_name, altNames);
  ok = ok && X509_sign(leaf, issuerKey.get(), EVP_sha256()) > 0;
  if (!ok) {
    platform::Log::Error("tracker-dev: could not make the server certificate");
    return std::nullopt;
  }
  return ToCredential(leaf, key.get());
}

CertificateSpec Certificates::LoopbackServerSpec() {
  CertificateSpec wanted;
  wanted.commonName = "localhost";
  wanted.dnsNames = {"localhost"};
  wanted.ipAddresses = {"127.0.0.1", "::1"};
  return wanted;
}

std::optional<TlsCredential> Certificates::MakeFlawedServer(const TlsCredential& trusted,
                                                            CertificateFlaw flaw) {
  CertificateSpec wanted = LoopbackServerSpec();
  switch (flaw) {
    case CertificateFlaw::UnknownAuthority: {
      // Only the signer differs: names and dates stay those of a good certificate, so a refusal
      // points at the authority alone.
      const auto stranger = MakeAuthority("unrelated test CA");
      if (!stranger) return std::nullopt;
      return MakeServer(*stranger, wanted);
    }
    case CertificateFlaw::Expired:
      // Begins three days ago and lasts one day, so it ended two days ago.
      wanted.validFromSeconds = -3 * 24 * 3600;
      wanted.validForSeconds = 24 * 3600;
      break;
    case CertificateFlaw::WrongHostName:
      wanted.commonName = "wrong.example";
      wanted.dnsNames = {"wrong.example"};
      wanted.ipAddresses = {"10.1.2.3"};
      break;
  }
  return MakeServer(trusted, wanted);
}

bool Certificates::IsUsable(const TlsCredential& credential, long marginSeconds) {
  CertPtr certificate = ParseCertificate(credential.certificatePem);
  KeyPtr key = ParsePrivateKey(credential.privateKeyPem);
  if (!certificate || !key || X509_check_private_key(certificate.get(), key.get()) != 1) return false;
  time_t now = time(nullptr);
  time_t later = now + marginSeconds;
  // X509_cmp_time() returns 0 for a time it cannot read, and the strict comparisons turn that into
  // false. With a margin of 86400, a certificate that ends in 12 hours is refused although it is
  // still valid now.
  return X509_cmp_time(X509_get0_notBefore(certificate.get()), &now) < 0 &&
         X509_cmp_time(X509_get0_notAfter(certificate.get()), &later) > 0;
}

// Checks the signature against the authority's public key and nothing else: names, dates and the
// CA flag are not looked at.
bool Certificates::IsIssuedBy(const TlsCredential& credential, const std::string& authorityPem) {
  CertPtr certificate = ParseCertificate(credential.certificatePem);
  CertPtr authority = ParseCertificate(authorityPem);
  if (!certificate || !authority) return false;
  KeyPtr authorityKey(X509_get_pubkey(authority.get()));
  return authorityKey && X509_verify(certificate.get(), authorityKey.get()) == 1;
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file is a success and gives an empty string, because only the input stream's bad bit
  // counts as a failure.
  if (in.bad()) return std::nullopt;
  return text.str();
}

bool WriteTextFile(const std::filesystem::path& path, const std::string& text, bool privateFile) {
  // The temporary lies beside the target, so the rename stays within one file system and replaces
  // the target in one step.
  const std::filesystem::path temporary = path.string() + ".tmp";
  // A fresh file, so the mode below is the one it gets, whatever an earlier attempt left behind.
  ::unlink(temporary.c_str());
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFile ? 0600 : 0644);
  bool ok = fd >= 0;
  size_t written = 0;
  // write() may take fewer bytes than asked, so the loop goes on from `written`. A result of zero
  // or less ends it as a failure; empty text skips it and leaves an empty file.
  while (ok && written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  // The calls stand before "&& ok" so that they run even after a failed write: the descriptor is
  // closed either way and the earlier failure is kept. Syncing before the rename keeps the new
  // name from reaching the disk ahead of its content.
  if (fd >= 0) ok = (::fsync(fd) == 0) && ok;
  if (fd >= 0) ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    platform::Log::Error("tracker-dev: could not write " + path.string());
  }
  return ok;
}

}  // namespace trackerdev
