/*
 * Merges the server's voicemail page, a stored cache and the user's own actions into one list per
 * line, and plays the selected message. A new session key raises the generation, then loads the
 * cache and asks for the list side by side; a page that comes first waits, because the merge needs
 * the stored marks. Heard marks and deletions show at once, are saved, and are sent again with
 * later flushes until the server settles them. Playback reads shared streams that may still be
 * downloading, and enough listening marks the message heard. Answers carry a weak alive token,
 * mostly with their generation, so late ones are dropped.
 */
#include "VoicemailInboxCore.h"

#include <QCoreApplication>
#include <QPointer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace VoicemailInbox {

namespace {
// A mark's answer that settles it: done, or refused for good.
bool inboxMarkSettled(int status) {
    if (status >= 200 && status <= 299)
        return true;
    // The message is no longer on the server, so there is nothing left to mark or delete.
    if (status == 404 || status == 410)
        return true;
    // These refusals can pass with a new token or some time, so the mark stays pending.
    if (status == 401 || status == 408 || status == 425 || status == 429)
        return false;
    // No HTTP answer at all (0), no token (-1) or a server failure: worth sending again.
    if (status <= 0 || status >= 500)
        return false;
    // What remains, such as 400 or 403, would be refused again, so it counts as settled.
    return true;
}

QString inboxTr(const char *text) {
    return QCoreApplication::translate("VoicemailInbox", text);
}
} // namespace

VoicemailInboxCore::VoicemailInboxCore(std::unique_ptr<IVoicemailApi> api, std::unique_ptr<Cache> cache,
                                       std::unique_ptr<IVoicemailAlert> alert, std::unique_ptr<IContactNames> names,
                                       PlayerFactory playerFactory, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_cache(std::move(cache)), m_alert(std::move(alert)),
      m_names(std::move(names)), m_playerFactory(std::move(playerFactory)), m_model(new VoicemailListModel(this)) {
    connect(&m_pollTimer, &QTimer::timeout, this, &VoicemailInboxCore::refresh);
    setTimings(Timings());
}

VoicemailInboxCore::~VoicemailInboxCore() {
    // Answers still on their way find the object gone; then the player, the client and the cache
    // (which waits for its queued writes) go, in this order.
    m_alive.reset();
    m_playerObject.reset();
    m_api.reset();
    m_cache.reset();
}

void VoicemailInboxCore::setTimings(const Timings &timings) {
    m_timings = timings;
    // At least 1 ms, because a QTimer with interval 0 fires on each pass of the event loop.
    m_pollTimer.setInterval(std::max(1, timings.pollMs));
    // Deleting the old timers also cancels follow-ups that were already counting down.
    qDeleteAll(m_followUpTimers);
    m_followUpTimers.clear();
    // A missed call starts all of these together, so the delays count from the call and don't add
    // up: 5000 and 15000 refresh 5 and 15 seconds after it.
    for (const int delay : timings.followUpsMs) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(std::max(0, delay));
        connect(timer, &QTimer::timeout, this, &VoicemailInboxCore::refresh);
        m_followUpTimers << timer;
    }
}

// Session and refresh -------------------------------------------------------------------------

