#include "HttpEdgeListFetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

const char *const HttpEdgeListFetcher::DefaultBaseUrl = "https://edges.rururarezov.invalid/phone/";

HttpEdgeListFetcher::HttpEdgeListFetcher(const QString &baseUrl, QObject *parent, int timeoutMs, qint64 maxBytes)
    : QObject(parent), m_baseUrl(baseUrl), m_timeoutMs(qMax(1, timeoutMs)), m_maxBytes(qMax<qint64>(1, maxBytes)) {
}

void HttpEdgeListFetcher::fetch(Completion completion) {
    auto *manager = new QNetworkAccessManager(this);
    manager->setAutoDeleteReplies(false);

    struct Fetch {
        QPointer<QNetworkReply> document;
        QPointer<QNetworkReply> signature;
        bool failed = false; // too large or too late
        bool reported = false;
        Completion completion;
    };
    auto state = std::make_shared<Fetch>();
    state->completion = std::move(completion);

    const auto get = [&](const QString &file) {
        QNetworkRequest request(QUrl(m_baseUrl + file));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        return manager->get(request);
    };
    state->document = get(u"edges.json"_s);
    state->signature = get(u"edges.json.sig"_s);

    // Ends both downloads as failed; their finished signals then complete the fetch.
    const auto fail = [state]() {
        state->failed = true;
        for (QNetworkReply *reply : {state->document.data(), state->signature.data()})
            if (reply && reply->isRunning())
                reply->abort();
    };
    auto *deadline = new QTimer(manager);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, manager, fail);
    deadline->start(m_timeoutMs);

    const qint64 maxBytes = m_maxBytes;
    const auto finishOne = [state, manager, deadline]() {
        if (state->reported || !state->document || !state->signature)
            return;
        if (state->document->isRunning() || state->signature->isRunning())
            return;
        state->reported = true;
        deadline->stop();
        const bool ok = !state->failed && state->document->error() == QNetworkReply::NoError &&
                        state->signature->error() == QNetworkReply::NoError;
        const QByteArray document = ok ? state->document->readAll() : QByteArray();
        const QByteArray signature = ok ? state->signature->readAll() : QByteArray();
        manager->deleteLater();
        auto completion = std::move(state->completion);
        completion(ok, document, signature);
    };
    for (QNetworkReply *reply : {state->document.data(), state->signature.data()}) {
        // Announced or received: more than the cap ends the fetch before it fills memory.
        connect(reply, &QNetworkReply::downloadProgress, manager, [fail, maxBytes](qint64 received, qint64 total) {
            if (received > maxBytes || total > maxBytes)
                fail();
        });
        connect(reply, &QNetworkReply::finished, this, finishOne);
    }
}
