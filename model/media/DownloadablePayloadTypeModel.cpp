#include "DownloadablePayloadTypeModel.h"

#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "tool/thread/Thread.h"

#include <QLibrary>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(DownloadablePayloadTypeModel)

DownloadablePayloadTypeModel::DownloadablePayloadTypeModel(CodecDigestList trusted) : m_trusted(std::move(trusted)) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
}

DownloadablePayloadTypeModel::~DownloadablePayloadTypeModel() {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
}

void DownloadablePayloadTypeModel::loadLibrary(const QString &path) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    qInfo().noquote() << log().arg(u"Loading library: %1"_s.arg(path));
    bool success = false;
    if (!QLibrary::isLibrary(path)) {
        qWarning().noquote() << log().arg(u"Failed loading library (not a library file): %1"_s.arg(path));
    } else if (ToolModel::loadDownloadedCodec(path, m_trusted)) {
        qInfo().noquote() << log().arg(u"Successfully loaded library: %1"_s.arg(path));
        const auto owner = CoreModel::getInstance();
        if (const auto core = owner ? owner->getCore() : nullptr)
            core->reloadKvdPlugins(std::string());
        success = true;
    } else {
        qWarning().noquote() << log().arg(u"Failed loading library: %1 error: refused or not loadable"_s.arg(path));
    }
    emit loaded(success);
    qInfo().noquote() << log().arg(u"Finished Loading library: %1"_s.arg(path));
}
