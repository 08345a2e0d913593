// The application object's QML engine: made and given what the documents need, and the first
// window's documents compiled ahead, while the SDK thread starts the core; GUI thread.
#include "App.h"

#include "app/AppPrivate.h"
#include "tool/crash/SentryReporter.h"
#include "tool/logger/StartupTrace.h"
#include "tool/notification/Notifier.h"

#include <QFileSelector>
#include <QQmlApplicationEngine>
#include <QQmlComponent>

using namespace Qt::StringLiterals;

QQmlApplicationEngine *App::makeEngine() {
    Thread::mustBeInMainThread(log().arg(u"QQmlApplicationEngine *App::makeEngine()"_s));
    auto *engine = new QQmlApplicationEngine(this);
    // A document that cannot be made says so in the crash report's trail.
    connect(engine, &QQmlApplicationEngine::objectCreationFailed, this, [](const QUrl &url) {
        qCritical().noquote() << u"QML object creation failed: %1"_s.arg(url.toString());
        SentryReporter::captureError(u"qml"_s, u"QML object creation failed: %1"_s.arg(url.toString()));
    });
    engine->addImportPath(u"qrc:/qt/qml"_s);
    // A document may come in a "custom" variant of a build's own, chosen over the plain one.
    const QStringList extraSelectors{u"custom"_s};
    engine->setExtraFileSelectors(extraSelectors);
    QFileSelector selectors;
    selectors.setExtraSelectors(extraSelectors);
    qInfo().noquote() << log().arg(u"Activated selectors: "_s + selectors.allSelectors().join(u", "_s));
    // What the documents reach from the application side: types, singletons, image providers
    // and the focus navigator.
    initCppInterfaces();
    initQmlEngine(engine);
    return engine;
}

void App::prepareUi(const QUrl &window) {
    if (m_engine || m_preparedEngine)
        return;
    m_preparedEngine = makeEngine();
    StartupTrace::mark("QML engine made");
    // Compiling resolves the types and imports only: no singleton or object is made, nothing
    // reads the core or the settings yet. The engine keeps a compiled document while a
    // component holds it, and the window's load and the notifier find it there.
    QList<QUrl> documents{window};
    for (auto it = Notifier::Notifications.cbegin(); it != Notifier::Notifications.cend(); ++it)
        documents << QUrl(QString::fromLatin1(Notifier::NotificationsPath) + it->filename);
    for (const QUrl &url : std::as_const(documents)) {
        auto *component = new QQmlComponent(m_preparedEngine, url, QQmlComponent::PreferSynchronous, m_preparedEngine);
        // Said by whoever makes the document for real; here it only did not save time.
        if (component->isError())
            qDebug().noquote() << log().arg(u"%1 not compiled ahead: %2"_s.arg(url.toString(), component->errorString()));
        m_preparedDocuments << component;
        StartupTrace::mark(url == window ? "main window compiled" : "notification compiled");
    }
}

void App::releasePreparedDocuments() {
    for (const QPointer<QQmlComponent> &component : std::exchange(m_preparedDocuments, {}))
        delete component.data();
}
