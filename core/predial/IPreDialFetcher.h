// Port of the pre-dial card onto the platform: fetches a number's context; GUI thread.
#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

class IPreDialFetcher {
public:
    using Done = std::function<void(bool ok, const QJsonObject &context)>;

    virtual ~IPreDialFetcher() = default;
    // The destination context of the number; done runs later, once.
    virtual void fetchContext(const QString &number, Done done) = 0;
};
