// Certificates for the local tracker's HTTPS: a CA of its own and server certificates signed by it,
// made with OpenSSL in process. Tests also make broken ones with it (expired, wrong host name,
// signed by an unrelated CA).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trackerdev {

// A certificate and its private key, both PEM.
struct TlsCredential {
  std::string certificatePem;
  std::string privateKeyPem;
};

struct CertificateSpec {
  std::string commonName;
  std::vector<std::string> dnsNames;     // subject alternative names
  std::vector<std::string> ipAddresses;  // subject alternative names, dotted IPv4 or IPv6 text
  long validFromSeconds = -3600;         // relative to now; negative is in the past
  long validForSeconds = 2L * 365 * 24 * 3600;
};

// What is wrong with a server certificate made for tests of TLS refusals.
enum class CertificateFlaw {
  UnknownAuthority,  // signed by a CA the client does not trust
  Expired,           // signed by the trusted CA, but no longer valid
  WrongHostName,     // signed by the trusted CA, for names other than 127.0.0.1 and localhost
};

class Certificates {
 public:
  // A self-signed CA certificate (P-256 key).
  static std::optional<TlsCredential> MakeAuthority(const std::string& commonName,
                                                    long validForSeconds = 10L * 365 * 24 * 3600);
  // A server certificate for the wanted's names, signed by the authority.
  static std::optional<TlsCredential> MakeServer(const TlsCredential& authority,
                                                 const CertificateSpec& wanted);
  // The names the local tracker answers to: 127.0.0.1 and localhost.
  static CertificateSpec LoopbackServerSpec();
  // A server credential with the flaw, for a client that trusts only `trusted` (serve it with
  // TrackerOptions::serverCredential).
  static std::optional<TlsCredential> MakeFlawedServer(const TlsCredential& trusted, CertificateFlaw flaw);

  // True when the credential's certificate and key parse, belong together, and the certificate is
  // valid now and for at least `marginSeconds` more.
  static bool IsUsable(const TlsCredential& credential, long marginSeconds);
  // True when `authorityPem` signed the credential's certificate.
  static bool IsIssuedBy(const TlsCredential& credential, const std::string& authorityPem);
};

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> ReadTextFile(const std::filesystem::path& path);
// Writes a whole file through a temporary and a rename; `privateFile` makes it readable by the owner
// only. False (and an Error line) on failure.
bool WriteTextFile(const std::filesystem::path& path, const std::string& text, bool privateFile);

}  // namespace trackerdev
