// Set-up of the QML test runner: the application's registrations and engine services; GUI thread.
#pragma once

#include <QObject>
#include <QThread>
#include <memory>

class CoreModel;
class QQmlEngine;

class QmlTestSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);
    void cleanupTestCase();

private:
    // With RURU_QML_CORE_OWNER set: a core owner (not started) in a thread of the runner's
    // own, so that lists fetching from the SDK thread fill themselves.
    QThread m_sdkThread;
    std::weak_ptr<CoreModel> m_coreModel;
};
