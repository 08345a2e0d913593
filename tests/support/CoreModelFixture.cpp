#include "CoreModelFixture.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

bool CoreModelFixture::createCoreModel(const QString &applicationName, const QByteArray &tavrelrc) {
    if (!m_root.isValid()) {
        qWarning().noquote() << u"[CoreModelFixture] no temporary folder: %1"_s.arg(m_root.errorString());
        return false;
    }
    qputenv("XDG_DATA_HOME", (m_root.path() + u"/data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_root.path() + u"/config"_s).toUtf8());
    QCoreApplication::setOrganizationName(u"ruruorg"_s);
    QCoreApplication::setApplicationName(applicationName);
    const QString rc = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/tavrelrc"_s;
    QFile file(rc);
    if (!QDir().mkpath(QFileInfo(rc).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(tavrelrc) != tavrelrc.size()) {
        qWarning().noquote() << u"[CoreModelFixture] cannot write %1"_s.arg(rc);
        return false;
    }
    file.close();

    App::getInstance()->init();
    m_model = CoreModel::create(QString(), App::getTavrelThread());
    return true;
}

bool CoreModelFixture::startCoreModel(const std::function<void()> &inStartJob) {
    if (!m_model) {
        qWarning().noquote() << u"[CoreModelFixture] start without createCoreModel"_s;
        return false;
    }
    bool started = false;
    inSdk([&] {
        started = m_model->start();
        m_core = m_model->getCore();
        if (started && inStartJob)
            inStartJob();
    });
    if (!started)
        qWarning().noquote() << u"[CoreModelFixture] the core owner did not start"_s;
    return started;
}

void CoreModelFixture::stopCoreModel() {
    m_core.reset();
    m_model.reset();
}
