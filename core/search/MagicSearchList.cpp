#include "MagicSearchList.h"
#include "SearchAnswerOrder.h"

#include "model/core/CoreModel.h"
#include "model/friend/FriendModel.h"
#include "model/search/MagicSearchModel.h"
#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/memory/HeapTrim.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/thread/Thread.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Friend.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlEngine>
#include <QSet>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(MagicSearchList)

namespace {
QString searchListText(const char *key, const char *english) {
    const QString translated = QCoreApplication::translate("FriendCore", key);
    return translated == QLatin1String(key) ? QString::fromUtf8(english) : translated;
}
} // namespace

QSharedPointer<MagicSearchList> MagicSearchList::create() {
    QSharedPointer<MagicSearchList> list(new MagicSearchList(), &QObject::deleteLater);
    if (QCoreApplication *app = QCoreApplication::instance())
        list->moveToThread(app->thread());
    list->setSelf(list);
    return list;
}

MagicSearchList::MagicSearchList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(getClassName());
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // Connected before any view is, so the index is stale before a view asks it anything.
    const auto stale = [this] { m_addressIndexStale = true; };
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, stale);
    connect(this, &QAbstractItemModel::modelReset, this, stale);
    connect(this, &QAbstractItemModel::rowsAboutToBeInserted, this, stale);
    connect(this, &QAbstractItemModel::rowsInserted, this, stale);
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, stale);
    connect(this, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(this, &QAbstractItemModel::rowsMoved, this, stale);
    connect(this, &QAbstractItemModel::layoutChanged, this, stale);
    // The JavaScript heap collected in the user's pause after an answer (no key for 200 ms).
    // Left to itself the collector runs when an allocation finds the heap full, which while the
    // user types falls amid a keystroke's rows being rebound, a few milliseconds more on a
    // stretch the user waits through.
    m_idleCollect.setSingleShot(true);
    m_idleCollect.setInterval(200);
    connect(this, &MagicSearchList::resultsProcessed, &m_idleCollect, qOverload<>(&QTimer::start));
    connect(&m_idleCollect, &QTimer::timeout, this, [this] {
        if (QQuickWindow *window = m_pacer.window())
            if (QQmlEngine *engine = qmlEngine(window))
                engine->collectGarbage();
    });
}

MagicSearchList::~MagicSearchList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
    // The base's destructor still resets the rows: nothing of this class may hear it.
    disconnect(this, nullptr, this, nullptr);
    m_coreLink.reset();
    m_searchLink.reset();
    m_searchModel.reset();
}

