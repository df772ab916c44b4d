/*
 * Keeps a JSON object of settings in memory, backed by a file under the working folder. The public
 * functions that touch the cache take the mutex first and reach it through currentInstalacao,
 * which loads the file when the path changes. Changes are made on a copy, written to disk and only
 * then put in the cache, so a failed write leaves the cached values as they were.
 */
#include "shared/utils/instalacao_settings.h"

#include <mutex>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <nlohmann/json.hpp>

#include "shared/exceptions/app_exception.h"
#include "shared/utils/arquivos_privados.h"
#include "utilvano/utils/json_reader.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Guards cachedPath and cached. It is not recursive, so code that holds it must not call a public
// function that locks it.
std::mutex instalacaoMutex;
// Empty means nothing is loaded; filePath never returns an empty path, so the next access reads
// the file.
QString cachedPath;
Json cached;

Json readFile(const QString& path)
{
    QFile file(path);
    // An absent file counts as empty settings; currentInstalacao then creates it.
    if (!file.exists()) return Json::object();
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Não foi possível ler a configuração da instalação: %1").arg(path));
    // An older copy may have been made with a wider mode; the secrets stay the owner's.
    if (file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))
        file.setPermissions(kOwnerOnly);
    const QByteArray raw = file.readAll();
    Json json = JsonReader::parse(raw);
    // Never overwrite a file we cannot read: it holds the key of every stored password.
    if (!json.is_object())
        throw AppException(QStringLiteral("Configuração da instalação inválida: %1").arg(path));
    return json;
}

void writeFile(const QString& path, const Json& json)
{
    ArquivosPrivados::criarPasta(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one on commit, so a failure
    // midway keeps the old settings. A failed write also makes commit fail, which is why the write
    // itself is not checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly))
        throw AppException(QStringLiteral("Não foi possível gravar a configuração da instalação: %1").arg(path));
    const std::string text = json.dump(2);
    file.write(text.data(), qint64(text.size()));
    if (!file.commit())
        throw AppException(QStringLiteral("Não foi possível gravar a configuração da instalação: %1").arg(path));
    QFile::setPermissions(path, kOwnerOnly);
}

// Called with the lock held.
Json& currentInstalacao()
{
    const QString path = InstalacaoSettings::filePath();
    // The path follows the current folder, so changing that folder loads other settings. If
    // readFile throws, cachedPath stays as it was and the next call tries again.
    if (path != cachedPath) {
        cached = readFile(path);
        cachedPath = path;
        if (!QFile::exists(path)) writeFile(path, cached);
    }
    return cached;
}

}  // namespace

QString InstalacaoSettings::filePath()
{
    return QDir::current().filePath(QStringLiteral("config/instalacao.json"));
}

QString InstalacaoSettings::value(const QString& key, const std::function<QString()>& makeDefault)
{
    std::lock_guard lock(instalacaoMutex);
    Json& json = currentInstalacao();
    const std::string k = key.toStdString();
    // A key that is present wins even with an empty text. Values that are not texts come back as
    // JSON, so 5 gives "5" and true gives "true".
    if (auto it = json.find(k); it != json.end())
        return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
    // Runs with the lock held: a makeDefault that calls back into this class would deadlock.
    const QString v = makeDefault ? makeDefault() : QString();
    Json next = json;
    next[k] = v.toStdString();
    writeFile(cachedPath, next);
    json = std::move(next);
    return v;
}

QStringList InstalacaoSettings::valuesOf(const QStringList& keys)
{
    std::lock_guard lock(instalacaoMutex);
    Json& json = currentInstalacao();
    QStringList out;
    // Filled at the first missing key, so a call that finds them all writes nothing, and several
    // missing keys cost one write.
    std::optional<Json> next;
    for (const QString& key : keys) {
        const std::string k = key.toStdString();
        if (auto it = json.find(k); it != json.end()) {
            out << (it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump()));
            continue;
        }
        if (!next) next = json;
        (*next)[k] = std::string();
        out << QString();
    }
    if (next) {
        writeFile(cachedPath, *next);
        json = std::move(*next);
    }
    return out;
}

void InstalacaoSettings::setValue(const QString& key, const QString& value)
{
    std::lock_guard lock(instalacaoMutex);
    Json next = currentInstalacao();
    next[key.toStdString()] = value.toStdString();
    writeFile(cachedPath, next);
    cached = std::move(next);
}

QStringList InstalacaoSettings::values()
{
    std::lock_guard lock(instalacaoMutex);
    QStringList out;
    for (const auto& [key, value] : currentInstalacao().items()) {
        const QString v = value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
        if (!v.trimmed().isEmpty()) out << v;
    }
    return out;
}

void InstalacaoSettings::reload()
{
    std::lock_guard lock(instalacaoMutex);
    // Clearing the path is what forces the next read.
    cachedPath.clear();
    cached = Json();
}
