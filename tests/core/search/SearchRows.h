// What the contact search's tests read of a view's rows, and how they hold an answer between
// the SDK thread and the GUI thread; test thread.
#pragma once

#include "core/search/MagicSearchList.h"
#include "model/friend/FriendsManager.h"

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QThread>

#include <memory>

// Names of the rows a view shows, in its order. Each handle read is deleted, as a reader may:
// one left would keep its row's object wired until the list goes.
inline QStringList rowNames(QAbstractItemModel *model) {
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row) {
        std::unique_ptr<FriendGui> gui(model->data(model->index(row, 0)).value<FriendGui *>());
        out << (gui ? gui->getCore()->getFullName() : QStringLiteral("?"));
    }
    return out;
}

// A handle of the row that shows this object, to be held as a view's row holds it: the object
// follows its model (presence, requests such as a star) only while read. Null when no row
// shows it.
inline std::unique_ptr<FriendGui> readerOf(QAbstractItemModel *model, const FriendCore *object) {
    for (int row = 0; row < model->rowCount(); ++row) {
        std::unique_ptr<FriendGui> gui(model->data(model->index(row, 0)).value<FriendGui *>());
        if (gui && gui->getCore() == object)
            return gui;
    }
    return nullptr;
}

// The keystrokes of one search typed in a row, and the rows the last one answers (the earlier
// ones also find Mark Ode).
inline const QStringList kKeystrokes{QStringLiteral("m"), QStringLiteral("ma"), QStringLiteral("mart")};
inline const QStringList kLastAnswer{QStringLiteral("Marta Kowal")};

// Forgets that the contact was found, so that answeredWithout can tell the next answer.
inline void forgetFound(QObject *inSdkThread, const QString &uri) {
    QMetaObject::invokeMethod(
        inSdkThread, [&] { FriendsManager::getInstance()->removeUnknownFriend(uri); }, Qt::BlockingQueuedConnection);
}

// Waits until a search answer that finds the contact has been handed on to the GUI thread (the
// search model files the contacts found right after), without serving this thread's events:
// the answer is then still waiting here. False after 20 s.
inline bool answerHandedOn(QObject *inSdkThread, const QString &uri) {
    QDeadlineTimer deadline(20000);
    for (;;) {
        bool filed = false;
        QMetaObject::invokeMethod(
            inSdkThread, [&] { filed = FriendsManager::getInstance()->isInUnknownFriends(uri); },
            Qt::BlockingQueuedConnection);
        if (filed)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5); // the SDK's next iterate delivers; nothing here can wake on it
    }
}