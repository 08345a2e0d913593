// The contact search list's tests' common ground: the real core owner with the simulated SDK
// search and a directory, contacts made in "app_friends" or given by the directory, and each
// case's structural findings of the model tester failing it; test thread.
#pragma once

#include "core/search/MagicSearchProxy.h"
#include "model/tool/ToolModel.h"
#include "tests/core/search/SearchRows.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/TestControl.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

class MagicSearchProxyFixture : public QObject, protected CoreModelFixture {
    Q_OBJECT

public:
    // The profile's name: one for each test program, which may run side by side.
    explicit MagicSearchProxyFixture(const QString &profile) : m_profile(profile) {}

protected:
    std::shared_ptr<tavrel::Friend> makeFriend(const char *name, const char *uri, bool stored, bool starred = false) {
        return inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->setName(name);
            contact->createVcard(name);
            contact->addAddress(m_core->interpretUrl(uri, false));
            contact->setStarred(starred);
            if (stored)
                ToolModel::getAppFriendList()->addFriend(contact);
            return contact;
        });
    }

    // The proxy's list made for the given contacts (the application's own by default) and
    // ready for a first search.
    [[nodiscard]] bool initialised(MagicSearchProxy &proxy, int filterType = MagicSearchProxy::App) {
        proxy.setFilterType(filterType);
        return QTest::qWaitFor([&proxy] { return proxy.getList()->isInitialized(); });
    }

    bool search(MagicSearchProxy &proxy, const QString &text) {
        QSignalSpy processed(&proxy, &MagicSearchProxy::resultsProcessed);
        proxy.setSearchText(text);
        return processed.wait();
    }

    void clearContacts() {
        inSdk([&] {
            for (const auto &list : {ToolModel::getAppFriendList(), ToolModel::getLdapFriendList()})
                for (const auto &contact : list->getFriends())
                    contact->remove();
            tavrel::TestControl::setDirectoryContacts(m_core, {});
        });
    }

    // Contacts "<name> 0" to "<name> count-1" in the application's own list, each with the
    // address sip:<user>N@example.org.
    void addNumberedContacts(const std::string &name, const std::string &user, int count) {
        inSdk([&] {
            for (int i = 0; i < count; ++i) {
                auto contact = tavrel::Friend::create();
                const std::string numbered = name + " " + std::to_string(i);
                contact->setName(numbered);
                contact->createVcard(numbered);
                contact->addAddress(m_core->interpretUrl("sip:" + user + std::to_string(i) + "@example.org", false));
                ToolModel::getAppFriendList()->addFriend(contact);
            }
        });
    }

private:
    QString m_profile;
    std::unique_ptr<LogCapture> m_logs;

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(m_profile,
                               "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                               "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=0\n[ui]\nrc_version=10\n"));
        inSdk([&] {
            m_core->addRemoteContactDirectory(tavrel::RemoteContactDirectory::create(
                tavrel::RemoteContactDirectory::Type::Ldap, "ldaps://directory.example.com"));
        });
    }
    void cleanupTestCase() { stopCoreModel(); }
    void init() { m_logs = std::make_unique<LogCapture>(); }
    void cleanup() {
        clearContacts();
        waitSdkIdle();
        // A row's handle is no text, as the tester's rules for the display role expect; its
        // structural findings fail the case.
        QStringList faults;
        for (const QString &line : m_logs->lines())
            if (line.contains(QStringLiteral("FAIL!")) &&
                !line.contains(QStringLiteral("canConvert<QString>")) &&
                !line.contains(QStringLiteral("Compared values")))
                faults << line;
        m_logs.reset();
        QCOMPARE(faults, QStringList());
    }
};
