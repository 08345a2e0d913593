// What a screen does with the pre-dial gate's answer before it dials: dial, wait, ask the user first, or refuse; GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class PreDialCore;

// Every manual dial of a screen asks here, for a typed number (checkNumber) or a stored address
// (checkAddress), and gets a verdict map:
//   "action"     "dial", "wait", "confirm" or "refuse";
//   "answer"     the gate's answer as it came ("" when there was no gate to ask);
//   "title", "text", "acceptText", "rejectText": what the screen shows for "confirm" and
//                "refuse" (a confirmation, or an error toast of title and text);
//   "retry"      true on a refusal because the number could not be checked: asking again may
//                dial once the platform answers.
// "wait": the number is being checked; its verdict comes as decided(number, verdict), number
// being numberOf(target). The gate fails closed: no gate, or an answer this guard does not
// know, refuses. A dial the user has confirmed asks again with confirmed true: "confirm" then
// dials and lets that one call of the number through below the UI for the next 60 s; a block
// that came meanwhile still refuses.
class DialGuard : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *preDial READ preDial WRITE setPreDial NOTIFY preDialChanged)

public:
    explicit DialGuard(QObject *parent = nullptr);

    QObject *preDial() const;
    // The application's pre-dial object (a PreDialCore); anything else counts as none.
    void setPreDial(QObject *preDial);

    Q_INVOKABLE QVariantMap checkNumber(const QString &number, bool confirmed = false);
    Q_INVOKABLE QVariantMap checkAddress(const QString &address, bool confirmed = false);
    // The number the gate was asked about for a target: the one decided names.
    Q_INVOKABLE QString numberOf(const QString &target, bool isAddress) const;

    // The verdict for one answer of the gate; reason: the text of a "block-unverified".
    static QVariantMap verdict(const QString &answer, bool confirmed, const QString &reason = {});

signals:
    void preDialChanged();
    void decided(QString number, QVariantMap verdict);

private:
    QVariantMap check(const QString &answer, const QString &target, bool isAddress, bool confirmed);
    void onVerdictReady(const QString &number, const QString &decision, const QString &reason);

    QPointer<PreDialCore> m_preDial;
    QMetaObject::Connection m_verdicts;
};