void MagicSearchList::setSelf(QSharedPointer<MagicSearchList> me) {
    if (!me)
        return;
    const QWeakPointer<MagicSearchList> weakMe = me.toWeakRef();
    auto coreLink = SafeConnection<MagicSearchList, CoreModel>::create(me, CoreModel::getInstance());
    m_coreLink = coreLink;
    coreLink->connectFromModel(&CoreModel::friendCreated,
                               [this, coreLink](const std::shared_ptr<tavrel::Friend> &contact) {
                                   m_repeatInSdk.forget();
                                   auto created = FriendCore::create(contact, true, 0);
                                   coreLink->invokeToCore([this, created] { onFriendCreated(created); });
                               });
    // Row objects no handle reads follow no model (FriendCore::createForRow): a change made
    // elsewhere reaches them from here. Every change of a contact by this application is
    // announced so, as the models themselves learn of it.
    coreLink->connectFromModel(&CoreModel::friendUpdated, [this, coreLink](const std::shared_ptr<tavrel::Friend> &contact) {
        // Its name may have changed, and with it the answer's order.
        m_repeatInSdk.forget();
        forEachModelOf(contact, [this, coreLink](const std::shared_ptr<FriendModel> &model, int flags) {
            // Read once the model has taken the report itself (its full name follows its names).
            QMetaObject::invokeMethod(
                model.get(),
                [this, coreLink, weak = std::weak_ptr<FriendModel>(model), flags] {
                    const auto model = weak.lock();
                    if (!model)
                        return;
                    const auto fields = FriendCore::readFields(model, flags & kStoredBit, flags & ~kStoredBit);
                    coreLink->invokeToCore([this, key = model.get(), fields] {
                        const auto row = m_keptByModel.value(key);
                        if (row && !row->isWired())
                            row->refreshFields(fields);
                    });
                },
                Qt::QueuedConnection);
        });
    });
    coreLink->connectFromModel(&CoreModel::friendRemoved, [this, coreLink](const std::shared_ptr<tavrel::Friend> &contact) {
        m_repeatInSdk.forget();
        forEachModelOf(contact, [this, coreLink](const std::shared_ptr<FriendModel> &model, int) {
            coreLink->invokeToCore([this, key = model.get()] {
                const auto row = m_keptByModel.value(key);
                if (row && !row->isWired())
                    row->announceRemoved();
            });
        });
    });
    coreLink->invokeToModel([this, coreLink, weakMe] {
        const auto coreModel = CoreModel::getInstance();
        const auto core = coreModel ? coreModel->getCore() : nullptr;
        if (!core)
            return;
        auto search = core->createMagicSearch();
        search->setLimitedSearch(false);
        auto model = Utils::makeQObject_ptr<MagicSearchModel>(search);
        coreLink->invokeToCore([this, model, weakMe] {
            const auto self = weakMe.toStrongRef();
            if (!self)
                return;
            m_searchModel = model;
            auto searchLink = SafeConnection<MagicSearchList, MagicSearchModel>::create(self, model);
            m_searchLink = searchLink;
            connect(this, &MagicSearchList::lSearch, this,
                    [this, searchLink, model](const QString &filter, int flags,
                                              TavrelEnums::MagicSearchAggregation aggregation, int maxResults) {
                        const int request = ++m_searchesAsked;
                        const bool showMe = m_showMe;
                        // The rows stay until the answer replaces them, row by row, so that the
                        // rows a view shows in both keep their delegates; the view hides them
                        // meanwhile (searchStarted). Rows still going in answered the text before.
                        if (m_installing)
                            m_installing->announce = false;
                        emit searchStarted();
                        searchLink->invokeToModel(
                            [this, model, filter, flags, aggregation, maxResults, showMe, request] {
                                m_showMeInSdk = showMe;
                                m_searchInSdk = filter;
                                m_requestInSdk = request;
                                m_sdkSearchNumber = model->search(filter, flags, aggregation, maxResults);
                            });
                    },
                    Qt::DirectConnection);
            searchLink->connectFromModel(
                &MagicSearchModel::searchResultsReceived,
                [this, searchLink, weakMe, answering = model.get()](
                    const std::list<std::shared_ptr<tavrel::SearchResult>> &results) {
                    // Sent by the model itself, which is alive meanwhile. The list may be going
                    // on the GUI thread right now: held here while its fields are read (its
                    // last holder only posts its deletion to the GUI thread).
                    const auto self = weakMe.toStrongRef();
                    if (!self)
                        return;
                    if (m_sdkSearchNumber == 0 || answering->getAnsweredSearchNumber() != m_sdkSearchNumber)
                        return; // the answer to a search replaced since
                    const int answer = m_requestInSdk;
                    qInfo().noquote() << log().arg(u"Search result received : Safe Connection = %1 this = %2"_s.arg(
                        quintptr(searchLink.data()), 0, 16).arg(quintptr(this), 0, 16));
                    // The same contacts as the answer before: no row changes, nothing is built.
                    if (m_repeatInSdk.repeats(results, m_searchInSdk, m_showMeInSdk)) {
                        searchLink->invokeToCore([this, answer] { installRepeatedAnswer(answer); });
                        return;
                    }
                    SearchAnswerOrder order(results, m_searchInSdk);
                    ModelMap models;
                    // A large answer's first rows cross first, to be shown while the rest is
                    // sorted and built; the whole answer follows them at once, so that nothing
                    // crosses in between.
                    if (const Results first = order.firstResults(); !first.empty()) {
                        const auto rows = buildRows(first, m_showMeInSdk, models);
                        searchLink->invokeToCore([this, rows, answer] { installAnswer(rows, answer, true); });
                    }
                    const auto rows = buildRows(order.all(), m_showMeInSdk, models);
                    m_modelsInSdk = std::move(models);
                    // Rows built without a core hold nothing to repeat.
                    if (rows.isEmpty() && !results.empty())
                        m_repeatInSdk.forget();
                    else
                        m_repeatInSdk.remember(results, order.sortNamesInSearchOrder(), m_searchInSdk, m_showMeInSdk);
                    // One crossing for the whole answer; an answer to a search that a later one
                    // replaced still hands its objects over, to keep both sides' memory of
                    // the latest answer in step, but changes no row.
                    searchLink->invokeToCore([this, rows, answer] { installAnswer(rows, answer, false); });
                });
            qDebug().noquote() << log().arg(u"Initialized"_s);
            emit initialized();
        });
    });
}

