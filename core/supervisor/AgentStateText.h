// The words a team member's state is shown in, from the console's state text; any thread.
#pragma once

#include <QCoreApplication>
#include <QString>

// The console reports a state as a code ("on_call", "wrap_up") or as free text. The known states
// read as words; any other text stays readable (underscores as spaces, a code written all in
// lower or upper case with a capital first letter); no state reads "Unknown".
class AgentStateText {
    Q_DECLARE_TR_FUNCTIONS(AgentStateText)

public:
    static QString forState(const QString &state);
};