void VoicemailInboxCore::setSession(const QString &lineKey) {
    // The same line again keeps its state and just refreshes; a repeated empty key does nothing.
    if (lineKey == m_sessionKey) {
        if (!lineKey.isEmpty())
            refresh();
        return;
    }
    // Raised before anything is reset, so that answers asked for under the old line fail the
    // live() check and can't touch the new line's state.
    ++m_generation;
    stopPlayer();
    m_sessionKey = lineKey;
    m_cacheLoaded = false;
    m_hasPage = false;
    m_pendingPage.reset();
    m_inboxState = CacheState();
    // The old list answer will be dropped before it can clear this flag; left set, it would block
    // each later refresh.
    m_listInFlight = false;
    m_unavailable = false;
    m_heardInFlight.clear();
    m_deleteInFlight.clear();
    m_namesRequested.clear();
    m_clips.clear();
    // Downloads still running are not cancelled: their handlers hold the streams and go on filling
    // them for a reader that may remain.
    m_fetching.clear();
    m_selectedId.clear();
    setAudioError(QString());
    setRefreshFailed(false);
    setRefreshing(false);
    for (QTimer *timer : std::as_const(m_followUpTimers))
        timer->stop();
    if (lineKey.isEmpty()) {
        m_pollTimer.stop();
        rebuild();
        return;
    }
    // Empties the rows of the previous line and shows "loading" before any answer is in.
    rebuild();
    m_pollTimer.start();
    const quint64 generation = m_generation;
    const std::weak_ptr<int> alive = m_alive;
    // With or without a cache, onCacheLoaded() runs once the load is over; without one it is told
    // of a failed load from the event loop.
    if (m_cache) {
        m_cache->load(lineKey, [this, alive, generation](const CacheState &state, bool ok) {
            if (!alive.expired())
                onCacheLoaded(generation, state, ok);
        });
    } else {
        QTimer::singleShot(0, this, [this, alive, generation] {
            if (!alive.expired())
                onCacheLoaded(generation, CacheState(), false);
        });
    }
    refresh();
}

void VoicemailInboxCore::refresh() {
    ++m_refreshCount;
    // One list request at a time; a refresh asked for meanwhile is dropped, not queued.
    if (m_sessionKey.isEmpty() || m_listInFlight || !m_api)
        return;
    // Polling stops when an answer reports a missing token, and the next refresh from elsewhere,
    // such as a focus or a missed call, starts it again.
    if (!m_pollTimer.isActive())
        m_pollTimer.start();
    flushPending();
    m_listInFlight = true;
    setRefreshing(true);
    const quint64 generation = m_generation;
    const std::weak_ptr<int> alive = m_alive;
    m_api->list([this, alive, generation](const ApiReply &reply) {
        if (alive.expired() || !live(generation))
            return;
        listAnswered(reply);
    });
}

void VoicemailInboxCore::listAnswered(const ApiReply &reply) {
    m_listInFlight = false;
    setRefreshing(false);
    // Without a token, polling would be pointless. A page already held stays on show, since
    // rebuild() looks at the page before it looks at this flag.
    if (reply.status == -1) {
        m_unavailable = true;
        m_pollTimer.stop();
        setRefreshFailed(false);
        rebuild();
        return;
    }
    m_unavailable = false;
    // A success status with a body that doesn't parse falls through to the failure below.
    if (reply.status >= 200 && reply.status <= 299) {
        const Page page = parseList(reply.body);
        if (page.valid) {
            setRefreshFailed(false);
            // Merging before the cache is in would take the stored marks for missing, so the page
            // waits for onCacheLoaded(); a later page replaces one still waiting.
            if (m_cacheLoaded)
                applyServerPage(page);
            else
                m_pendingPage = page;
            return;
        }
    }
    qWarning().noquote() << u"[VoicemailInbox] the voicemail list could not be fetched (status %1)"_s.arg(reply.status);
    setRefreshFailed(true);
    rebuild();
}

void VoicemailInboxCore::onFocus() {
    ++m_focusCount;
    if (m_sessionKey.isEmpty())
        return;
    // The clock restarts only when a focus is let through, so frequent focusing can't put off the
    // refresh. With focusMs at 10000, a focus 4000 ms after the last accepted one is ignored.
    if (m_focusClock.isValid() && m_focusClock.elapsed() < m_timings.focusMs)
        return;
    m_focusClock.restart();
    refresh();
}

void VoicemailInboxCore::onMissedCall() {
    if (m_sessionKey.isEmpty())
        return;
    // Starting a running timer restarts it, so a second missed call counts the delays anew.
    for (QTimer *timer : std::as_const(m_followUpTimers))
        timer->start();
}

void VoicemailInboxCore::onCacheLoaded(quint64 generation, const CacheState &stored, bool ok) {
    if (!live(generation))
        return;
    // Set for a failed load too; otherwise pages would go on waiting and nothing would be saved.
    m_cacheLoaded = true;
    if (ok && stored.page.valid) {
        // Replaces the whole state, marks included. No local mark is lost by it: until the cache
        // is loaded the model has no rows, and markHeard() and remove() ignore ids without a row.
        m_inboxState = stored;
        m_hasPage = true;
    }
    if (m_pendingPage) {
        const Page page = *m_pendingPage;
        m_pendingPage.reset();
        applyServerPage(page);
        return;
    }
    rebuild();
    lookupNames();
    flushPending();
}

