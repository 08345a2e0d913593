// Holds the SDK thread's event loop inside one job until opened, so that work posted
// meanwhile stays queued; test threads only. Needs the App and its running SDK thread.
#pragma once

#include <QSemaphore>
#include <memory>

class SdkGate {
public:
    SdkGate();
    ~SdkGate();
    void open();

private:
    std::shared_ptr<QSemaphore> m_entered = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_open = std::make_shared<QSemaphore>();
    bool m_opened = false;
};
