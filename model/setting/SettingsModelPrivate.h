// What the settings model's files share: log prefix, text conversions, follow core, setting writers; SDK thread.
#pragma once

#include "SettingsModel.h"

#include <QString>

#include <memory>
#include <string>

namespace SettingsModelPrivate {

inline const std::string kMiscSection = "misc";

inline QString sLog() {
    return QStringLiteral("[%1]: %2").arg(QString::fromUtf8(SettingsModel::gClassName));
}

inline std::string toStd(const QString &text) {
    return text.toStdString();
}

inline QString fromStd(const std::string &text) {
    return QString::fromStdString(text);
}

// The core the follow port reads. The port itself holds nothing; until the core owner
// hands out the core, the latest model's core stands for it.
inline std::weak_ptr<tavrel::Core> gFollowCore;

inline std::shared_ptr<tavrel::Core> followCore() {
    return gFollowCore.lock();
}

} // namespace SettingsModelPrivate

// A boolean key whose getter and setter both check the thread and whose setter emits on
// change: most settings are of this kind.
#define BOOL_ON_CHANGE(Name, changed, section, key, defaultValue)                                                  \
    bool SettingsModel::get##Name() const {                                                                        \
        checkThread(Q_FUNC_INFO);                                                                                  \
        return readBool(section, key, defaultValue);                                                               \
    }                                                                                                              \
    void SettingsModel::set##Name(bool value) {                                                                    \
        checkThread(Q_FUNC_INFO);                                                                                  \
        writeBoolOnChange(section, key, value, get##Name(), &SettingsModel::changed);                              \
    }

// The same for a text key.
#define STRING_ON_CHANGE(Name, changed, section, key, defaultValue)                                                \
    QString SettingsModel::get##Name() const {                                                                     \
        checkThread(Q_FUNC_INFO);                                                                                  \
        return readString(section, key, defaultValue);                                                             \
    }                                                                                                              \
    void SettingsModel::set##Name(const QString &value) {                                                          \
        checkThread(Q_FUNC_INFO);                                                                                  \
        writeStringOnChange(section, key, value, get##Name(), &SettingsModel::changed);                            \
    }