// Merge ----------------------------------------------------------------------------------------

void VoicemailInboxCore::applyServerPage(const Page &page) {
    QSet<QString> ids;
    QSet<QString> serverHeard;
    for (const Entry &entry : page.entries) {
        ids.insert(entry.id);
        if (entry.heard)
            serverHeard.insert(entry.id);
    }
    CacheState &s = m_inboxState;
    // A heard mark is kept while the server lists the message as unheard. With marks on A, B and
    // C, and a page showing A unheard, B heard and no C, only A's mark stays.
    const auto stillOpen = [&](const QString &id) { return ids.contains(id) && !serverHeard.contains(id); };
    s.pendingHeard.removeIf([&](const QString &id) { return !stillOpen(id); });
    s.ackedHeard.removeIf([&](const QString &id) { return !stillOpen(id); });
    // Deletions and hidden ids end when the id leaves the page, whatever made it leave.
    s.pendingDelete.removeIf([&](const QString &id) { return !ids.contains(id); });
    s.hidden.removeIf([&](const QString &id) { return !ids.contains(id); });
    QList<Entry> fresh;
    for (const Entry &entry : page.entries) {
        // Compared with the ids of the page before, so this must run before known is replaced
        // below. With A and B known and a page of C, A and B, where C is unheard and has no local
        // mark, fresh holds C.
        if (!s.known.contains(entry.id) && !entry.heard && !s.hidden.contains(entry.id) &&
            !s.pendingHeard.contains(entry.id))
            fresh << entry;
    }
    if (!s.baseline)
        fresh.clear(); // the first page of a line without a stored baseline is taken silently
    s.baseline = true;
    // Replaced, not extended: an id that leaves the page and comes back unheard counts as new
    // again.
    s.known = ids;
    s.page = page;
    m_hasPage = true;
    rebuild();
    announce(fresh);
    persist();
    lookupNames();
    // Sends the marks that outlived the merge, including those stored by an earlier run.
    flushPending();
}

bool VoicemailInboxCore::effectiveHeard(const Entry &entry) const {
    // Both local marks count, so a row stays heard between the server's acceptance and the page
    // that shows it.
    return entry.heard || m_inboxState.pendingHeard.contains(entry.id) || m_inboxState.ackedHeard.contains(entry.id);
}

int VoicemailInboxCore::unreadCount() const {
    if (!m_hasPage)
        return 0;
    // Starts from the server's count, not from the entries, and takes off what is settled locally.
    // With a count of 5, one unheard entry hidden and another marked heard here, the result is 3.
    // An entry with several marks is taken off once.
    int unread = m_inboxState.page.unread;
    for (const Entry &entry : m_inboxState.page.entries) {
        if (!entry.heard && (m_inboxState.hidden.contains(entry.id) || m_inboxState.pendingHeard.contains(entry.id) ||
                             m_inboxState.ackedHeard.contains(entry.id)))
            --unread;
    }
    // The server's count can be lower than the entries taken off it.
    return std::max(0, unread);
}

