// Helpers shared by the tests; test threads only.
#pragma once

#include <QString>
#include <QStringList>
#include <QtMessageHandler>

// Collects the Qt log lines written while it lives (any thread), then restores the
// previous handler. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    // Lines of the given severity that contain the text.
    int count(QtMsgType type, const QString &contains) const;
    void clear();

private:
    QtMessageHandler m_previous = nullptr;
};
