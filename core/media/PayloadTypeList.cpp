#include "PayloadTypeList.h"

#include "core/media/PayloadTypeGui.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(PayloadTypeList)

QSharedPointer<PayloadTypeList> PayloadTypeList::create() {
    QSharedPointer<PayloadTypeList> list(new PayloadTypeList(), &QObject::deleteLater);
    list->setSelf(list);
    return list;
}

PayloadTypeList::PayloadTypeList() {
    Thread::mustBeInMainThread(getClassName());
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

PayloadTypeList::~PayloadTypeList() {
    Thread::mustBeInMainThread(u"~PayloadTypeList"_s);
    m_link.reset();
}

void PayloadTypeList::setSelf(const QSharedPointer<PayloadTypeList> &me) {
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    m_link = SafeConnection<PayloadTypeList, CoreModel>::create(me, coreModel);
    const QWeakPointer<SafeConnection<PayloadTypeList, CoreModel>> link = m_link;
    connect(this, &PayloadTypeList::lUpdate, this, [this, link]() {
        const auto strong = link.toStrongRef();
        if (!strong)
            return;
        strong->invokeToModel([this, link]() {
            Thread::mustBeInTavrelThread(log().arg(u"build"_s));
            // Codecs installed by a download appear in the lists that follow.
            ToolModel::loadDownloadedCodecs();
            QList<QSharedPointer<PayloadTypeCore>> cores;
            const auto coreModel = CoreModel::getInstance();
            if (const auto core = coreModel ? coreModel->getCore() : nullptr) {
                for (const auto &codec : core->getAudioPayloadTypes())
                    cores << PayloadTypeCore::create(PayloadTypeCore::Family::Audio, codec);
                for (const auto &codec : core->getVideoPayloadTypes())
                    cores << PayloadTypeCore::create(PayloadTypeCore::Family::Video, codec);
                for (const auto &codec : core->getTextPayloadTypes())
                    cores << PayloadTypeCore::create(PayloadTypeCore::Family::Text, codec);
            }
            if (const auto back = link.toStrongRef())
                back->invokeToCore([this, cores]() {
                    Thread::mustBeInMainThread(log().arg(u"reset"_s));
                    resetData(cores);
                });
        });
    }, Qt::DirectConnection);
    m_link->connectFromModel(&CoreModel::configuringStatus,
                             [this](const std::shared_ptr<tavrel::Core> &, tavrel::ConfiguringState state,
                                    const std::string &) {
                                 Thread::mustBeInTavrelThread(log().arg(u"configuring status"_s));
                                 if (state == tavrel::ConfiguringState::Successful)
                                     emit lUpdate();
                             });
    emit lUpdate();
}

QVariant PayloadTypeList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || role != Qt::DisplayRole)
        return QVariant();
    const auto core = const_cast<PayloadTypeList *>(this)->getAt(index.row()).objectCast<PayloadTypeCore>();
    return core ? QVariant::fromValue(new PayloadTypeGui(core)) : QVariant();
}
