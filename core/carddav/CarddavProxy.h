// The CardDAV address books sorted by display name for a settings list view; GUI thread.
#pragma once

#include "core/directory/DirectoryServerProxy.h"
#include "core/carddav/CarddavList.h"

// Each proxy has a list of its own. removeEntriesWithFilter() takes the shown rows out of the
// list and removes their address books from the SDK core.
class CarddavProxy : public DirectoryServerProxy<CarddavList, CarddavCore> {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit CarddavProxy(QObject *parent = nullptr);

    Q_INVOKABLE void removeAllEntries();
    Q_INVOKABLE void removeEntriesWithFilter();
    Q_INVOKABLE void updateView();
};
