// Speaks a message to assistive technology on behalf of a QML item (the QML singleton
// AnnouncerCpp); GUI thread.
#pragma once

#include <QObject>
#include <QString>

// Qt Quick before 6.8 has no announcement of its own: while an accessibility client listens,
// an alert (assertive) or a description change (polite) is posted for the item. Every announcement is also emitted as `announced`, which
// the application's observers (and the tests) follow.
class Announcer : public QObject {
    Q_OBJECT

public:
    enum Politeness { Polite = 0, Assertive = 1 };
    Q_ENUM(Politeness)

    explicit Announcer(QObject *parent = nullptr);

    // An empty message says nothing. A null target still reaches `announced`.
    Q_INVOKABLE void announce(QObject *target, const QString &message, Announcer::Politeness politeness);

signals:
    void announced(QObject *target, const QString &message, Announcer::Politeness politeness);
};