QList<MagicSearchList::SearchRow> MagicSearchList::buildRows(const Results &results, bool showMe, ModelMap &models) {
    QList<SearchRow> rows;
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    if (!core) {
        models.clear(); // the GUI side keeps nothing of an empty answer either
        return rows;
    }
    rows.reserve(qsizetype(results.size()));
    const auto ldapList = ToolModel::getLdapFriendList();
    std::shared_ptr<const tavrel::Address> own;
    if (const auto account = core->getDefaultAccount())
        if (const auto params = account->getParams())
            own = params->getIdentityAddress();
    bool ownLeftOut = false;
    const auto isOwn = [&own, &ownLeftOut, showMe](const std::shared_ptr<const tavrel::Address> &address) {
        if (showMe || !own || !address || !own->weakEqual(address))
            return false;
        ownLeftOut = true;
        return true;
    };
    const int directoryBits =
        int(TavrelEnums::MagicSearchSource::LdapServers) | int(TavrelEnums::MagicSearchSource::RemoteCardDAV);
    const QString country = Utils::getConfiguredCountryCode();
    models.reserve(results.size());
    for (const auto &result : results) {
        if (!result)
            continue;
        SearchRow row;
        if (const auto contact = result->getFriend()) {
            const auto address = contact->getAddress();
            if (isOwn(address))
                continue;
            // Asked of the contact first: a walk of the directory list for every result would
            // make a search quadratic in the contacts.
            const bool stored = !(ldapList && address && contact->isInFriendList(ldapList) &&
                                  ldapList->findFriendByAddress(address) == contact);
            const ModelKey key{contact.get(), (result->getSourceFlags() & directoryBits) | (stored ? kStoredBit : 0)};
            std::shared_ptr<FriendModel> model;
            if (const auto known = models.find(key); known != models.end())
                model = known->second.lock();
            else if (const auto previous = m_modelsInSdk.find(key); previous != m_modelsInSdk.end())
                model = previous->second.lock();
            // A model whose contact was removed holds none.
            if (model && model->getFriend() == contact) {
                row.fresh = false;
            } else {
                model = FriendModel::create(contact);
                row.fields = FriendCore::readFields(model, stored, result->getSourceFlags());
            }
            models[key] = model;
            row.model = std::move(model);
        } else if (const auto address = result->getAddress()) {
            if (isOwn(address))
                continue;
            auto contact = core->createFriend();
            contact->setAddress(address);
            row.kind = SearchRow::Kind::Address;
            row.model = FriendModel::create(contact);
            row.fields = FriendCore::readFields(row.model, false, result->getSourceFlags());
            row.uri = Utils::coreStringToAppString(address->asStringUriOnly());
            const QString name = RemotePartyFormatter::format(
                                     row.uri, Utils::coreStringToAppString(address->getDisplayName()), QString(), country)
                                     .primaryText;
            if (!name.isEmpty()) {
                QStringList parts = name.split(u' ');
                row.givenName = parts.takeFirst();
                row.familyName = parts.join(u' ');
            } else {
                row.givenName = RemotePartyFormatter::format(row.uri, QString(), QString(), country).primaryText;
            }
        } else {
            row.number = Utils::coreStringToAppString(result->getPhoneNumber());
            if (row.number.isEmpty())
                continue;
            auto contact = core->createFriend();
            contact->addPhoneNumber(result->getPhoneNumber());
            row.kind = SearchRow::Kind::Number;
            row.model = FriendModel::create(contact);
            row.fields = FriendCore::readFields(row.model, false, result->getSourceFlags());
            row.givenName = RemotePartyFormatter::format(row.number, QString(), QString(), country).primaryText;
        }
        rows << std::move(row);
    }
    // Once per building, not per row.
    if (ownLeftOut)
        qWarning() << "do not show my own address in this contact list";
    return rows;
}

void MagicSearchList::forEachModelOf(const std::shared_ptr<tavrel::Friend> &contact,
                                     const std::function<void(const std::shared_ptr<FriendModel> &, int)> &apply) const {
    if (!contact)
        return;
    // The models' own test of a report: the same contact, or one sharing its address.
    for (const auto &[key, weak] : m_modelsInSdk)
        if (const auto model = weak.lock(); model && model->isThisFriend(contact))
            apply(model, key.second);
}

