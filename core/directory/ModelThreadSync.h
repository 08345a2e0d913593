// Runs a step in the SDK thread and waits for it, serving the calling thread's events meanwhile
// (a QML handle that needs its core at once); any thread.
#pragma once

#include "model/core/CoreModel.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <functional>

inline void runInModelThreadSync(const std::function<void()> &step) {
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel || QThread::currentThread() == coreModel->thread()) {
        step();
        return;
    }
    std::atomic_bool done{false};
    QMetaObject::invokeMethod(
        coreModel.get(),
        [&step, &done]() {
            step();
            done = true;
        },
        Qt::QueuedConnection);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
