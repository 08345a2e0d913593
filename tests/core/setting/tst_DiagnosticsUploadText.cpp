// What the privacy page says after "Send diagnostics": a sent log names its size and the host it
// went to; a log not sent names the first cause a user or support can act on.
#include "core/setting/DiagnosticsUploadText.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Feeds DiagnosticsUploadText::message() with one outcome per row and compares the whole sentence,
// so a change of wording has to be made here too.
class TestDiagnosticsUploadText : public QObject {
    Q_OBJECT
private slots:
    // The size is formatted by locale. With the C locale 12345 bytes read "12.3 kB"; another
    // default could print a decimal comma and fail the first row.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void message_data() {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("text");
        // Closes each message about a log not sent, and is absent from the sent one.
        const QString copy = u" Copy the logs to your desktop and email them to support."_s;
        QTest::newRow("sent") << true << u"crash.sim.test"_s << true << true
                              << u"The redacted log (12.3 kB) went to the crash-report service at crash.sim.test. Receipt is not confirmed."_s;
        QTest::newRow("no service in the build") << false << QString() << true << false
                                                 << u"Diagnostics were not sent: this build has no crash-report service."_s + copy;
        // Two causes hold at once. The missing service is named first, as switching consent on
        // would not help.
        QTest::newRow("no service, no consent") << false << QString() << false << false
                                                << u"Diagnostics were not sent: this build has no crash-report service."_s + copy;
        // The reporter is inactive here as well, but the missing consent explains that and takes
        // precedence.
        QTest::newRow("no consent") << false << u"crash.sim.test"_s << false << false
                                    << u"Diagnostics were not sent: crash reports are switched off."_s + copy;
        QTest::newRow("reporting not started") << false << u"crash.sim.test"_s << true << false
                                               << u"Diagnostics were not sent: crash reporting did not start."_s + copy;
        QTest::newRow("service did not take it") << false << u"crash.sim.test"_s << true << true
                                                 << u"Diagnostics were not sent: the crash-report service at crash.sim.test did not take them in time."_s + copy;
    }
    void message() {
        QFETCH(bool, sent);
        QFETCH(QString, host);
        QFETCH(bool, consent);
        QFETCH(bool, active);
        QFETCH(QString, text);
        DiagnosticsUploadText::Outcome outcome;
        outcome.sent = sent;
        // Set for each row, sent or not; the texts of the unsent rows show no size.
        outcome.bytes = 12345;
        outcome.host = host;
        outcome.consent = consent;
        outcome.reporterActive = active;
        QCOMPARE(DiagnosticsUploadText::message(outcome), text);
    }
};

QTEST_GUILESS_MAIN(TestDiagnosticsUploadText)
#include "tst_DiagnosticsUploadText.moc"