QSharedPointer<FriendCore> MagicSearchList::makeContact(const SearchRow &row) {
    auto contact = FriendCore::createForRow(row.fields, row.model);
    switch (row.kind) {
    case SearchRow::Kind::Contact:
        break;
    case SearchRow::Kind::Address:
        contact->setGivenName(row.givenName);
        contact->setFamilyName(row.familyName);
        contact->setDefaultFullAddress(row.uri);
        contact->setDefaultAddress(row.uri);
        break;
    case SearchRow::Kind::Number:
        contact->setGivenName(row.givenName);
        // The SDK entry and this one: the number shows once, under the label "Phone".
        contact->resetPhoneNumbers({});
        contact->appendPhoneNumber(searchListText("device_id", "Phone"), row.number);
        break;
    }
    connectContact(contact.data());
    return contact;
}

namespace {
// New objects made, rows inserted and objects released, per pass of the event loop: a few
// milliseconds each. A release slice's objects are destroyed in the next pass (about 8 us each,
// half of it their models' two crossings to the SDK thread), which is often the one that brings
// the next answer or draws its frame: a slice's share of that pass stays about half a
// millisecond.
constexpr int kContactsPerSlice = 128;
constexpr qsizetype kRowsPerSlice = 1000;
constexpr int kReleasesPerSlice = 64;
// Objects of an answer before looked at per pass to tell which the list still reaches: a
// fraction of a microsecond each (a set look-up and a reference dropped or handed on).
constexpr qsizetype kScansPerSlice = 2048;
// An answer that took or let go of this many contacts leaves megabytes of freed rows, fields and
// results resident in the heaps; fewer, a trim gives back too little to be worth its walk.
constexpr qsizetype kTrimAfterContacts = 1000;
} // namespace

void MagicSearchList::installAnswer(const QList<SearchRow> &rows, int answer, bool firstOnly) {
    if (m_pending && m_pending->firstOnly && m_pending->answer == answer && !firstOnly) {
        // The whole answer after its first rows: their objects (pending.kept) are taken again
        // for the same models, so the rows already shown stay.
        m_pending->rows = rows;
        m_pending->next = 0;
        m_pending->contacts.clear();
        m_pending->contacts.reserve(rows.size());
        m_pending->firstOnly = false;
        ++m_pendingNumber;
        continueAnswer(false);
        return;
    }
    if (m_pending && m_pending->firstOnly) {
        // First rows whose whole answer never came: the whole answer always crosses right after
        // them, so this is not expected; what they put in the rows stays until the next answer.
        qWarning().noquote() << log().arg(u"an answer's first rows came without the answer"_s);
        m_pending.reset();
    }
    if (m_pending)
        continueAnswer(true);
    // An answer's rows waiting for a frame go in before a later answer's are taken over.
    m_pacer.runWaiting();
    m_pending = std::make_unique<PendingAnswer>();
    m_pending->rows = rows;
    m_pending->answer = answer;
    m_pending->firstOnly = firstOnly;
    m_pending->kept.reserve(rows.size());
    m_pending->contacts.reserve(rows.size());
    ++m_pendingNumber;
    continueAnswer(false);
}

void MagicSearchList::continueAnswer(bool whole) {
    PendingAnswer &pending = *m_pending;
    int made = 0;
    while (pending.next < pending.rows.size() && (whole || made < kContactsPerSlice)) {
        // Read through a constant list: the answer's rows are shared with the crossing that brought
        // them, and a writable access would copy all of them (every row's fields) first.
        const SearchRow &row = std::as_const(pending.rows)[pending.next++];
        QSharedPointer<FriendCore> contact = pending.kept.value(row.model.get());
        if (!contact && !row.fresh)
            contact = m_keptByModel.value(row.model.get());
        if (!contact) {
            if (!row.fresh)
                qWarning().noquote() << log().arg(u"a contact of the previous answer has no object"_s);
            contact = makeContact(row);
            pending.made.append({contact.toWeakRef(), row.model});
            ++made;
        }
        pending.kept.insert(row.model.get(), contact);
        pending.contacts << contact;
    }
    if (pending.next < pending.rows.size()) {
        QMetaObject::invokeMethod(
            this,
            [this, number = m_pendingNumber] {
                if (m_pending && number == m_pendingNumber)
                    continueAnswer(false);
            },
            Qt::QueuedConnection);
        return;
    }
    if (pending.firstOnly) {
        installFirstRows();
        return;
    }
    finishAnswer();
}

void MagicSearchList::installFirstRows() {
    const PendingAnswer &pending = *m_pending;
    if (pending.answer != m_searchesAsked || !m_list.isEmpty() || m_installing || pending.contacts.isEmpty())
        return;
    m_insertingFirstRows = true;
    beginInsertRows(QModelIndex(), 0, int(pending.contacts.size() - 1));
    for (const auto &contact : pending.contacts)
        m_list.append(contact.objectCast<QObject>());
    endInsertRows();
    m_insertingFirstRows = false;
    emit firstRowsInstalled();
}

