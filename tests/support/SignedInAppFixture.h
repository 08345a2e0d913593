// The application started on a throw-away profile and signed in to the simulated SIP service,
// with simulated parties that ring when called; test thread.
#pragma once

#include "tests/support/CoreModelFixture.h"

#include "core/call/CallList.h"
#include "model/tool/ToolModel.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedCallParty.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <memory>

// For tests that drive the whole application: derive from it in place of CoreModelFixture.
class SignedInAppFixture : public CoreModelFixture {
protected:
    // Makes the profile, pairs the App with its core as the program does, and waits for the main
    // window, the call list and the default account's registration. On a failure the test
    // function has failed already (QTest::currentTestFailed()).
    void startSignedInApp(QSharedPointer<App> &app, const QString &applicationName, const QByteArray &tavrelrc) {
        QVERIFY(makeProfile(applicationName, tavrelrc));
        app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        QVERIFY(pairApp(app));
        QTRY_VERIFY(app->getCoreStarted());
        QTRY_VERIFY_WITH_TIMEOUT(app->getMainWindow(), 60000);
        QTRY_VERIFY(app->getCallList());
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }

    // The simulated party of the user at example.org, made on first use, which rings on every
    // invite and keeps what it was sent.
    std::shared_ptr<tavrel::SimulatedCallParty> party(const QString &user) {
        if (!m_parties.contains(user)) {
            m_parties[user] = inSdk([&] {
                auto party = tavrel::TestControl::party(m_core, user.toStdString(), "example.org");
                tavrel::SimulatedCallParty::Script script;
                script.onInvite = tavrel::SimulatedCallParty::OnInvite::Ring;
                party->setScript(script);
                return party;
            });
        }
        return m_parties[user];
    }
    // How many invites the user's party has had.
    int invites(const QString &user) {
        auto p = party(user);
        return inSdk([&] { return int(p->invites().size()); });
    }
    // Each of them by dialog and sequence number: two calls, or one call offered again.
    QString invitesSeen(const QString &user) {
        auto p = party(user);
        return inSdk([&] {
            QStringList seen;
            for (const auto &invite : p->invites())
                seen << QString::fromStdString(invite.callId()) + QStringLiteral(" CSeq ") + QString::number(invite.cseqNumber());
            return seen.join(QStringLiteral("; "));
        });
    }

    // A contact of the application's list, as an earlier session left it: "Given Family" names,
    // one SIP address, and a phone number when given.
    void storeContact(const QString &name, const QString &sipAddress, const QString &phone = {}) {
        inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->createVcard(name.toStdString());
            contact->setName(name.toStdString());
            contact->getVcard()->setGivenName(name.section(u' ', 0, 0).toStdString());
            contact->getVcard()->setFamilyName(name.section(u' ', 1).toStdString());
            contact->addAddress(m_core->interpretUrl(sipAddress.toStdString(), false));
            if (!phone.isEmpty())
                contact->addPhoneNumber(phone.toStdString());
            ToolModel::getAppFriendList()->addFriend(contact);
        });
    }

    QMap<QString, std::shared_ptr<tavrel::SimulatedCallParty>> m_parties;
};