void VoicemailInboxCore::rebuild() {
    QList<VoicemailListModel::Row> rows;
    if (m_hasPage) {
        for (const Entry &entry : m_inboxState.page.entries)
            if (!m_inboxState.hidden.contains(entry.id))
                rows << VoicemailListModel::Row{entry, effectiveHeard(entry)};
    }
    m_model->setRows(rows);
    // The last shown value is remembered, so the signal goes out on a real change and not at each
    // rebuild.
    if (const int unread = unreadCount(); unread != m_shownUnread) {
        m_shownUnread = unread;
        emit unreadCountChanged();
    }
    if (const bool transcription = transcriptionEnabled(); transcription != m_shownTranscription) {
        m_shownTranscription = transcription;
        emit transcriptionEnabledChanged();
    }
    // The order matters: a page on hand wins over a failed refresh or a missing token. Until the
    // cache has answered, both of those read as "loading", because a stored page may still turn
    // up.
    if (m_sessionKey.isEmpty())
        setStateValue(u"unavailable"_s);
    else if (m_hasPage)
        setStateValue(rows.isEmpty() ? u"empty"_s : u"ready"_s);
    else if (m_unavailable)
        setStateValue(m_cacheLoaded ? u"unavailable"_s : u"loading"_s);
    else if (m_refreshFailed && m_cacheLoaded)
        setStateValue(u"error"_s);
    else
        setStateValue(u"loading"_s);
    // The selected message may have gone with the new rows, through a deletion here or elsewhere;
    // its playback ends with it.
    if (!m_selectedId.isEmpty() && m_model->indexOf(m_selectedId) < 0) {
        stopPlayer();
        m_selectedId.clear();
    }
    // Sent each time, since the heard mark or the texts of the selected row may have changed while
    // its id did not.
    emit selectedChanged();
}

void VoicemailInboxCore::setStateValue(const QString &state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void VoicemailInboxCore::setRefreshFailed(bool failed) {
    if (failed == m_refreshFailed)
        return;
    m_refreshFailed = failed;
    emit refreshFailedChanged();
}

void VoicemailInboxCore::setRefreshing(bool refreshing) {
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    emit refreshingChanged();
}

// Local actions and their delivery -------------------------------------------------------------

void VoicemailInboxCore::markHeard(const QString &id) {
    const VoicemailListModel::Row *row = m_model->row(id);
    // The row's flag already includes local marks, so a second call for the same message sends
    // nothing.
    if (!row || row->heard)
        return;
    m_inboxState.pendingHeard.insert(id);
    rebuild();
    // Saved before it is sent, so a mark whose answer doesn't arrive can be sent again in a later
    // run.
    persist();
    sendHeard(id);
}

void VoicemailInboxCore::remove(const QString &id) {
    if (!m_model->row(id))
        return;
    if (id == m_selectedId) {
        stopPlayer();
        m_selectedId.clear();
    }
    // Takes the clip out of the kept ones; a download still running goes on until its own end.
    dropClip(id);
    // Two marks with different ends: pendingDelete goes when the server settles the request,
    // hidden when the server stops listing the id. Without hidden, the row would come back in
    // between.
    m_inboxState.hidden.insert(id);
    m_inboxState.pendingDelete.insert(id);
    rebuild();
    persist();
    sendDelete(id);
}

void VoicemailInboxCore::flushPending() {
    // Before the cache is loaded, the sets don't yet hold the stored marks.
    if (m_sessionKey.isEmpty() || !m_cacheLoaded)
        return;
    const QSet<QString> heard = m_inboxState.pendingHeard;
    for (const QString &id : heard)
        sendHeard(id);
    const QSet<QString> deletions = m_inboxState.pendingDelete;
    for (const QString &id : deletions)
        sendDelete(id);
}

void VoicemailInboxCore::sendHeard(const QString &id) {
    // Flushes come with each refresh and merge, so without this check an unanswered mark would be
    // sent several times.
    if (!m_api || m_heardInFlight.contains(id))
        return;
    m_heardInFlight.insert(id);
    const quint64 generation = m_generation;
    const std::weak_ptr<int> alive = m_alive;
    m_api->markHeard(id, [this, alive, generation, id](const ApiReply &reply) {
        if (!alive.expired() && live(generation))
            heardAnswered(id, reply.status);
    });
}

void VoicemailInboxCore::sendDelete(const QString &id) {
    if (!m_api || m_deleteInFlight.contains(id))
        return;
    m_deleteInFlight.insert(id);
    const quint64 generation = m_generation;
    const std::weak_ptr<int> alive = m_alive;
    m_api->remove(id, [this, alive, generation, id](const ApiReply &reply) {
        if (!alive.expired() && live(generation))
            deleteAnswered(id, reply.status);
    });
}

void VoicemailInboxCore::heardAnswered(const QString &id, int status) {
    // Cleared whatever the status, or the id would count as in flight and could not be sent again.
    m_heardInFlight.remove(id);
    if (!inboxMarkSettled(status))
        return; // stays pending; sent again by the next flush
    // False when a page has meanwhile shown the message heard or gone and the merge dropped the
    // mark; there is nothing left to acknowledge then.
    if (m_inboxState.pendingHeard.remove(id)) {
        // Shown heard while the platform's list still says unheard; the merge retires it.
        m_inboxState.ackedHeard.insert(id);
        persist();
    }
}

void VoicemailInboxCore::deleteAnswered(const QString &id, int status) {
    m_deleteInFlight.remove(id);
    if (!inboxMarkSettled(status))
        return;
    // The id stays hidden while the server lists it: a refused deletion still hides it here.
    if (m_inboxState.pendingDelete.remove(id))
        persist();
}

void VoicemailInboxCore::persist() {
    // Saving before the load is over would replace the stored marks with an empty state.
    if (m_cache && !m_sessionKey.isEmpty() && m_cacheLoaded)
        m_cache->save(m_sessionKey, m_inboxState);
}

void VoicemailInboxCore::announce(const QList<Entry> &fresh) {
    // With do-not-disturb on, the messages are already among the known ones, so they are not
    // announced later either.
    if (fresh.isEmpty() || !m_alert || m_alert->dndEnabled())
        return;
    // The first fresh entry of the page is named as the latest, which relies on the page listing
    // the newest first.
    const QString name = m_model->displayText(fresh.first());
    if (fresh.size() == 1)
        m_alert->show(inboxTr("New voicemail"), inboxTr("From %1").arg(name));
    else
        m_alert->show(inboxTr("%1 new voicemails").arg(fresh.size()), inboxTr("Latest from %1").arg(name));
}

void VoicemailInboxCore::contactsChanged() {
    m_namesRequested.clear();
    lookupNames();
}

void VoicemailInboxCore::lookupNames() {
    if (!m_names)
        return;
    const std::weak_ptr<int> alive = m_alive;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const QString number = m_model->data(m_model->index(i), VoicemailListModel::DialNumberRole).toString();
        if (number.isEmpty() || m_namesRequested.contains(number))
            continue;
        // Noted before the answer, so several messages from one number cause one look-up. An empty
        // answer doesn't undo it: the number is asked again after contactsChanged() or a change of
        // line.
        m_namesRequested.insert(number);
        m_names->lookup(number, [this, alive, number](const QString &found) {
            if (alive.expired())
                return;
            const QString name = found.trimmed();
            if (name.isEmpty())
                return;
            m_model->setContactName(number, name);
            emit selectedChanged();
        });
    }
}

