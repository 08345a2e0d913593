// One SIP credential section that earlier versions kept in the configuration; plain data, any thread.
#pragma once

#include <QString>

struct LegacyAuthSection {
    int index = -1; // n of the section "auth_info_<n>", 0 to 63
    QString username;
    QString domain;
    QString password; // may be empty
    QString ha1;      // may be empty
};
