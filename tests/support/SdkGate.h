// Holds the SDK thread's event loop inside one job until opened, so that work posted
// meanwhile stays queued; test threads only. Needs the App and its running SDK thread, or
// an object of the SDK thread to hold (a core owner in a thread of the test's own).
#pragma once

#include <QSemaphore>
#include <memory>

class QObject;

class SdkGate {
public:
    SdkGate();
    // Holds the thread of that object instead; returns once the thread is held.
    explicit SdkGate(QObject *inSdkThread);
    ~SdkGate();
    void open();

private:
    std::shared_ptr<QSemaphore> m_entered = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_open = std::make_shared<QSemaphore>();
    bool m_opened = false;
};
