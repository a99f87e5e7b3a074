/*
 * Makes throwaway authorities and server certificates and checks which of them IsUsable and
 * IsIssuedBy accept, by validity time, issuer, matching key and readable input.
 */
#include "tools/tracker-dev/Certificates.h"

#include <gtest/gtest.h>

using trackerdev::Certificates;
using trackerdev::CertificateSpec;

TEST(Certificates, ServerCertificateIsUsableOnlyWhileValidAndIssuedByItsCa) {
  const auto ca = Certificates::MakeAuthority("test CA");
  const auto otherCa = Certificates::MakeAuthority("other CA");
  ASSERT_TRUE(ca && otherCa);
  const auto server = Certificates::MakeServer(*ca, Certificates::LoopbackServerSpec());
  ASSERT_TRUE(server);
  EXPECT_TRUE(Certificates::IsUsable(*server, 3600));
  EXPECT_TRUE(Certificates::IsIssuedBy(*server, ca->certificatePem));
  EXPECT_FALSE(Certificates::IsIssuedBy(*server, otherCa->certificatePem));

  CertificateSpec expired = Certificates::LoopbackServerSpec();
  // Valid from 48 hours ago for 24 hours, so it ended 24 hours ago and fails even with a margin of
  // 0.
  expired.validFromSeconds = -2 * 24 * 3600;
  expired.validForSeconds = 24 * 3600;
  const auto old = Certificates::MakeServer(*ca, expired);
  ASSERT_TRUE(old);
  EXPECT_FALSE(Certificates::IsUsable(*old, 0));

  CertificateSpec shortLived = Certificates::LoopbackServerSpec();
  shortLived.validForSeconds = 7200;
  const auto expiring = Certificates::MakeServer(*ca, shortLived);
  ASSERT_TRUE(expiring);
  // 7200 seconds of validity cover a margin of 0 but not one of 86400.
  EXPECT_TRUE(Certificates::IsUsable(*expiring, 0));
  EXPECT_FALSE(Certificates::IsUsable(*expiring, 24 * 3600));  // inside the renewal margin

  // Both parts are well formed, but the private key belongs to another certificate.
  trackerdev::TlsCredential mismatched{server->certificatePem, otherCa->privateKeyPem};
  EXPECT_FALSE(Certificates::IsUsable(mismatched, 0));
  EXPECT_FALSE(Certificates::IsUsable({"garbage", "garbage"}, 0));
}