void VoicemailInboxCore::setPrivacyMode(bool on) {
    if (on == m_privacyMode)
        return;
    m_privacyMode = on;
    m_model->setPrivacyMode(on);
    emit privacyModeChanged();
    // The texts of selected() come from the model, so they change with its mode.
    emit selectedChanged();
}

void VoicemailInboxCore::setCountryCode(const QString &code) {
    m_model->setCountryCode(code);
    emit selectedChanged();
}

// Playback -------------------------------------------------------------------------------------

IVoicemailPlayer *VoicemailInboxCore::player() {
    // Made at the first need and then kept for later messages.
    if (m_playerObject)
        return m_playerObject.get();
    if (!m_playerFactory)
        return nullptr;
    std::unique_ptr<IVoicemailPlayer> made = m_playerFactory();
    if (!made)
        return nullptr; // tried again next time
    m_playerObject = std::move(made);
    IVoicemailPlayer *p = m_playerObject.get();
    connect(p, &IVoicemailPlayer::positionChanged, this, &VoicemailInboxCore::onPlayerPosition);
    connect(p, &IVoicemailPlayer::durationChanged, this, [this](qint64 ms) {
        if (ms <= 0 || ms == m_duration || (m_loadedStream && m_loadedStream->total() < 0))
            return; // while the length is not told, the player's estimate is not trusted
        m_duration = ms;
        emit durationChanged();
    });
    connect(p, &IVoicemailPlayer::playingChanged, this, &VoicemailInboxCore::setPlaying);
    connect(p, &IVoicemailPlayer::finished, this, [this] {
        setPlaying(false);
        // The message stays loaded, so the next playPause() plays it again without a new load.
        m_lastPositionMs = 0;
        m_rewoundAtEnd = true;
        setPosition(0);
    });
    connect(p, &IVoicemailPlayer::errorOccurred, this, [this](const QString &) {
        setPlaying(false);
        // Forgetting the loaded message makes the next playPause() load it again; its clip and the
        // position are kept, so it resumes from there.
        m_loadedId.clear();
        m_loadedStream.reset();
        setAudioLoading(false);
        setAudioError(inboxTr("Can't play this message."));
    });
    return p;
}

