// The signed-in line's details from the platform (GET /api/phone/v1/me/line); GUI thread.
#pragma once

#include "core/agent/ILineDetailsSource.h"
#include "core/agent/PlatformGetSource.h"

class HttpLineDetailsSource : public PlatformGetSource, public ILineDetailsSource {
    Q_OBJECT

public:
    HttpLineDetailsSource(const QUrl &baseUrl, TokenFunction token, const Options &options, QObject *parent = nullptr);
    HttpLineDetailsSource(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);

    static QUrl lineUrl(const QUrl &base);

    void fetch(Callback callback) override;
};
