// What a screen does with the pre-dial gate's answer before it dials: dial, ask the user first, or refuse; GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class PreDialCore;

// Every manual dial of a screen asks here, for a typed number (checkNumber) or a stored address
// (checkAddress), and gets a verdict map:
//   "action"     "dial", "confirm" or "refuse";
//   "answer"     the gate's answer as it came ("" when there was no gate to ask);
//   "title", "text", "acceptText", "rejectText": what the screen shows for "confirm" and
//                "refuse" (a confirmation, or an error toast of title and text).
// The gate fails closed: no gate, or an answer this guard does not know, refuses. A dial the
// user has already confirmed asks again with confirmed true: "confirm" then dials, a block
// that came meanwhile still refuses.
class DialGuard : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *preDial READ preDial WRITE setPreDial NOTIFY preDialChanged)

public:
    explicit DialGuard(QObject *parent = nullptr);

    QObject *preDial() const;
    // The application's pre-dial object (a PreDialCore); anything else counts as none.
    void setPreDial(QObject *preDial);

    Q_INVOKABLE QVariantMap checkNumber(const QString &number, bool confirmed = false) const;
    Q_INVOKABLE QVariantMap checkAddress(const QString &address, bool confirmed = false) const;

    // The verdict for one answer of the gate.
    static QVariantMap verdict(const QString &answer, bool confirmed);

    // PLACEHOLDER of the pre-dial gate's asynchronous answer: the number the gate is asked about
    // for a target, by which a screen matches a waiting question ("wait") to decided(); here the
    // trimmed target.
    Q_INVOKABLE QString numberOf(const QString &target, bool isAddress) const;

signals:
    void preDialChanged();
    // PLACEHOLDER: the final verdict for a number whose verdict was "wait"; never emitted here.
    void decided(const QString &number, const QVariantMap &verdict);

private:
    QPointer<PreDialCore> m_preDial;
};
