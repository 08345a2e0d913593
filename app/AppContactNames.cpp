#include "AppContactNames.h"

#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Friend.h"
#include "tool/Utils.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

void AppContactNames::lookup(const QString &number, std::function<void(const QString &)> done) {
    if (!done)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const auto owner = CoreModel::getInstance();
    if (!owner) {
        QTimer::singleShot(0, app, [done] { done(QString()); });
        return;
    }
    // Addressed to the core owner (SDK thread) and back to the application object (GUI
    // thread): a posted call whose receiver is gone is not delivered.
    QMetaObject::invokeMethod(
        owner.get(),
        [number, done, app] {
            const QString name = contactName(number);
            QMetaObject::invokeMethod(app, [done, name] { done(name); }, Qt::QueuedConnection);
        },
        Qt::AutoConnection);
}

QString AppContactNames::contactName(const QString &number) {
    if (number.isEmpty())
        return QString();
    const auto contact = ToolModel::findFriendByAddress(number);
    return contact ? Utils::coreStringToAppString(contact->getName()) : QString();
}
