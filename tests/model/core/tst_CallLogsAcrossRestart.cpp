// A call's log from one run of the core owner is in the history of the next: the call history
// lives in the encrypted profile, owner-only, and the called party never shows in the file.
#include "model/core/CoreModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "tool/paths/Paths.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

// Runs the core owner twice over one profile: a call made in the first run must be found by its
// call id in the second, and the history file is read between the two, while no core is running. A
// second test checks that a history path set in the configuration survives the start. Both build
// on the profile that init prepares.
class TestCallLogsAcrossRestart : public QObject, private CoreModelFixture {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(makeProfile(u"rurucalllogs"_s, "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                                               "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=0\n"
                                               "[ui]\nrc_version=10\n"));
    }
    void cleanup() {
        // The thread ends first, so the core is no longer in use there when the test drops its own
        // reference.
        QVERIFY(stopOwnThread());
        m_core.reset();
    }

    void callLogKeptAcrossRestart() {
        QVERIFY(startInOwnThread());
        auto call = connectedCall("carlotta");
        QVERIFY(call);
        QCOMPARE(stateOf(call), tavrel::Call::State::StreamsRunning);
        // The id is copied out as a string because the call object is released before the restart.
        const std::string id = inSdk([&] { return call->getCallLog()->getCallId(); });
        inSdk([&] { call->terminate(); });
        QTRY_VERIFY(inHistory(id));
        // A shared pointer left here would keep the first run's call alive past its core.
        call.reset();
        QVERIFY(stopOwnThread());
        m_core.reset();

        const QString file = Paths::getCallHistoryFilePath();
        const QByteArray raw = readFileBytes(file);
        QVERIFY(!raw.isEmpty());
        QVERIFY(raw.startsWith("vxEncryptedFs"));
        QVERIFY(!raw.contains("carlotta"));
        // Masks out the owner's bits: mode 0600 leaves nothing and passes, 0640 leaves ReadGroup
        // and fails.
        QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());

        QVERIFY(startInOwnThread());
        // Checked once without polling, so the old log must be there as soon as the start returns.
        QVERIFY(inHistory(id));
        const bool party = inSdk([&] {
            const auto log = m_core->findCallLogFromCallId(id);
            return log && log->getRemoteAddress() && log->getRemoteAddress()->getUsername() == "carlotta";
        });
        QVERIFY(party);
    }

    // A file the configuration names is kept as it is.
    void configuredFileWins() {
        const QString own = QFileInfo(Paths::getCallHistoryFilePath()).absolutePath() + u"/own-history.db"_s;
        QVERIFY(writeTavrelrc("[storage]\ncall_logs_db_uri=" + own.toUtf8() + "\n[ui]\nrc_version=10\n"));
        QVERIFY(startInOwnThread());
        // The empty default makes a dropped key fail the comparison below.
        const std::string uri = inSdk([&] { return m_core->getConfig()->getString("storage", "call_logs_db_uri", ""); });
        QCOMPARE(QString::fromStdString(uri), own);
    }
};

QTEST_GUILESS_MAIN(TestCallLogsAcrossRestart)
#include "tst_CallLogsAcrossRestart.moc"