void MagicSearchList::installRepeatedAnswer(int answer) {
    if (m_pending && m_pending->firstOnly) {
        qWarning().noquote() << log().arg(u"an answer's first rows came without the answer"_s);
        m_pending.reset();
    }
    // The answer it repeats is still being taken over, a slice per pass: it answers this search
    // now, and goes on in slices (taken over at once, a large answer would hold the thread).
    if (m_pending) {
        m_pending->answer = answer;
        return;
    }
    m_pacer.runWaiting();
    if (answer != m_searchesAsked)
        return;
    const auto install = [this, contacts = m_lastAnswer, answer] {
        if (answer != m_searchesAsked)
            return;
        const bool intoEmptyRows = m_list.isEmpty();
        setResults(contacts);
        if (!m_installing) {
            emit resultsProcessed();
            return;
        }
        m_installing->announce = true;
        // A large answer into rows that held none: its first slice shows while the rest goes
        // in, as the first rows of an answer built anew do.
        if (intoEmptyRows && !m_list.isEmpty())
            emit firstRowsInstalled();
    };
    // Rows already shown stay as they are; other rows are replaced right after a frame, as an
    // answer's are.
    if (m_list.isEmpty() || showsExactly(m_lastAnswer))
        install();
    else
        m_pacer.afterNextFrame(install);
}

bool MagicSearchList::showsExactly(const QList<QSharedPointer<FriendCore>> &contacts) const {
    return contacts.size() == m_list.size() &&
           std::equal(contacts.cbegin(), contacts.cend(), m_list.cbegin(),
                      [](const QSharedPointer<FriendCore> &a, const QSharedPointer<QObject> &b) { return a.data() == b.data(); });
}

QSet<const QObject *> MagicSearchList::reachedObjects() const {
    QSet<const QObject *> reached;
    reached.reserve(m_keptByModel.size() + m_list.size());
    for (const auto &contact : std::as_const(m_keptByModel))
        reached.insert(contact.data());
    for (const auto &item : std::as_const(m_list))
        reached.insert(item.data());
    return reached;
}

void MagicSearchList::finishAnswer() {
    const std::unique_ptr<PendingAnswer> pending = std::move(m_pending);
    const bool latest = pending->answer == m_searchesAsked;
    // What the list reached before this answer, moved rather than copied: the contacts it no
    // longer reaches are sorted out from it in passes of their own (releaseUnreached), not in
    // the one that changes the rows, which the views' work on the rows lengthens.
    QHash<const FriendModel *, QSharedPointer<FriendCore>> keptBefore = std::move(m_keptByModel);
    if (pending->rows.size() + keptBefore.size() >= kTrimAfterContacts)
        HeapTrim::request();
    m_keptByModel = pending->kept;
    m_lastAnswer = pending->contacts;
    const auto install = [this, keptBefore = std::move(keptBefore), contacts = pending->contacts,
                          answer = pending->answer] {
        // The rows that leave, taken as they are removed (an answer's install may wait for a
        // frame): a copy of all the rows before would be copied again, every row, by the first
        // removal.
        QList<QSharedPointer<QObject>> rowsLeft;
        if (answer == m_searchesAsked) {
            setResults(contacts, &rowsLeft);
            // Announced once its last row is in (at once when it needed no slice).
            if (m_installing)
                m_installing->announce = true;
            else
                emit resultsProcessed();
        }
        releaseUnreached(keptBefore, std::move(rowsLeft));
    };
    // Rows shown are replaced in a pass of their own right after a frame, not in this one, which
    // took the answer over: the frame that rebinds them follows the change at once (see
    // FramePacer). Rows that hold nothing yet go in at once: nothing shown waits for them.
    if (latest && !m_list.isEmpty())
        m_pacer.afterNextFrame(install);
    else
        install();
    if (pending->made.isEmpty() || !m_searchLink)
        return;
    // A contact's presence or devices may have changed between the reading of its fields and
    // the wiring of its object: read once more, for the whole answer in one crossing.
    auto link = m_searchLink;
    link->invokeToModel([link, made = pending->made] {
        QList<FriendCore::LiveState> states;
        states.reserve(made.size());
        for (const auto &[contact, model] : made)
            states << FriendCore::readLiveState(model);
        link->invokeToCore([made, states] {
            for (qsizetype i = 0; i < made.size(); ++i)
                if (const auto contact = made[i].first.toStrongRef())
                    contact->applyLiveState(states[i]);
        });
    });
}

