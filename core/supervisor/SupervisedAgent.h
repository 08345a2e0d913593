// One row of the supervisor's agent list; a plain value.
#pragma once

#include <QString>

struct SupervisedAgent {
    QString agentId;
    QString displayName;
    // Free text from the console.
    QString agentState;
    bool eligible = false;
};
