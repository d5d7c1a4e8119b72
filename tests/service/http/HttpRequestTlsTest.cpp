/*
 * Checks that a TLS request to the simulator's self-signed server is accepted only while the trust
 * store pins that server's fingerprint for its host and port. The test runs three requests in
 * turn: one with no pin, one with the right pin, and one with a wrong pin. Each failure reports
 * the certificate's actual fingerprint. The pin is dropped at the end so later tests start with an
 * empty store.
 */
#include "HttpTestSupport.h"

namespace wp::test {
namespace {

using HttpRequestTlsTest = HttpSimTest;

TEST_F(HttpRequestTlsTest, SelfSignedCertificateIsAcceptedOnlyWhenItsFingerprintIsPinned)
{
    const QString hostPort = HttpTransfer::hostPortOf(url("/", true));
    const QString simFingerprint = sim.fingerprint();
    // 32*3 - 1 = 95 characters fits 32 two-digit groups joined by 31 single separators, and the
    // replace below relies on that format.
    ASSERT_EQ(simFingerprint.size(), 32 * 3 - 1);

    auto untrusted = request("/sim/text?size=10", true);
    // With nothing pinned for this host and port, the self-signed certificate is refused.
    EXPECT_FALSE(untrusted->startSynchronous());
    EXPECT_EQ(untrusted->failure().kind, HttpFailureKind::UntrustedCertificate);
    EXPECT_EQ(untrusted->failure().certificateFingerprint, simFingerprint);

    // The pin is stored in lower case while the reported fingerprint is compared as given, so the
    // lookup must not depend on letter case.
    TlsTrustStore::shared().pin(hostPort, simFingerprint.toLower());
    auto pinned = request("/sim/text?size=10", true);
    ASSERT_TRUE(pinned->startSynchronous()) << pinned->failure().message.toStdString();
    EXPECT_EQ(pinned->responseData(), "0123456789");
    // Confirms that the simulator logged this request as arriving over TLS, not that it fell back
    // to plain HTTP.
    EXPECT_EQ(sim.requests().back().at("tls"), true);

    QString other = simFingerprint;
    // Overwrites the first group so the pin is sure to differ: "00" is used unless the fingerprint
    // already starts with "00", in which case "11" is used.
    other.replace(0, 2, other.startsWith(QLatin1String("00")) ? QStringLiteral("11") : QStringLiteral("00"));
    TlsTrustStore::shared().pin(hostPort, other);
    auto mismatched = request("/sim/text?size=10", true);
    EXPECT_FALSE(mismatched->startSynchronous());
    // A pin that exists but does not match gives a different failure kind from having no pin at
    // all.
    EXPECT_EQ(mismatched->failure().kind, HttpFailureKind::CertificateMismatch);
    EXPECT_EQ(mismatched->failure().certificateFingerprint, simFingerprint);

    TlsTrustStore::shared().unpin(hostPort);
    // The failures were posted to the main thread; let them run while the requests live.
    ASSERT_TRUE(spinUntilQueuedWorkRan());
}

} // namespace
} // namespace wp::test
