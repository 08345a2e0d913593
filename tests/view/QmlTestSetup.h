// Set-up of the QML test runner: the application's registrations and engine services; GUI thread.
#pragma once

#include <QObject>

class QQmlEngine;

class QmlTestSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);
};