QStringList VoicemailInboxCore::clipIds() const {
    QStringList ids;
    for (const Clip &c : m_clips)
        ids << c.id;
    return ids;
}

std::shared_ptr<AudioStream> VoicemailInboxCore::clipStream(const QString &id) const {
    const std::optional<Clip> found = clip(id);
    return found ? found->stream : nullptr;
}

QVariantMap VoicemailInboxCore::selected() const {
    const VoicemailListModel::Row *row = m_selectedId.isEmpty() ? nullptr : m_model->row(m_selectedId);
    if (!row)
        return {};
    return {{u"id"_s, row->entry.id},
            {u"displayText"_s, m_model->displayText(row->entry)},
            {u"dialNumber"_s, dialableNumber(row->entry.caller)},
            {u"receivedText"_s, m_model->receivedText(row->entry)},
            {u"durationText"_s, durationText(row->entry.durationSeconds)},
            {u"transcript"_s, row->entry.transcript},
            {u"hasTranscript"_s, row->entry.hasTranscript()},
            {u"heard"_s, row->heard}};
}

void VoicemailInboxCore::select(const QString &id) {
    if (id == m_selectedId)
        return;
    // An empty id clears the selection, while an unknown one leaves it as it is.
    const VoicemailListModel::Row *row = id.isEmpty() ? nullptr : m_model->row(id);
    if (!id.isEmpty() && !row)
        return;
    // Read out before stopPlayer(), whose signals may reach listeners that change the rows and
    // leave the pointer stale.
    const int seconds = row ? row->entry.durationSeconds : 0;
    stopPlayer();
    m_selectedId = id;
    setAudioError(QString());
    // The length from the list, 42 seconds giving 42000 ms, stands until the player reports its
    // own.
    m_duration = qint64(seconds) * 1000;
    emit durationChanged();
    emit selectedChanged();
    if (!id.isEmpty() && !clip(id))
        fetchAudio(id); // selecting prefetches
}

void VoicemailInboxCore::playPause() {
    if (m_selectedId.isEmpty())
        return;
    IVoicemailPlayer *p = player();
    if (!p || !p->available()) {
        setAudioError(inboxTr("Playback isn't available on this computer."));
        return;
    }
    // Only asks the player: m_playing changes when its playingChanged signal comes back.
    if (m_playing) {
        p->pause();
        return;
    }
    setAudioError(QString());
    // Paused or played to its end: the player still has the stream and needs no load.
    if (m_loadedId == m_selectedId) {
        p->play();
        return;
    }
    if (!clip(m_selectedId))
        fetchAudio(m_selectedId); // a new download, or the one still running for this message
    // One received block is enough to start, as the rest is read while it downloads. With nothing
    // received yet, the flag below lets the first block start it.
    if (const std::optional<Clip> cached = clip(m_selectedId); cached && cached->stream->received() > 0) {
        startClip(*cached);
        return;
    }
    m_playWhenReady = true;
    setAudioLoading(true);
}

void VoicemailInboxCore::pause() {
    // Also withdraws a start that is still waiting for the first block.
    m_playWhenReady = false;
    setAudioLoading(false);
    if (m_playing && m_playerObject)
        m_playerObject->pause();
}

