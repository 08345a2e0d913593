#include "sdk/AccountManagerServicesRequest.h"

#include "sdk/AccountDevice.h"
#include "sdk/AccountManagerServices.h"
#include "sdk/Address.h"
#include "sdk/AuthInfo.h"
#include "sdk/Core.h"
#include "sdk/Dictionary.h"
#include "sdk/LoggingService.h"
#include "sdk/engine/DigestAuth.h"
#include "sdk/engine/RandomToken.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <algorithm>

namespace tavrel {

namespace {
// An answer that takes longer than this is given up as a network failure.
constexpr int TransferTimeoutMs = 30000;
// Bodies are small JSON documents; a larger answer is refused, not buffered.
constexpr qint64 MaxAnswerBytes = 1 << 20;

std::string stdText(const QString &s) {
    return s.toStdString();
}
} // namespace

std::shared_ptr<AccountManagerServicesRequest>
AccountManagerServicesRequest::make(const std::shared_ptr<AccountManagerServices> &services, Type type, Wire wire) {
    auto request = std::shared_ptr<AccountManagerServicesRequest>(new AccountManagerServicesRequest());
    request->m_services = services;
    request->m_type = type;
    request->m_wire = std::move(wire);
    return request;
}

AccountManagerServicesRequest::~AccountManagerServicesRequest() {
    if (m_reply) {
        QNetworkReply *reply = std::exchange(m_reply, nullptr);
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void AccountManagerServicesRequest::addListener(const std::shared_ptr<AccountManagerServicesRequestListener> &listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void AccountManagerServicesRequest::removeListener(const std::shared_ptr<AccountManagerServicesRequestListener> &listener) {
    m_listeners.remove(listener);
}

void AccountManagerServicesRequest::submit() {
    if (m_reply)
        return;
    m_answeredChallenge = false;
    send(std::string());
}

void AccountManagerServicesRequest::send(const std::string &authorization) {
    const auto core = m_services ? m_services->getCore() : nullptr;
    if (!core)
        return; // nothing could deliver an outcome
    QUrl base(QString::fromStdString(m_services->getServerUrl()), QUrl::StrictMode);
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty() || base.hasQuery() ||
        base.hasFragment()) {
        reportError(0, "The account manager address is not an https URL", nullptr);
        return;
    }
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    const QUrl target = base.resolved(QUrl::fromEncoded(QByteArray::fromStdString(m_wire.path), QUrl::StrictMode));

    QNetworkRequest request(target);
    request.setTransferTimeout(TransferTimeoutMs);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(core->getUserAgent()));
    if (!authorization.empty())
        request.setRawHeader("Authorization", QByteArray::fromStdString(authorization));
    // The process's TLS trust (the system's certificate store): the SIP root CA names the edges'
    // authority, not the account manager's. Peers are always verified.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);

    QNetworkAccessManager &network = m_services->network();
    const QByteArray body = QByteArray::fromStdString(m_wire.body);
    if (!m_wire.body.empty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    m_reply = network.sendCustomRequest(request, QByteArray::fromStdString(m_wire.method), body);
    m_reply->setReadBufferSize(0);
    std::weak_ptr<AccountManagerServicesRequest> weak = selfAs<AccountManagerServicesRequest>();
    QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [weak] {
        if (const auto self = weak.lock())
            self->onFinished();
    });
}

std::string AccountManagerServicesRequest::answerChallenge(const std::string &challengeText, const QUrl &url) const {
    const auto challenge = DigestAuth::parseChallenge(challengeText);
    const auto core = m_services ? m_services->getCore() : nullptr;
    if (!challenge || !core || !m_wire.account || !DigestAuth::supported(challenge->algorithm))
        return {};
    const auto info = core->findAuthInfo(challenge->realm, m_wire.account->getUsername(), m_wire.account->getDomain());
    if (!info)
        return {};
    const std::string user = info->getUserid().empty() ? info->getUsername() : info->getUserid();
    std::string ha1;
    const std::string algorithm = info->getAlgorithm();
    if (!info->getHa1().empty() && (algorithm.empty() || algorithm == challenge->algorithm))
        ha1 = info->getHa1();
    else if (!info->getPassword().empty())
        ha1 = DigestAuth::ha1(challenge->algorithm, user, challenge->realm, info->getPassword());
    if (ha1.empty())
        return {};
    const std::string uri = url.path(QUrl::FullyEncoded).toStdString();
    std::string refused;
    const auto header = DigestAuth::authorization(*challenge, user, ha1, m_wire.method, uri, 1, randomHex(16), &refused);
    if (!header)
        LoggingService::get()->write("tavrel", LogLevel::Warning,
                                     "Digest answer not sent: its " + refused + " holds a character a header cannot carry");
    return header.value_or(std::string());
}

void AccountManagerServicesRequest::onFinished() {
    QNetworkReply *reply = std::exchange(m_reply, nullptr);
    if (!reply)
        return;
    reply->deleteLater();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (status == 0) {
        reportError(0, stdText(reply->errorString()), nullptr);
        return;
    }
    if (status == 401 && m_wire.account && !m_answeredChallenge) {
        const std::string authorization =
            answerChallenge(reply->rawHeader("WWW-Authenticate").toStdString(), reply->request().url());
        if (!authorization.empty()) {
            m_answeredChallenge = true;
            send(authorization);
            return;
        }
    }
    const QByteArray body = reply->bytesAvailable() > MaxAnswerBytes ? QByteArray() : reply->readAll();
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    if (status < 200 || status > 299) {
        std::string message = stdText(answer.value(QStringLiteral("message")).toString());
        if (message.empty())
            message = stdText(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        auto errors = Dictionary::create();
        const QJsonObject fields = answer.value(QStringLiteral("errors")).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            QStringList texts;
            if (it.value().isArray()) {
                for (const auto &entry : it.value().toArray())
                    texts << entry.toString();
            } else {
                texts << it.value().toString();
            }
            errors->setString(stdText(it.key()), stdText(texts.join(QLatin1Char(' '))));
        }
        reportError(status, message, errors);
        return;
    }
    auto field = [&](const char *name) { return stdText(answer.value(QLatin1String(name)).toString()); };
    switch (m_type) {
    case Type::AccountCreationRequestToken:
    case Type::AccountCreationTokenFromAccountCreationRequestToken:
    case Type::CreateAccountUsingToken: {
        const char *name = m_type == Type::AccountCreationRequestToken ? "validation_url"
                           : m_type == Type::CreateAccountUsingToken   ? "sip_address"
                                                                       : "token";
        const std::string value = field(name);
        if (value.empty())
            reportError(status, "The account manager's answer is incomplete", Dictionary::create());
        else
            reportSuccess(value);
        return;
    }
    case Type::GetDevicesList: {
        const QJsonValue devices = answer.value(QStringLiteral("devices"));
        if (!devices.isArray()) {
            reportError(status, "The account manager's answer is incomplete", Dictionary::create());
            return;
        }
        std::list<std::shared_ptr<AccountDevice>> list;
        for (const auto &entry : devices.toArray()) {
            const QJsonObject device = entry.toObject();
            list.push_back(AccountDevice::create(stdText(device.value(QStringLiteral("uuid")).toString()),
                                                 stdText(device.value(QStringLiteral("name")).toString()),
                                                 stdText(device.value(QStringLiteral("user_agent")).toString()),
                                                 device.value(QStringLiteral("last_update")).toInteger()));
        }
        reportDevices(list);
        return;
    }
    default:
        reportSuccess(body.toStdString());
    }
}

void AccountManagerServicesRequest::deliver(
    std::function<void(AccountManagerServicesRequestListener &, const std::shared_ptr<const AccountManagerServicesRequest> &)> fn) {
    const auto core = m_services ? m_services->getCore() : nullptr;
    if (!core)
        return;
    std::weak_ptr<AccountManagerServicesRequest> weak = selfAs<AccountManagerServicesRequest>();
    core->post([weak, fn = std::move(fn)] {
        const auto self = weak.lock();
        if (!self)
            return;
        for (const auto &listener : std::list(self->m_listeners)) {
            // A listener removed by an earlier callback of the same outcome is not called.
            if (std::find(self->m_listeners.begin(), self->m_listeners.end(), listener) != self->m_listeners.end())
                fn(*listener, self);
        }
    });
}

void AccountManagerServicesRequest::reportError(int status, const std::string &message,
                                                const std::shared_ptr<const Dictionary> &errors) {
    const std::shared_ptr<const Dictionary> parameters = errors ? errors : Dictionary::create();
    deliver([status, message, parameters](AccountManagerServicesRequestListener &l, const auto &self) {
        l.onRequestError(self, status, message, parameters);
    });
}

void AccountManagerServicesRequest::reportSuccess(const std::string &data) {
    deliver([data](AccountManagerServicesRequestListener &l, const auto &self) { l.onRequestSuccessful(self, data); });
}

void AccountManagerServicesRequest::reportDevices(const std::list<std::shared_ptr<AccountDevice>> &devices) {
    deliver([devices](AccountManagerServicesRequestListener &l, const auto &self) { l.onDevicesListFetched(self, devices); });
}

} // namespace tavrel
