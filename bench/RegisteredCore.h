// A started real core of the SIP engine with alice registered to a kamailio of its own on
// loopback, driven as the core owner drives it (iterate() at the 20 ms period): the fixture of
// the benchmarks that need a line that is really registered.
#pragma once

#include "sdk/Factory.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/TestCertificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <string>

namespace bench {

using namespace tavrel;
using namespace Qt::StringLiterals;

// The core owner's iterate period.
constexpr int kPeriodMs = 20;

// A started real core with alice registered to a kamailio of its own over the transport; with
// proxyRoute, kamailio is the route of her calls too.
struct RegisteredCore {
    QString transport = u"udp"_s;
    bool proxyRoute = false;
    QTemporaryDir folder;
    TestCertificates certificates;
    KamailioServer kamailio;
    std::shared_ptr<Core> core;
    std::shared_ptr<Account> account;
    QString error;

    bool start() {
        if (!folder.isValid() || !certificates.make(folder.path()))
            return fail(u"no certificates: "_s + certificates.error());
        const QString kamailioFolder = folder.path() + u"/kamailio"_s;
        QDir().mkpath(kamailioFolder);
        if (!kamailio.start(kamailioFolder, {{u"alice"_s, u"alicepw1"_s}}, certificates.serverChain(),
                            certificates.serverKey()))
            return fail(u"kamailio: "_s + kamailio.error());
        core = Factory::get()->createCoreWithConfig(realEngineConfig(certificates.caFile()), nullptr);
        if (core->start() != 0)
            return fail(u"the core did not start"_s);
        auto params = core->createAccountParams();
        params->setIdentityAddress(Address::parse("sip:alice@127.0.0.1"));
        const quint16 port = transport == u"tls"_s ? kamailio.tlsPort() : kamailio.port();
        const std::string server = "sip:127.0.0.1:" + std::to_string(port) + ";transport=" + transport.toStdString();
        params->setServerAddress(Address::parse(server));
        if (proxyRoute)
            params->setRoutesAddresses({Address::parse(server + ";lr")});
        params->setExpires(3600);
        params->enableRegister(true);
        core->addAuthInfo(Factory::get()->createAuthInfo("alice", "", "alicepw1", "", "", "127.0.0.1"));
        account = core->createAccount(params);
        core->addAccount(account);
        for (int i = 0; i < 500 && account->getState() != RegistrationState::Ok; ++i)
            turn();
        return account->getState() == RegistrationState::Ok || fail(u"not registered"_s);
    }
    void turn() {
        core->iterate();
        QCoreApplication::processEvents();
        QThread::msleep(kPeriodMs);
    }
    bool fail(const QString &why) {
        error = why;
        return false;
    }
    ~RegisteredCore() {
        if (core)
            core->stop();
    }
};

} // namespace bench
