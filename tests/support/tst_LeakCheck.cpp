// The harness's own check that leak detection is on: this program leaks one object of its own
// on purpose and must therefore FAIL at exit (CTest expects it to). It passing means leak
// detection is off, or that the suppressions swallow frames of our code.
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

// Named so that the report points here.
struct DeliberatelyLeakedObject {
    char payload[64] = {};
};

DeliberatelyLeakedObject *s_kept = nullptr;

// Runs inside a Qt event loop in a Qt thread, so the allocation's stack passes through Qt's
// own frames: a suppression that matched Qt's event handling would swallow it.
void leakOneObject() {
    s_kept = new DeliberatelyLeakedObject;
    std::snprintf(s_kept->payload, sizeof s_kept->payload, "leaked on purpose");
    s_kept = nullptr;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QThread worker;
    auto *context = new QObject;
    context->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, context, &QObject::deleteLater);
    worker.start();
    QMetaObject::invokeMethod(context, [] { leakOneObject(); }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
    std::puts("one object leaked; the leak checker must fail this program at exit");
    return 0;
}
