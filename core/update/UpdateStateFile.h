// The update state store over "state.json" and "last-install.json" in the update folder; GUI thread.
#pragma once

#include "IUpdateStateStore.h"

#include <QString>

class UpdateStateFile : public IUpdateStateStore {
public:
    static constexpr qint64 MaxFileBytes = 16384;

    // Touches nothing on disk.
    explicit UpdateStateFile(const QString &updateDirectory);

    UpdateState load() override;
    bool save(const UpdateState &state) override;
    QJsonObject lastInstallResult() override;

    QString statePath() const;
    QString lastInstallPath() const;

private:
    QString m_directory;
};
