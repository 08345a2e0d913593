// The crash-report endpoint of a program a test starts: the DSN in RURU_TEST_CRASH_DSN, and the
// test's certificate authority (RURU_TEST_CRASH_CA), trusted from the first look-up on. Linked
// ahead of the libraries, in place of the build's built-in endpoint; only test programs have it.
#include "tool/crash/SentryGate.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <mutex>

QString SentryGate::compiledDsn() {
    static std::once_flag trusted;
    std::call_once(trusted, [] {
        const QString authority = qEnvironmentVariable("RURU_TEST_CRASH_CA");
        if (authority.isEmpty())
            return;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(authority));
        QSslConfiguration::setDefaultConfiguration(tls);
    });
    return qEnvironmentVariable("RURU_TEST_CRASH_DSN").trimmed();
}
