// Answers a settings object's last-dialled-number requests as the settings model would, a turn
// of the event loop later, for the QML tests that run without a settings model; GUI thread.
#pragma once

#include <QObject>

class TestSettingsModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // settings: SettingsCpp. From now on its lSetLastDialedNumber is written back, queued, as
    // the settings model's answer; false for another object.
    Q_INVOKABLE bool answer(QObject *settings);
};
