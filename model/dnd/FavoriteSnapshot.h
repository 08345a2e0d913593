// The favourites' numbers, their cached canonical keys, and the friend announcements that keep the cache fresh; SDK thread.
#pragma once

#include "sdk/Core.h"
#include "sdk/Friend.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace Dnd {

// Every phone number and address URI of every starred contact of every list, in list and
// contact order, except the excluded contact's; empty texts and repeats left out.
QStringList favoriteNumbersOf(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Friend> &excluded);
// The canonical keys of favoriteNumbersOf(core, none) for the country, kept until the snapshot
// is made stale or asked for another core or country. One snapshot per process, SDK thread.
QStringList favoriteKeysSnapshot(const std::shared_ptr<tavrel::Core> &core, const QString &countryIso);
// Marks the snapshot stale, so that it is rebuilt on next use. The keys stay until then.
void invalidateFavoriteSnapshot();
// How many times the snapshot was made stale since the process started. Any thread.
int favoriteSnapshotInvalidations();

// Connects the model's friendCreated, friendUpdated and friendRemoved directly to
// invalidateFavoriteSnapshot: each emission, in whichever thread, makes the snapshot stale.
template <class Model>
void invalidateSnapshotOnFriendChanges(Model *model) {
    if (!model)
        return;
    const auto invalidate = [](const std::shared_ptr<tavrel::Friend> &) { invalidateFavoriteSnapshot(); };
    QObject::connect(model, &Model::friendCreated, model, invalidate, Qt::DirectConnection);
    QObject::connect(model, &Model::friendUpdated, model, invalidate, Qt::DirectConnection);
    QObject::connect(model, &Model::friendRemoved, model, invalidate, Qt::DirectConnection);
}

// A callback (friend, created) that makes the model emit friendCreated for a created friend and
// friendUpdated for a changed one. Holds the model weakly: nothing happens once it is gone, nor
// for a null friend. Call it in the model's thread.
template <class Model>
std::function<void(const std::shared_ptr<tavrel::Friend> &, bool)> announceOn(const std::shared_ptr<Model> &model) {
    std::weak_ptr<Model> weak = model;
    return [weak](const std::shared_ptr<tavrel::Friend> &contact, bool created) {
        const auto target = weak.lock();
        if (!target || !contact)
            return;
        if (created)
            emit target->friendCreated(contact);
        else
            emit target->friendUpdated(contact);
    };
}

// Follows the source's contact announcements with one handler: friendCreated and
// friendUpdated call it with no contact, friendRemoved with the removed contact (the one to
// leave out of a fresh reading). connect(signal, slot) makes each connection, so the caller
// chooses receiver and connection type.
template <class Source, class Connect, class Handler>
void followFriendChanges(Source *source, Connect &&connect, Handler handler) {
    if (!source)
        return;
    connect(&Source::friendCreated, [handler](const std::shared_ptr<tavrel::Friend> &) { handler(nullptr); });
    connect(&Source::friendUpdated, [handler](const std::shared_ptr<tavrel::Friend> &) { handler(nullptr); });
    connect(&Source::friendRemoved, [handler](const std::shared_ptr<tavrel::Friend> &contact) { handler(contact); });
}

} // namespace Dnd
