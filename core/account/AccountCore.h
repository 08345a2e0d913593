// The GUI-thread account object of the account list; GUI thread.
// Minimal placeholder: only the presence request that the application sends to every account.
// The account core itself, with its model behind it, comes with the accounts issue.
#pragma once

#include "tool/enum/TavrelEnums.h"

#include <QObject>

class AccountCore : public QObject {
    Q_OBJECT

public:
    explicit AccountCore(QObject *parent = nullptr);

signals:
    // Asks the account's model to set its presence; resetToAuto gives presence back to the
    // automatic rule.
    void lSetPresence(TavrelEnums::Presence presence, bool userInitiated, bool resetToAuto);
};
