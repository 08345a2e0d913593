// The do-not-disturb favourites snapshot and the friend announcements that keep it fresh; SDK thread.
// MINIMAL PLACEHOLDER: the snapshot holds no favourite keys yet (the router does not read
// favourites); only its staleness is tracked. The call-centre features issue replaces the
// snapshot with the favourite keys of the SDK call port, behind the same three functions.
#pragma once

#include "sdk/Friend.h"

#include <QObject>
#include <functional>
#include <memory>

namespace Dnd {

// Marks the snapshot stale, so that it is rebuilt on next use. Any thread.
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

} // namespace Dnd