void VoicemailInboxCore::seek(qlonglong ms) {
    qint64 target = ms;
    // Clamped to the length if that is known: with 42000 ms, a seek to 50000 goes to 42000. With a
    // length of 0 the target is passed on as it is.
    if (ms <= 0)
        target = 0;
    else if (m_duration > 0 && ms > m_duration)
        target = m_duration;
    m_lastPositionMs = target; // a jump is never counted as listening
    m_rewoundAtEnd = false;
    if (m_playerObject && !m_loadedId.isEmpty())
        m_playerObject->seek(target);
    // Without a loaded message the position is kept here, and startClip() seeks to it.
    setPosition(target);
}

void VoicemailInboxCore::setRate(double rate) {
    // Snaps to the nearest of 1.0, 1.5 and 2.0, a tie going to the slower: 1.3 gives 1.5, 1.25
    // gives 1.0 and 1.75 gives 1.5. NaN and infinity give 1.0.
    double snapped = 1.0;
    if (std::isfinite(rate)) {
        if (std::abs(rate - 1.5) < std::abs(rate - 1.0))
            snapped = 1.5;
        if (std::abs(rate - 2.0) < std::abs(rate - snapped))
            snapped = 2.0;
    }
    if (snapped == m_rate)
        return;
    m_rate = snapped;
    if (m_playerObject)
        m_playerObject->setRate(m_rate);
    emit rateChanged();
}

std::optional<VoicemailInboxCore::Clip> VoicemailInboxCore::clip(const QString &id) const {
    for (const Clip &c : m_clips)
        if (c.id == id)
            return c;
    return std::nullopt;
}

void VoicemailInboxCore::dropClip(const QString &id) {
    m_clips.removeIf([&id](const Clip &c) { return c.id == id; });
}

void VoicemailInboxCore::keepClip(const Clip &c) {
    // Dropping the old entry first keeps one clip per id and moves it to the front.
    dropClip(c.id);
    m_clips.prepend(c);
    // This lets go of the list's share of the stream; a running download or the loaded message
    // holds its own.
    while (m_clips.size() > MaxClips)
        m_clips.removeLast(); // the least recently fetched
}

void VoicemailInboxCore::fetchAudio(const QString &id) {
    if (!m_api)
        return;
    if (const auto running = m_fetching.constFind(id); running != m_fetching.constEnd()) {
        // Pushed out of the clips by later selections while its download still runs (a user
        // clicking quickly through the list): that download comes back as the newest clip, with
        // what it received so far, instead of running on for nobody beside a second one.
        keepClip(Clip{id, *running});
        return;
    }
    auto stream = std::make_shared<AudioStream>();
    // Kept apart from the clips, which may push this message out before its download ends.
    m_fetching.insert(id, stream);
    keepClip(Clip{id, stream});
    const quint64 generation = m_generation;
    const std::weak_ptr<int> alive = m_alive;
    AudioHandlers handlers;
    // Holds the stream alone and touches no member, so it needs no alive or generation check.
    handlers.onStart = [stream](const QString &mime, qint64 total) { stream->begin(mime, total); };
    handlers.onChunk = [this, alive, generation, id, stream](const QByteArray &block) {
        stream->append(block); // always: a player may still read it
        if (alive.expired() || !live(generation))
            return;
        // Clearing the flag makes the first block start playback and the later ones just add to
        // the stream.
        if (id == m_selectedId && m_playWhenReady) {
            m_playWhenReady = false;
            startClip(Clip{id, stream});
        }
    };
    handlers.onDone = [this, alive, generation, id, stream](const ApiReply &reply) {
        // A success without a single byte counts as a failure, as there is nothing to play.
        const bool ok = reply.status >= 200 && reply.status <= 299 && stream->received() > 0;
        // Comes before the checks, so the stream learns of its end even when the line has changed.
        stream->finish(ok);
        if (alive.expired() || !live(generation))
            return;
        if (const auto running = m_fetching.constFind(id); running != m_fetching.constEnd() && *running == stream)
            m_fetching.erase(running);
        if (ok) {
            if (id == m_selectedId && m_playWhenReady) {
                m_playWhenReady = false;
                startClip(Clip{id, stream});
            }
            return;
        }
        bool dropped = false;
        // A failed stream must not stay cached, or the next attempt would play the broken clip
        // instead of downloading again. The stream is compared so that another download's clip
        // under this id is left alone.
        if (const std::optional<Clip> cached = clip(id); cached && cached->stream == stream) {
            dropClip(id);
            dropped = true;
        }
        // The failure is told to the user if the message was waited for or is loaded; a failed
        // prefetch stays silent and is tried again at playPause().
        const bool waiting = id == m_selectedId && m_playWhenReady;
        const bool hearing = id == m_loadedId && dropped;
        if (!waiting && !hearing)
            return;
        m_playWhenReady = false;
        setAudioLoading(false);
        if (hearing)
            stopPlayer();
        // A 404, or a 200 without bytes, points to the message itself, while 0 or 503 points to
        // the connection or the server and suggests trying later.
        if (reply.status == -1)
            setAudioError(inboxTr("Voicemail isn't available for this line yet."));
        else if ((reply.status >= 200 && reply.status <= 299) || (reply.status >= 400 && reply.status <= 499))
            setAudioError(inboxTr("Can't play this message."));
        else
            setAudioError(inboxTr("Can't play this message right now. Check your connection."));
    };
    m_api->streamAudio(id, std::move(handlers));
}

