// A confirmation question for the main window's confirmation popup, answered through result;
// GUI thread.
#pragma once

#include <QObject>
#include <QString>

class RequestDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(QString details READ details WRITE setDetails NOTIFY detailsChanged)

public:
    RequestDialog(const QString &message, const QString &details, QObject *parent = nullptr);

    QString message() const { return m_message; }
    void setMessage(const QString &message);
    QString details() const { return m_details; }
    void setDetails(const QString &details);

signals:
    void messageChanged();
    void detailsChanged();
    // 1 accepted, 0 rejected.
    void result(int accepted);

private:
    QString m_message;
    QString m_details;
};