void MagicSearchList::releaseUnreached(QHash<const FriendModel *, QSharedPointer<FriendCore>> keptBefore,
                                       QList<QSharedPointer<QObject>> rowsLeft) {
    if (keptBefore.isEmpty() && rowsLeft.isEmpty())
        return;
    // Objects neither kept nor shown any more no longer reach this list; they go with their
    // last handle. An answer that narrows 10,000 rows to a thousand lets some 9,000 go: looked
    // at all in one pass, right after the pass that changed the rows, they added 4 to 5 ms to
    // the stretch the user waited through.
    ReleaseScan scan;
    scan.kept = std::move(keptBefore);
    scan.rowsLeft = std::move(rowsLeft);
    m_scans.push_back(std::move(scan));
    if (m_scanQueued)
        return;
    m_scanQueued = true;
    // A turn of the event loop later: events posted now are served first in the next turn, before
    // its timers and input, so a slice posted once would lengthen the stretch that changed the
    // rows; posted from that turn, it runs after them.
    QMetaObject::invokeMethod(
        this, [this] { QMetaObject::invokeMethod(this, [this] { scanSlice(); }, Qt::QueuedConnection); },
        Qt::QueuedConnection);
}

void MagicSearchList::scanSlice() {
    m_scanQueued = false;
    if (m_scans.empty())
        return;
    ReleaseScan &scan = m_scans.front();
    if (!scan.started) {
        scan.started = true;
        scan.reached = reachedObjects();
        // Its own copy by now (the install that handed it over is gone): no rows copied.
        scan.nextKept = scan.kept.begin();
    }
    qsizetype budget = kScansPerSlice;
    // The rows that left first, while the kept objects are still there to tell a row that is
    // one of them (looked at below, once) from one that is not (a contact created since).
    for (; scan.nextRow < scan.rowsLeft.size() && budget > 0; ++scan.nextRow, --budget) {
        QSharedPointer<QObject> &item = scan.rowsLeft[scan.nextRow];
        auto *contact = static_cast<FriendCore *>(item.data());
        if (contact && !scan.reached.contains(contact)) {
            const auto model = contact->getModel();
            if (scan.kept.value(model.get()).data() != contact)
                releaseLater(item.staticCast<FriendCore>());
        }
        item.reset();
    }
    // Then the kept ones, each taken out of the copy as it is looked at: what is left of the copy
    // at the end holds nothing to let go of.
    for (; budget > 0 && scan.nextKept != scan.kept.end(); ++scan.nextKept, --budget) {
        QSharedPointer<FriendCore> contact = std::move(scan.nextKept.value());
        if (contact && !scan.reached.contains(contact.data()))
            releaseLater(std::move(contact));
    }
    if (scan.nextRow >= scan.rowsLeft.size() && scan.nextKept == scan.kept.end())
        m_scans.pop_front();
    if (m_scans.empty())
        return;
    m_scanQueued = true;
    QMetaObject::invokeMethod(this, [this] { scanSlice(); }, Qt::QueuedConnection);
}

void MagicSearchList::releaseLater(QSharedPointer<FriendCore> contact) {
    m_releasing << std::move(contact);
    if (m_releaseQueued)
        return;
    m_releaseQueued = true;
    QMetaObject::invokeMethod(this, [this] { releaseSlice(); }, Qt::QueuedConnection);
}

void MagicSearchList::releaseSlice() {
    m_releaseQueued = false;
    const qsizetype count = std::min<qsizetype>(kReleasesPerSlice, m_releasing.size());
    // Released while still linked: until now a released contact's report may still reach the
    // list, which holds no row of it (a removal finds no row, a star change filters again).
    for (qsizetype i = m_releasing.size() - count; i < m_releasing.size(); ++i)
        m_releasing.at(i)->leaveRowObserver(this);
    m_releasing.remove(m_releasing.size() - count, count);
    if (m_releasing.isEmpty())
        return;
    m_releaseQueued = true;
    QMetaObject::invokeMethod(this, [this] { releaseSlice(); }, Qt::QueuedConnection);
}

void MagicSearchList::setSearch(const QString &search) {
    m_searchText = search;
    m_idleCollect.stop();
    if (search.isEmpty()) {
        ++m_searchesAsked; // an answer still on its way belongs to a replaced search
        emptyRows();
        emit searchStarted();
        return;
    }
    emit lSearch(search, m_sourceFlags, m_aggregationFlag, m_maxResults);
}

