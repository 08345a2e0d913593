// Click-to-call numbers the pre-dial gate had nothing fresh on, checked by the pre-dial object before the link goes on; GUI thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class PreDialCore;

// Each parked request asks the pre-dial object's gate once (which fetches the number at once);
// done(requestId) runs when its verdict is ready, so that the interpreter decides again with
// what is now cached. A request whose gate answers without a fetch is done on the next turn of
// the loop; without a pre-dial object every request is done at once, and is then refused as
// unverified by the interpreter.
class ClickToCallCheck : public QObject {
    Q_OBJECT

public:
    ClickToCallCheck(PreDialCore *preDial, std::function<void(int requestId)> done, QObject *parent = nullptr);

    void start(int requestId, const QString &target);
    // The request was dropped by the interpreter: its verdict is no longer awaited.
    void drop(int requestId);
    int pending() const { return int(m_pending.size()); }

private:
    void onVerdictReady(const QString &number);
    void finish(int requestId);

    QPointer<PreDialCore> m_preDial;
    std::function<void(int)> m_done;
    QHash<int, QString> m_pending; // request id to the number awaited
};
