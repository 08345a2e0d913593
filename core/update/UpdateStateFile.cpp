#include "UpdateStateFile.h"

#include "UpdateManifest.h"
#include "UpdateVersion.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// The top-level object of a small JSON file; empty when missing, larger than the cap, damaged
// or not an object. A UTF-8 byte-order mark (the Windows helper may write one) is skipped.
QJsonObject readObject(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(UpdateStateFile::MaxFileBytes + 1);
    if (bytes.size() > UpdateStateFile::MaxFileBytes)
        return {};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

// A time as the file keeps it: in UTC, to the whole second, within the years its form can
// write. A time read is what a save writes back; one that cannot be written (late on 31
// December 9999 with an offset west of UTC falls in the year 10000) is read as none.
QDateTime readUtc(const QJsonValue &value) {
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!parsed.isValid())
        return {};
    const QDateTime utc = parsed.toUTC();
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return {};
    return utc.addMSecs(-utc.time().msec());
}

QString writeUtc(const QDateTime &time) {
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss'Z'"_s);
}

// One JSON value as compact text (a string quoted and escaped).
QByteArray jsonText(const QJsonValue &value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// An object written indented, one member per line, members in the given order; nested objects
// are written by QJsonDocument and indented one more level.
QByteArray indentedObject(const QList<std::pair<QString, QJsonValue>> &members) {
    if (members.isEmpty())
        return "{\n}\n";
    QByteArray text = "{\n";
    for (qsizetype i = 0; i < members.size(); ++i) {
        const auto &[key, value] = members.at(i);
        QByteArray valueText;
        if (value.isObject()) {
            valueText = QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented).trimmed();
            valueText.replace("\n", "\n    ");
        } else {
            valueText = jsonText(value);
        }
        text += "    " + jsonText(key) + ": " + valueText;
        text += i + 1 < members.size() ? ",\n" : "\n";
    }
    return text + "}\n";
}
} // namespace

UpdateStateFile::UpdateStateFile(const QString &updateDirectory) : m_directory(updateDirectory) {}

QString UpdateStateFile::statePath() const {
    return QDir(m_directory).filePath(u"state.json"_s);
}

QString UpdateStateFile::lastInstallPath() const {
    return QDir(m_directory).filePath(u"last-install.json"_s);
}

UpdateState UpdateStateFile::load() {
    const QJsonObject object = readObject(statePath());
    UpdateState state;
    const QString minimum = object.value(u"minimumVersion"_s).toString();
    if (UpdateVersion::parse(minimum).ok)
        state.minimumVersion = minimum;
    state.channel = object.value(u"channel"_s).toString();
    state.lastCheckUtc = readUtc(object.value(u"lastCheckUtc"_s));
    state.attemptedVersion = object.value(u"attemptedVersion"_s).toString();
    state.attemptedAtUtc = readUtc(object.value(u"attemptedAtUtc"_s));
    const QJsonObject sequences = object.value(u"highestSequence"_s).toObject();
    for (const QString &channel : {u"beta"_s, u"stable"_s}) {
        const double value = sequences.value(channel).toDouble(0.0);
        if (value >= 1.0 && value <= UpdateManifest::MaxSequence && value == std::trunc(value))
            state.highestSequence.insert(channel, qint64(value));
    }
    return state;
}

bool UpdateStateFile::save(const UpdateState &state) {
    if (!QDir().mkpath(m_directory))
        return false;
    QFile::setPermissions(m_directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The members in the file's documented order (QJsonObject would sort them).
    QList<std::pair<QString, QJsonValue>> members;
    if (UpdateVersion::parse(state.minimumVersion).ok)
        members.append({u"minimumVersion"_s, state.minimumVersion});
    if (!state.channel.isEmpty())
        members.append({u"channel"_s, state.channel});
    if (state.lastCheckUtc.isValid())
        members.append({u"lastCheckUtc"_s, writeUtc(state.lastCheckUtc)});
    if (!state.attemptedVersion.isEmpty()) {
        members.append({u"attemptedVersion"_s, state.attemptedVersion});
        members.append(
            {u"attemptedAtUtc"_s, state.attemptedAtUtc.isValid() ? writeUtc(state.attemptedAtUtc) : QString()});
    }
    QJsonObject sequences;
    for (auto it = state.highestSequence.cbegin(); it != state.highestSequence.cend(); ++it)
        if (UpdateManifest::isKnownChannel(it.key()) && it.value() > 0)
            sequences.insert(it.key(), double(it.value()));
    if (!sequences.isEmpty())
        members.append({u"highestSequence"_s, sequences});
    const QByteArray text = indentedObject(members);

    QSaveFile file(statePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QJsonObject UpdateStateFile::lastInstallResult() {
    return readObject(lastInstallPath());
}
