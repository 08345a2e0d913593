// A program for tst_SingleApplication: it starts as the real application object (or the bare base
// class) would, and prints its role and every message it receives, one line each, on stdout.
//
// RURU_SINGLE_HELPER selects what it does:
//   app (default)  like main(): a secondary forwards its command and ends with 0; a primary runs
//                  its own arguments (sendCommand(true)) and then serves the bus
//   wait           as app, but the primary calls sendCommand(false)
//   exclusive      the base class with no secondary allowed
//   raw            the base class with secondaries allowed; prints sendMessage's result for each
//                  argument and ends without serving
// Lines: "role primary|secondary", "message <instance id> <hex of the bytes>", "sent 0|1", "ready".
#include "app/App.h"
#include "tool/single/SingleApplication.h"

#include <QTextStream>
#include <cstdio>

namespace {
void printLine(const QString &line) {
    QTextStream out(stdout);
    out << line << Qt::endl;
}

void printRole(const SingleApplication &app) {
    printLine(app.isPrimary() ? u"role primary"_qs : u"role secondary"_qs);
}

void printMessages(SingleApplication &app) {
    QObject::connect(&app, &SingleApplication::receivedMessage, &app, [](uint instanceId, const QByteArray &message) {
        printLine(u"message %1 %2"_qs.arg(instanceId).arg(QString::fromLatin1(message.toHex())));
    });
}
} // namespace

int main(int argc, char *argv[]) {
    const QByteArray mode = qgetenv("RURU_SINGLE_HELPER");

    if (mode == "exclusive" || mode == "raw") {
        SingleApplication app(argc, argv, mode == "raw");
        printRole(app);
        if (mode == "raw") {
            for (const QString &argument : QCoreApplication::arguments().mid(1))
                printLine(u"sent %1"_qs.arg(app.sendMessage(argument.toLocal8Bit(), -1) ? 1 : 0));
            return 0;
        }
        printMessages(app);
        printLine(u"ready"_qs);
        return app.exec();
    }

    App app(argc, argv);
    printRole(app);
    if (app.isSecondary()) {
        app.sendCommand(true);
        return 0;
    }
    printMessages(app);
    app.sendCommand(mode != "wait");
    printLine(u"ready"_qs);
    return app.exec();
}
