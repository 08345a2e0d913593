// Port of the after-call form onto the platform: fetches the context of one call; GUI thread.
#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

class IContextFetcher {
public:
    using Done = std::function<void(bool ok, const QJsonObject &context)>;

    virtual ~IContextFetcher() = default;
    // The call's context ({"callId","outcomes":[{"id","label"}],"destinationTimeZone"}); done
    // runs later, once.
    virtual void fetchContext(const QString &callId, Done done) = 0;
};
