// Owns the SDK core: creation, forced configuration, migration, start and stop; lives in the
// SDK thread (made in the GUI thread, then moved).
#pragma once

#include "model/auth/SecureStorage.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/Config.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class LoggerModel;
class NetworkReachabilityWatch;
class QThread;

// The listener base holds the monitored core and the self pointer that the core keeps as its
// listener; that pointer aliases this object, so it is detached when the SDK thread ends.
class CoreModel : public ::Listener<tavrel::Core, tavrel::CoreListener>,
                  public tavrel::CoreListener,
                  public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

    struct PrivateTag {};

public:
    // GUI thread. The first call makes the singleton and moves it to the SDK thread; later
    // calls return it and ignore their arguments.
    static std::shared_ptr<CoreModel> create(const QString &configPath, QThread *sdkThread);
    // Any thread; empty before create() and after the SDK thread has finished.
    static std::shared_ptr<CoreModel> getInstance();

    CoreModel(PrivateTag, const QString &configPath, QThread *sdkThread);
    ~CoreModel() override;

    std::shared_ptr<tavrel::Core> getCore();
    std::shared_ptr<LoggerModel> getLogger();
    void setConfigPath(const QString &path);
    bool isInitialized() const;
    bool storageReady() const;
    QString storageFailureMessage() const;
    // Why start() failed after the storage was ready (the configuration could not be read or
    // the SDK core did not start); empty otherwise. Shown in place of the storage text.
    QString startFailureMessage() const;

    // The start sequence; SDK thread. True when the core runs and the watch exists.
    bool start();
    void setPathBeforeCreation();
    void setPathsAfterCreation();
    void setPathAfterStart();
    // Writes the forced security keys into the configuration before the core exists.
    void lockConfigBeforeCoreCreation(const std::shared_ptr<tavrel::Config> &config);
    // Applies the security policy to the running core and rewrites every account breaking it.
    void enforceSecurityPolicy();
    // Brings configurations of older versions to the current layout ([ui] rc_version).
    void migrate();

    // The layout version of the configuration this program writes.
    static constexpr int RcVersionCurrent = 10;

private:
    void onSdkThreadFinished();
    void enforceAccountPolicy(const std::shared_ptr<tavrel::Account> &account);

    std::shared_ptr<tavrel::Core> m_core;
    std::shared_ptr<LoggerModel> m_logger;
    QString m_configPath;
    QTimer *m_iterateTimer = nullptr;
    SecureStorage m_secureStorage;
    NetworkReachabilityWatch *m_networkWatch = nullptr;
    bool m_initialized = false;
    QString m_startFailureMessage;

    static std::shared_ptr<CoreModel> gCoreModel;
};
