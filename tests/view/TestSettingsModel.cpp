/*
 * Connects a settings object's request signal to a queued write-back, so the answer arrives in a
 * later event loop turn.
 */
#include "TestSettingsModel.h"

#include "core/setting/SettingsCore.h"

#include <QPointer>

bool TestSettingsModel::answer(QObject *settings) {
    auto *core = qobject_cast<SettingsCore *>(settings);
    if (!core)
        return false;
    // Once per settings object: a second connection would answer twice.
    disconnect(core, &SettingsCore::lSetLastDialedNumber, this, nullptr);
    // A queued answer can outlive the settings object; the QPointer is null by then.
    QPointer<SettingsCore> target = core;
    connect(
        core, &SettingsCore::lSetLastDialedNumber, this,
        [target](const QString &number) {
            if (target)
                target->setLastDialedNumberFromModel(number);
        },
        Qt::QueuedConnection);
    return true;
}