void MagicSearchList::setSourceFlags(int flags) {
    if (flags == m_sourceFlags)
        return;
    m_sourceFlags = flags;
    emit sourceFlagsChanged(flags);
}

void MagicSearchList::setAggregationFlag(TavrelEnums::MagicSearchAggregation flag) {
    if (flag == m_aggregationFlag)
        return;
    m_aggregationFlag = flag;
    emit aggregationFlagChanged(flag);
}

void MagicSearchList::setMaxResults(int maxResults) {
    if (maxResults == m_maxResults)
        return;
    m_maxResults = maxResults;
    emit maxResultsChanged(maxResults);
}

void MagicSearchList::setShowMe(bool showMe) {
    if (showMe == m_showMe)
        return;
    m_showMe = showMe;
    emit showMeChanged(showMe);
}

void MagicSearchList::setResults(const QList<QSharedPointer<FriendCore>> &contacts,
                                 QList<QSharedPointer<QObject>> *left) {
    ++m_installNumber;
    m_installing.reset();
    // The same objects in the same order: nothing for the views to do again.
    if (showsExactly(contacts))
        return;
    qDebug().noquote() << log().arg(u"SetResults: %1"_s.arg(contacts.size()));
    QHash<const QObject *, qsizetype> wanted;
    wanted.reserve(contacts.size());
    for (qsizetype i = 0; i < contacts.size(); ++i)
        wanted.insert(contacts[i].data(), i);
    // A row stays when its contact is wanted after the last row kept, so that the rows kept are
    // in the answer's order and the missing ones go in between. The others leave: filtered out
    // by the views first, which then drop them in runs of their own (sorted) order, and then
    // removed here a run at a time, which no view shows any more.
    QSet<const QObject *> kept;
    kept.reserve(m_list.size());
    qsizetype lastKept = -1;
    // By row, not by object: each view asks about each of its rows as it filters (three views
    // over 10,000 rows at the keystroke that narrows them), and a flag is read without hashing.
    QList<bool> leaving(m_list.size(), false);
    bool anyLeaving = false;
    for (qsizetype row = 0; row < m_list.size(); ++row) {
        const QObject *item = std::as_const(m_list)[row].data();
        const auto found = wanted.constFind(item);
        if (found != wanted.cend() && *found > lastKept && !kept.contains(item)) {
            kept.insert(item);
            lastKept = *found;
        } else {
            leaving[row] = true;
            anyLeaving = true;
        }
    }
    if (anyLeaving) {
        m_leaving = std::move(leaving);
        emit rowsLeaving();
        for (qsizetype row = m_list.size() - 1; row >= 0;) {
            if (!m_leaving[row]) {
                --row;
                continue;
            }
            qsizetype first = row;
            while (first > 0 && m_leaving[first - 1])
                --first;
            beginRemoveRows(QModelIndex(), int(first), int(row));
            // Moved out, not copied: no view reads a row between its removal's two signals.
            if (left)
                for (qsizetype i = first; i <= row; ++i)
                    left->append(std::move(m_list[i]));
            m_list.remove(first, row - first + 1);
            // In step with the rows: a view that asks during the removal finds its row's flag.
            m_leaving.remove(first, row - first + 1);
            endRemoveRows();
            row = first - 1;
        }
        m_leaving.clear();
    }
    if (kept.size() == contacts.size())
        return;
    m_installing = std::make_unique<Install>();
    m_installing->contacts = contacts;
    continueInstall();
}

void MagicSearchList::continueInstall() {
    const QList<QSharedPointer<FriendCore>> contacts = m_installing->contacts;
    QSet<const QObject *> present;
    present.reserve(m_list.size());
    for (const auto &item : std::as_const(m_list))
        present.insert(item.data());
    // Walks the answer beside the rows: a run of contacts not in the rows goes in where the
    // walk stands. A row that changed meanwhile (a contact removed or created elsewhere) only
    // moves where the walk stands.
    qsizetype budget = kRowsPerSlice;
    qsizetype row = 0;
    qsizetype next = 0;
    while (next < contacts.size() && budget > 0) {
        const QObject *wanted = contacts[next].data();
        if (row < m_list.size() && m_list[row].data() == wanted) {
            ++row;
            ++next;
            continue;
        }
        if (present.contains(wanted)) {
            ++next;
            continue;
        }
        qsizetype end = next;
        while (end < contacts.size() && end - next < budget && !present.contains(contacts[end].data()))
            ++end;
        beginInsertRows(QModelIndex(), int(row), int(row + (end - next) - 1));
        for (qsizetype i = next; i < end; ++i) {
            m_list.insert(row++, contacts[i].objectCast<QObject>());
            present.insert(contacts[i].data());
        }
        endInsertRows();
        budget -= end - next;
        next = end;
    }
    bool missing = false;
    for (; next < contacts.size() && !missing; ++next)
        missing = !present.contains(contacts[next].data());
    if (missing) {
        QMetaObject::invokeMethod(
            this,
            [this, number = m_installNumber] {
                if (m_installing && number == m_installNumber)
                    continueInstall();
            },
            Qt::QueuedConnection);
        return;
    }
    const bool announce = m_installing->announce;
    m_installing.reset();
    if (announce)
        emit resultsProcessed();
}

