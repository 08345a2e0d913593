#include "MagicSearchList.h"

#include "model/core/CoreModel.h"
#include "model/friend/FriendModel.h"
#include "model/search/MagicSearchModel.h"
#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/thread/Thread.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlEngine>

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
}

MagicSearchList::~MagicSearchList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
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
                                   auto created = FriendCore::create(contact, true, 0);
                                   coreLink->invokeToCore([this, created] { onFriendCreated(created); });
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
                        ListProxy::resetData();
                        searchLink->invokeToModel(
                            [this, model, filter, flags, aggregation, maxResults, showMe, request] {
                                m_showMeInSdk = showMe;
                                m_requestInSdk = request;
                                m_sdkSearchNumber = model->search(filter, flags, aggregation, maxResults);
                            });
                    },
                    Qt::DirectConnection);
            searchLink->connectFromModel(
                &MagicSearchModel::searchResultsReceived,
                [this, searchLink, answering = model.get()](
                    const std::list<std::shared_ptr<tavrel::SearchResult>> &results) {
                    // Sent by the model itself, which is alive meanwhile.
                    if (m_sdkSearchNumber == 0 || answering->getAnsweredSearchNumber() != m_sdkSearchNumber)
                        return; // the answer to a search replaced since
                    const int answer = m_requestInSdk;
                    qInfo().noquote() << log().arg(u"Search result received : Safe Connection = %1 this = %2"_s.arg(
                        quintptr(searchLink.data()), 0, 16).arg(quintptr(this), 0, 16));
                    const auto contacts = buildContacts(results, m_showMeInSdk);
                    searchLink->invokeToCore([this, contacts, answer] {
                        // An answer to a search that a later one replaced changes nothing.
                        if (answer != m_searchesAsked)
                            return;
                        setResults(contacts);
                        emit resultsProcessed();
                    });
                });
            qDebug().noquote() << log().arg(u"Initialized"_s);
            emit initialized();
        });
    });
}

QList<QSharedPointer<FriendCore>>
MagicSearchList::buildContacts(const std::list<std::shared_ptr<tavrel::SearchResult>> &results, bool showMe) {
    QList<QSharedPointer<FriendCore>> contacts;
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    if (!core)
        return contacts;
    const auto ldapList = ToolModel::getLdapFriendList();
    std::shared_ptr<const tavrel::Address> own;
    if (const auto account = core->getDefaultAccount())
        if (const auto params = account->getParams())
            own = params->getIdentityAddress();
    const auto isOwn = [&own, showMe](const std::shared_ptr<const tavrel::Address> &address) {
        if (showMe || !own || !address || !own->weakEqual(address))
            return false;
        qWarning() << "do not show my own address in this contact list";
        return true;
    };
    const QString country = Utils::getConfiguredCountryCode();
    for (const auto &result : results) {
        if (!result)
            continue;
        if (const auto contact = result->getFriend()) {
            const auto address = contact->getAddress();
            if (isOwn(address))
                continue;
            const bool stored = !(ldapList && address && ldapList->findFriendByAddress(address) == contact);
            contacts << FriendCore::create(contact, stored, result->getSourceFlags());
        } else if (const auto address = result->getAddress()) {
            if (isOwn(address))
                continue;
            auto contact = core->createFriend();
            contact->setAddress(address);
            auto created = FriendCore::create(contact, false, result->getSourceFlags());
            const QString uri = Utils::coreStringToAppString(address->asStringUriOnly());
            const QString name = RemotePartyFormatter::format(
                                     uri, Utils::coreStringToAppString(address->getDisplayName()), QString(), country)
                                     .primaryText;
            if (!name.isEmpty()) {
                QStringList parts = name.split(u' ');
                created->setGivenName(parts.takeFirst());
                created->setFamilyName(parts.join(u' '));
            } else {
                created->setGivenName(RemotePartyFormatter::format(uri, QString(), QString(), country).primaryText);
            }
            created->setDefaultFullAddress(uri);
            created->setDefaultAddress(uri);
            contacts << created;
        } else {
            const QString number = Utils::coreStringToAppString(result->getPhoneNumber());
            if (number.isEmpty())
                continue;
            auto contact = core->createFriend();
            contact->addPhoneNumber(result->getPhoneNumber());
            auto created = FriendCore::create(contact, false, result->getSourceFlags());
            created->setGivenName(RemotePartyFormatter::format(number, QString(), QString(), country).primaryText);
            // The SDK entry and this one: the number shows once, under the label "Phone".
            created->resetPhoneNumbers({});
            created->appendPhoneNumber(searchListText("device_id", "Phone"), number);
            contacts << created;
        }
    }
    return contacts;
}

void MagicSearchList::setSearch(const QString &search) {
    m_searchText = search;
    if (search.isEmpty()) {
        ++m_searchesAsked; // an answer still on its way belongs to a replaced search
        ListProxy::resetData();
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

void MagicSearchList::setResults(const QList<QSharedPointer<FriendCore>> &contacts) {
    for (const auto &row : getSharedList<FriendCore>())
        if (row)
            disconnect(row.data(), nullptr, this, nullptr);
    qDebug().noquote() << log().arg(u"SetResults: %1"_s.arg(contacts.size()));
    ListProxy::resetData<FriendCore>(contacts);
    for (const auto &contact : contacts)
        connectContact(contact.data());
}

void MagicSearchList::add(QSharedPointer<FriendCore> contact) {
    if (!contact)
        return;
    connectContact(contact.data());
    AbstractListProxy::add(contact.objectCast<QObject>());
}

void MagicSearchList::connectContact(FriendCore *contact) {
    connect(contact, &FriendCore::removed, this, qOverload<QObject *>(&MagicSearchList::remove));
    connect(contact, &FriendCore::starredChanged, this, &MagicSearchList::friendStarredChanged);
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
    for (int i = 0; i < m_list.size(); ++i) {
        const FriendCore *contact = contactAt(i);
        if (!contact)
            continue;
        for (const auto &entry : contact->getAllAddresses())
            if (entry.toMap().value(u"address"_s).toString() == address)
                return i;
    }
    return -1;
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
        // A new handle per read, owned by QML; the list is its parent meanwhile, so a handle
        // read from C++ (or never collected) goes with the list at the latest.
        auto *handle = new FriendGui(contact);
        handle->setParent(const_cast<MagicSearchList *>(this));
        return QVariant::fromValue(handle);
    }
    if (role == IsStoredRole)
        return contact->getIsStored() || contact->isLdap() || contact->isCardDAV();
    return QVariant();
}
