#include "MacOsUpdateCommand.h"

using namespace Qt::StringLiterals;

namespace {

// The helper, run by the system shell with the plan's values as its parameters 1 to 8. Every
// expansion of a value is quoted and no value is ever evaluated, so a path can hold any
// character without changing what runs. It replaces the bundle beside a backup and puts the
// backup back on any failure after the swap began.
const char16_t *const InstallScript = uR"sh(#!/bin/sh
set -u

dmg=$1
app=$2
result=$3
version=$4
expected=$5
pid=$6
exit_wait_ms=$7
settle_ms=$8

work=''
mount=''
staging=''
backup=''
mounted=0
rollback_attempted=0

# Anything at the path: a file, a directory or a symbolic link (dangling ones too).
present() {
    [ -e "$1" ] || [ -L "$1" ]
}

detach() {
    if [ "$mounted" -eq 1 ]; then
        hdiutil detach "$mount" -quiet >/dev/null 2>&1 || :
        mounted=0
    fi
}

cleanup() {
    detach
    if [ -n "$staging" ] && present "$staging"; then
        rm -rf -- "$staging"
    fi
    if [ "$rollback_attempted" -eq 0 ] && [ -n "$backup" ] && [ -d "$backup" ] && [ ! -d "$app" ]; then
        mv -- "$backup" "$app"
    fi
    if [ -n "$work" ] && [ -d "$work" ]; then
        rm -rf -- "$work"
    fi
}

trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# finish OUTCOME STATUS: puts the previous bundle back unless STATUS is 0, records the outcome and
# ends the helper; with STATUS 0 it opens the new application.
finish() {
    outcome=$1
    status=$2
    if [ -n "$backup" ] && present "$backup"; then
        if [ "$status" -eq 0 ]; then
            rm -rf -- "$backup"
        else
            rollback_attempted=1
            if present "$app"; then
                if ! rm -rf -- "$app" || present "$app"; then
                    outcome=rollback-failed
                fi
            fi
            if [ "$outcome" != rollback-failed ]; then
                if ! mv -- "$backup" "$app" || [ ! -d "$app" ] || present "$backup"; then
                    outcome=rollback-failed
                fi
            fi
        fi
    fi
    detach
    if [ -n "$work" ] && [ -d "$work" ]; then
        at=$(date -u '+%Y-%m-%dT%H:%M:%SZ')
        note=''
        if [ "$outcome" = rollback-failed ]; then
            note=',"note":"original application backup retained beside the application"'
        fi
        # The version holds no character that JSON would need escaped (the plan check).
        if printf '{"version":"%s","phase":"done","outcome":"%s"%s,"at":"%s"}\n' \
            "$version" "$outcome" "$note" "$at" >"$work/result.json" 2>/dev/null; then
            mv -f -- "$work/result.json" "$result" 2>/dev/null || :
        fi
    fi
    if [ "$status" -eq 0 ]; then
        cleanup
        open "$app" || exit 1
    fi
    exit "$status"
}

if [ "$pid" -gt 0 ]; then
    waited=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$waited" -ge "$exit_wait_ms" ]; then
            exit 1
        fi
        sleep 1
        waited=$((waited + 1000))
    done
fi
if [ "$settle_ms" -gt 0 ]; then
    sleep 2
fi
if [ ! -f "$dmg" ] || [ ! -d "$app" ]; then
    exit 1
fi

work=$(mktemp -d "$result.work.XXXXXX") || {
    work=''
    exit 1
}
chmod 700 "$work" || finish workspace-failed 1
random=${work#"$result.work."}

copy=$work/package.dmg
cp -- "$dmg" "$copy" || finish installer-changed 1
# Read from standard input: the digest line then holds no file name to escape.
digest=$(shasum -a 256 <"$copy") || finish installer-changed 1
digest=${digest%% *}
[ "$digest" = "$expected" ] || finish installer-changed 1
codesign --verify --strict "$copy" || finish signature-invalid 1

mount=$work/mount
mkdir -- "$mount" || finish mount-failed 1
hdiutil attach -nobrowse -readonly -noautoopen -mountpoint "$mount" "$copy" >/dev/null || finish mount-failed 1
mounted=1

name=${app##*/}
count=0
bundle=''
for entry in "$mount"/*.app "$mount"/.*.app; do
    if present "$entry"; then
        count=$((count + 1))
        bundle=$entry
    fi
done
if [ "$count" -ne 1 ] || [ ! -d "$bundle" ] || [ "${bundle##*/}" != "$name" ]; then
    finish payload-invalid 1
fi
codesign --verify --deep --strict "$bundle" || finish signature-invalid 1
spctl --assess --type execute --verbose=2 "$bundle" || finish signature-invalid 1

# Beside the application, so that the swap is a rename on one volume. Names already taken are
# never adopted: the clean-up and the rollback would act on someone else's files.
parent=${app%/*}
staging_path=$parent/.$name.staging.$random
backup_path=$parent/.$name.backup.$random
if present "$staging_path" || present "$backup_path"; then
    finish workspace-failed 1
fi
staging=$staging_path
ditto "$bundle" "$staging" || finish copy-failed 1
codesign --verify --deep --strict "$staging" || finish signature-invalid 1
spctl --assess --type execute --verbose=2 "$staging" || finish signature-invalid 1

mv -- "$app" "$backup_path" || finish replace-failed 1
backup=$backup_path
mv -- "$staging" "$app" || finish replace-failed 1
staging=''
codesign --verify --deep --strict "$app" || finish signature-invalid 1
finish installed 0
)sh";

// Absolute, free of control characters, and with no ".." step that could leave the folder named.
bool absolutePath(const QString &path) {
    if (path.isEmpty() || !path.startsWith(u'/'))
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return !path.contains(u"/../"_s) && !path.endsWith(u"/.."_s);
}

bool versionCharacter(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
               || c == '+';
    return QChar::isLetterOrNumber(c);
}

bool lowerHexDigits(const QByteArray &bytes, qsizetype length) {
    if (bytes.size() != length)
        return false;
    for (const char c : bytes)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

namespace MacOsUpdateCommand {

QString validate(const MacOsInstallPlan &plan) {
    if (!plan.updaterEnabled)
        return u"macOS updater platform switch is disabled"_s;
    if (!absolutePath(plan.dmgPath) || !plan.dmgPath.endsWith(u".dmg"_s))
        return u"invalid DMG path"_s;
    if (!absolutePath(plan.appBundlePath) || !plan.appBundlePath.endsWith(u".app"_s))
        return u"invalid application bundle path"_s;
    if (!absolutePath(plan.resultPath) || !plan.resultPath.endsWith(u".json"_s))
        return u"invalid result path"_s;
    // The script writes the version into its JSON record unescaped.
    if (plan.version.isEmpty() || plan.version.size() > 128)
        return u"invalid version"_s;
    for (const char32_t c : plan.version.toUcs4())
        if (!versionCharacter(c))
            return u"invalid version"_s;
    if (!lowerHexDigits(plan.sha256, 64))
        return u"invalid SHA-256"_s;
    if (plan.pid < 0 || plan.exitWaitMs > 600000 || plan.settleMs > 10000)
        return u"invalid process timing"_s;
    return {};
}

QString script(const MacOsInstallPlan &plan) {
    if (!validate(plan).isEmpty())
        return {};
    return QString::fromUtf16(InstallScript);
}

QStringList arguments(const MacOsInstallPlan &plan) {
    const QString text = script(plan);
    if (text.isEmpty())
        return {};
    return {u"-c"_s,
            text,
            u"rururarezov-update"_s,
            plan.dmgPath,
            plan.appBundlePath,
            plan.resultPath,
            plan.version,
            QString::fromLatin1(plan.sha256),
            QString::number(plan.pid),
            QString::number(plan.exitWaitMs),
            QString::number(plan.settleMs)};
}

QProcessEnvironment sanitizedEnvironment(const QProcessEnvironment &environment) {
    QProcessEnvironment result;
    result.insert(u"PATH"_s, u"/usr/bin:/bin:/usr/sbin:/sbin"_s);
    for (const QString &name : {u"HOME"_s, u"LANG"_s, u"USER"_s, u"LOGNAME"_s, u"__CF_USER_TEXT_ENCODING"_s})
        if (environment.contains(name))
            result.insert(name, environment.value(name));
    return result;
}

} // namespace MacOsUpdateCommand