void MagicSearchList::emptyRows() {
    ++m_installNumber;
    m_installing.reset();
    if (!m_list.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, int(m_list.size() - 1));
        m_list.clear();
        endRemoveRows();
    }
}

void MagicSearchList::add(QSharedPointer<FriendCore> contact) {
    if (!contact)
        return;
    connectContact(contact.data());
    AbstractListProxy::add(contact.objectCast<QObject>());
}

void MagicSearchList::connectContact(FriendCore *contact) {
    contact->setRowObserver(this, this);
}

void MagicSearchList::rowRemoved(FriendCore *row) {
    remove(static_cast<QObject *>(row));
}

void MagicSearchList::rowStarredChanged() {
    emit friendStarredChanged();
}

void MagicSearchList::rowAddressesChanged() {
    m_addressIndexStale = true;
}

void MagicSearchList::onFriendCreated(const QSharedPointer<FriendCore> &contact) {
    for (const auto &row : getSharedList<FriendCore>()) {
        if (!row)
            continue;
        if (!row->getDefaultAddress().isEmpty() && row->getDefaultAddress() == contact->getDefaultAddress())
            return;
        const auto rowModel = row->getModel();
        const auto newModel = contact->getModel();
        if (rowModel && newModel && rowModel->getFriend() == newModel->getFriend())
            return;
    }
    add(contact);
    // The handle belongs to the list and goes once the receivers queued now have run.
    auto *handle = new FriendGui(contact);
    QQmlEngine::setObjectOwnership(handle, QQmlEngine::CppOwnership);
    handle->setParent(this);
    emit friendCreated(rowCount() - 1, handle);
    handle->deleteLater();
}

QSharedPointer<FriendCore> MagicSearchList::findFriendByAddress(const QString &address) const {
    const int row = findFriendIndexByAddress(address);
    return row < 0 ? nullptr : m_list[row].objectCast<FriendCore>();
}

int MagicSearchList::findFriendIndexByAddress(const QString &address) const {
    if (m_addressIndexStale)
        rebuildAddressIndex();
    return m_rowByAddress.value(address, -1);
}

void MagicSearchList::rebuildAddressIndex() const {
    m_rowByAddress.clear();
    for (int i = 0; i < m_list.size(); ++i) {
        const FriendCore *contact = contactAt(i);
        if (!contact)
            continue;
        for (const auto &entry : contact->getAllAddresses()) {
            const QString address = entry.toMap().value(u"address"_s).toString();
            if (!m_rowByAddress.contains(address))
                m_rowByAddress.insert(address, i);
        }
    }
    m_addressIndexStale = false;
}

QHash<int, QByteArray> MagicSearchList::roleNames() const {
    return {{Qt::DisplayRole, QByteArrayLiteral("$modelData")}, {IsStoredRole, QByteArrayLiteral("isStored")}};
}

QVariant MagicSearchList::data(const QModelIndex &index, int role) const {
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_list.size() || index.column() < 0)
        return QVariant();
    const auto contact = m_list[row].objectCast<FriendCore>();
    if (!contact)
        return QVariant();
    if (role == Qt::DisplayRole) {
        // A new handle per read, owned by the QML engine: its collector frees the handle once no
        // row holds it, and the row's object, wired to its model while read, is unwired with the
        // last one (FriendCore::removeReader). A handle is never handed out twice: one the
        // collector let go of is deleted later, from the event loop, and a row read in between
        // (a view's row made again as it scrolls back) would lose its contact then; Qt's public
        // API does not tell a handle queued so. A handle no engine took (a C++ reader that did
        // not delete it) goes with the list.
        return QVariant::fromValue(m_handles.keep(new FriendGui(contact)));
    }
    if (role == IsStoredRole)
        return contact->getIsStored() || contact->isLdap() || contact->isCardDAV();
    return QVariant();
}
