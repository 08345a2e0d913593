// The contact search's cases that stop the core while a search runs; each runs a core owner of
// its own, so the program runs them before the others.
#pragma once

#include "core/search/MagicSearchList.h"
#include "core/search/MagicSearchProxy.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "tests/core/search/SearchRows.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/SdkGate.h"
#include "tests/support/StopCases.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// A search typed key by key while the core stops, as it does when the application quits; the
// view either stays (a window still open) or goes first (the application closes its windows
// before it stops the core). Each case runs a core owner of its own in a thread of its own.
// What the user relies on: no crash, the rows shown answer the latest keystroke or are empty,
// and nothing in flight keeps the stopped core owner, the list or its SDK search alive.
class TestMagicSearchProxyStop : public QObject, private CoreModelFixture {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(startOwnSdkThread(QStringLiteral("rurusearchstop")));
        inSdk([&] {
            for (const auto &[name, uri] : {std::pair{"Marta Kowal", "sip:marta@example.org"},
                                            std::pair{"Mark Ode", "sip:mark@example.org"}}) {
                auto contact = tavrel::Friend::create();
                contact->setName(name);
                contact->addAddress(m_core->interpretUrl(uri, false));
                ToolModel::getAppFriendList()->addFriend(contact);
            }
        });
    }
    void cleanup() { QVERIFY(endOwnSdkThread()); }

    void searchRacingTheStop_data() {
        QTest::addColumn<StopMoment>("moment");
        QTest::addColumn<bool>("viewStays");
        for (const bool stays : {true, false}) {
            const char *view = stays ? "view stays" : "view goes first";
            QTest::addRow("queued behind a busy SDK thread, %s", view) << StopMoment::QueuedBehindBusySdk << stays;
            QTest::addRow("answer waiting on the GUI thread, %s", view) << StopMoment::AnswerWaitingOnGui << stays;
            QTest::addRow("typed after the stop, %s", view) << StopMoment::AfterTheStop << stays;
        }
    }
    void searchRacingTheStop() {
        QFETCH(StopMoment, moment);
        QFETCH(bool, viewStays);
        auto proxy = std::make_unique<MagicSearchProxy>();
        QAbstractItemModelTester tester(proxy.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy->setFilterType(MagicSearchProxy::App);
        QTRY_VERIFY(proxy->getList()->isInitialized());
        const QWeakPointer<MagicSearchList> list = proxy->getList();
        QSignalSpy processed(proxy.get(), &MagicSearchProxy::resultsProcessed);
        const auto type = [&] {
            for (const QString &text : kKeystrokes)
                proxy->setSearchText(text);
            if (!viewStays)
                proxy.reset();
        };
        switch (moment) {
        case StopMoment::QueuedBehindBusySdk: {
            SdkGate busy(m_ownModel.lock().get());
            type();
            m_ownThread->quit();
            busy.open();
            break;
        }
        case StopMoment::AnswerWaitingOnGui: {
            QObject *sdk = m_ownModel.lock().get();
            forgetFound(sdk, QStringLiteral("sip:marta@example.org"));
            type();
            QVERIFY(answerHandedOn(sdk, QStringLiteral("sip:marta@example.org")));
            break;
        }
        case StopMoment::AfterTheStop:
            QVERIFY(stopOwnThread());
            type();
            break;
        }
        QVERIFY(stopOwnThread());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (proxy) {
            // The latest keystroke's answer, or none at all; never an earlier keystroke's.
            const QStringList shown = rowNames(proxy.get());
            QVERIFY2(shown.isEmpty() || shown == kLastAnswer, qPrintable(shown.join(QStringLiteral(", "))));
            if (!shown.isEmpty())
                QTRY_COMPARE(processed.count(), 1); // the view hears of it queued
            QCoreApplication::processEvents();
            QCOMPARE(processed.count(), shown.isEmpty() ? 0 : 1);
            proxy.reset();
        }
        QTRY_VERIFY(list.isNull());
        QTRY_VERIFY(m_ownModel.expired());
        QVERIFY(!CoreModel::getInstance());
    }
};