void VoicemailInboxCore::startClip(const Clip &c) {
    IVoicemailPlayer *p = player();
    if (!p)
        return;
    m_loadedId = c.id;
    m_loadedStream = c.stream;
    // Listening counts from where playback starts, so a position chosen beforehand adds nothing to
    // it.
    m_lastPositionMs = m_position;
    m_listenedMs = 0;
    // The load comes first: it stops the player and sets a new source, and the rate, the position
    // and the start are meant for that source.
    p->load(c.stream);
    p->setRate(m_rate);
    if (m_position > 0)
        p->seek(m_position);
    p->play();
    setAudioLoading(false);
}

void VoicemailInboxCore::onPlayerPosition(qint64 ms) {
    // Reports still queued when the player was stopped arrive with no message loaded and are
    // dropped.
    if (m_loadedId.isEmpty())
        return;
    // The player can report its last position after its end: the rewind holds until it plays
    // or seeks again.
    if (m_rewoundAtEnd && !m_playing)
        return;
    m_rewoundAtEnd = false;
    if (m_playing) {
        const qint64 step = ms - m_lastPositionMs;
        // Counts small forward steps as listening: going from 1000 to 1200 adds 200, while a step
        // back or a leap of 3000 adds nothing. These are milliseconds of the message, so at rate
        // 2.0 they add up twice as fast as the clock.
        if (step >= 1 && step <= 2500)
            m_listenedMs += step;
    }
    m_lastPositionMs = ms;
    setPosition(ms);
    // Holds again at each later report, but markHeard() returns early for a row already heard.
    if (m_listenedMs >= m_timings.heardAfterMs && m_loadedId == m_selectedId)
        markHeard(m_loadedId);
}

void VoicemailInboxCore::stopPlayer() {
    if (m_playerObject && !m_loadedId.isEmpty())
        m_playerObject->stop();
    // Cleared before the position is reset, so a late report from the player can't move it away
    // from 0 again.
    m_loadedId.clear();
    m_loadedStream.reset();
    m_playWhenReady = false;
    m_listenedMs = 0;
    m_lastPositionMs = 0;
    setAudioLoading(false);
    setPlaying(false);
    // The error text is left alone; callers set or clear it themselves.
    setPosition(0);
}

void VoicemailInboxCore::setPlaying(bool playing) {
    // The player's signal, its end and stopPlayer() can each report the same change; listeners
    // hear of it once.
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged();
}

void VoicemailInboxCore::setPosition(qint64 ms) {
    if (ms == m_position)
        return;
    m_position = ms;
    emit positionChanged();
}

void VoicemailInboxCore::setAudioLoading(bool loading) {
    if (loading == m_audioLoading)
        return;
    m_audioLoading = loading;
    emit audioLoadingChanged();
}

void VoicemailInboxCore::setAudioError(const QString &error) {
    if (error == m_audioError)
        return;
    m_audioError = error;
    emit audioErrorChanged();
}

} // namespace VoicemailInbox
