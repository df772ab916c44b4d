/*
 * Answers version questions from one fetched answer and installs a signed download. versionInfo
 * runs fetch once, then hands out info_ or throws the text kept in error_. The version checks
 * absorb that failure and fall back to "0.0.0" or the stored minimum, while the download methods
 * let it through. update downloads the installer into memory, checks its signature, and only then
 * writes the file and starts it.
 */
#include "modules/app_config/auto_update_plugin_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "shared/api/http_client.h"
#include "shared/api/quelvo_api.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/instalacao_settings.h"
#include "shared/utils/semantic_version.h"
#include "shared/utils/temp_directory.h"

namespace {

const QString kFalhaAssinatura = QStringLiteral(
    "A atualização baixada não tem uma assinatura válida do fornecedor e foi descartada. Tente novamente mais tarde.");

// Accepts only a JSON string: a missing key, a null or a number throws with the key's name. An
// empty string passes here; pathDownload and downloadFileName refuse a blank one later.
QString requiredText(const nlohmann::ordered_json& answer, const char* key)
{
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_string())
        throw AppException(QStringLiteral("Resposta inválida do serviço de atualização: \"%1\" ausente.").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

AutoUpdatePluginLinux::AutoUpdatePluginLinux(Dependencies deps) : deps_(std::move(deps)) {}

void AutoUpdatePluginLinux::fetch()
{
    // No standard exception leaves this method: one escaping through std::call_once would leave
    // the flag unset, and the next caller would fetch again.
    try {
        const nlohmann::ordered_json answer = deps_.fetchVersion();
        if (!answer.is_object()) throw AppException(QStringLiteral("Resposta inválida do serviço de atualização."));
        VersionInfo info;
        const auto w = answer.find("windows");
        // Unlike the three texts below, an absent version does not fail the fetch: it becomes the
        // text "null". A value that is not a string is kept as its JSON text, so the number 2
        // becomes "2".
        info[QStringLiteral("version")] = w == answer.end() || w->is_null()
                                              ? QStringLiteral("null")
                                              : QString::fromStdString(w->is_string() ? w->get<std::string>() : w->dump());
        info[QStringLiteral("minVersion")] = requiredText(answer, "minimum_version");
        info[QStringLiteral("download")] = requiredText(answer, "windows_path_download");
        info[QStringLiteral("name")] = requiredText(answer, "windows_app_name");
        // Assigned last, from a complete local map, so a missing key leaves info_ empty instead of
        // half filled. versionInfo relies on this to tell success from failure.
        info_ = std::move(info);
    } catch (const AppException& e) {
        error_ = e.message();
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
    }
}

const AutoUpdatePluginLinux::VersionInfo& AutoUpdatePluginLinux::versionInfo()
{
    // Concurrent callers wait for the same fetch; a failure stays until the next start.
    std::call_once(once_, [this] { fetch(); });
    // info_ and error_ are written only inside the call_once, so they can be read here without a
    // lock.
    if (!info_) throw AppException(error_);
    return *info_;
}

QString AutoUpdatePluginLinux::latestVersionAvailable()
{
    try {
        return versionInfo().value(QStringLiteral("version"));
    } catch (const AppException&) {
        // With this fallback needUpdate finds nothing newer, so a failed fetch offers no update
        // instead of raising an error.
        return QStringLiteral("0.0.0");
    }
}

bool AutoUpdatePluginLinux::needUpdate()
{
    // Strictly newer: 17.2.0 against an installed 17.1.1 gives true, an equal version gives false.
    return SemanticVersion::parse(latestVersionAvailable()) > SemanticVersion::parse(deps_.appVersion());
}

// Prefers the service's minimum and stores it in the settings record, so a later start whose fetch
// fails can still use it. A missing settings record throws even when the fetch succeeded.
std::optional<QString> AutoUpdatePluginLinux::minimumVersionNeeded()
{
    VersionInfo info;
    try {
        // On failure `info` stays empty, which sends the code below to the stored minimum.
        info = versionInfo();
    } catch (const AppException&) {
    }
    std::optional<AppConfigDto> config = deps_.appConfig();
    if (!config) throw AppException(QStringLiteral("Configurações do aplicativo não encontradas."));
    if (info.contains(QStringLiteral("minVersion"))) {
        config->versaoMinima = info.value(QStringLiteral("minVersion"));
        // The whole record goes back with only versaoMinima changed, so it has to be the one just
        // read.
        deps_.saveConfig(*config);
        return config->versaoMinima;
    }
    return config->versaoMinima;
}

// Tries the minimum from minimumVersionNeeded first, then the one in the settings record, then
// "0.0.0".
bool AutoUpdatePluginLinux::hasToUpdate()
{
    SemanticVersion minimum;
    try {
        minimum = SemanticVersion::parse(minimumVersionNeeded().value_or(QStringLiteral("0.0.0")));
    } catch (const std::exception&) {  // also a failed save of the settings record
        std::optional<AppConfigDto> config;
        try {
            // The record is read again because the exception discarded the first copy. If this
            // read fails too, `config` stays empty and the minimum becomes "0.0.0", so unreadable
            // settings do not force an update.
            config = deps_.appConfig();
        } catch (const std::exception&) {
        }
        minimum = SemanticVersion::parse(config && config->versaoMinima ? *config->versaoMinima : QStringLiteral("0.0.0"));
    }
    // The minimum itself is accepted: with 17.1.1 required, 17.1.1 gives false and 17.1.0 gives
    // true.
    return SemanticVersion::parse(deps_.appVersion()) < minimum;
}

// A failed fetch surfaces here with its own message. The blank test uses a trimmed copy, but the
// address is returned as received.
QString AutoUpdatePluginLinux::pathDownload()
{
    const QString address = versionInfo().value(QStringLiteral("download"));
    if (address.trimmed().isEmpty()) throw AppException(QStringLiteral("Não foi possível carregar o Link de download."));
    return address;
}

QString AutoUpdatePluginLinux::downloadFileName()
{
    const QString name = versionInfo().value(QStringLiteral("name"));
    if (name.trimmed().isEmpty())
        throw AppException(QStringLiteral("Não foi possível carregar o nome do arquivo de download."));
    return name;
}

void AutoUpdatePluginLinux::update(const std::function<void(const Progress&)>& onProgress)
{
    const QString address = pathDownload();
    // Serves both the installer and its signature, so the size limit applies to each. Failures of
    // the client become AppException with a text fit for the user.
    auto get = [](const QString& url, std::function<void(qint64, qint64)> progress) {
        HttpRequest request;
        request.url = url;
        request.onReceive = std::move(progress);
        request.maxBodyBytes = 1024LL * 1024 * 1024;  // an installer, far beyond the answers of the services
        try {
            HttpResponse r = HttpClient::send(request);
            // Any status but 200 is an error, other 2xx codes included, so a partial answer is not
            // taken for the file.
            if (r.status != 200) throw AppException(QStringLiteral("Response error: ") + r.statusText);
            return r.body;
        } catch (const HttpFailure& f) {
            // Only a bad response that carries an answer has a status text to show; the other
            // failures share the connection message.
            if (f.kind() == HttpFailure::Kind::badResponse && f.response())
                throw AppException(QStringLiteral("Response error: ") + f.response()->statusText);
            throw AppException(QStringLiteral("Erro de conexão durante o download da atualização, tente novamente."));
        }
    };
    const QByteArray content = get(address, [&onProgress](qint64 received, qint64 total) {
        if (!onProgress) return;
        // Without an announced length the fraction stays 0 until the end.
        Progress p;
        p.downloaded = received;
        p.size = total > 0 ? total : 0;
        // 25 of 100 bytes gives 0.25; a total of 0 or -1 gives 0 and a size of 0, which also
        // avoids the division by zero.
        p.progress = total > 0 ? double(received) / double(total) : 0.0;
        onProgress(p);
    });
    // Uses the real byte count, so a download without an announced length also ends at 1.0.
    if (onProgress) onProgress(Progress{1.0, content.size(), content.size()});

    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(deps_.downloadDir))
        throw AppException(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(deps_.downloadDir));
    // The name comes from the server: it must stay a plain name inside the folder.
    const QString target = checkedPathInside(deps_.downloadDir, downloadFileName());

    try {
        QByteArray signature;
        try {
            // Fetched without a progress callback, so the finished bar does not start again. The
            // inner catch replaces the connection or status text with the signature message.
            signature = get(address + QStringLiteral(".sig"), {});
        } catch (const AppException&) {
            throw AppException(kFalhaAssinatura);
        }
        // The fallback is an empty path, which verificarAssinatura refuses: without a configured
        // certificate nothing is written or started.
        verificarAssinatura(content, signature,
                            InstalacaoSettings::value(QString::fromLatin1(kCertificadoPublicadorSetting), [] { return QString(); }));
    } catch (const AppException&) {
        QFile::remove(target);  // no older download may be taken for this one
        throw;
    }
    // Writes the same bytes in memory that were verified, not a second download.
    writeNewFile(target, content);
    // Owner-only, and executable: it is the installer.
    if (!QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
        !deps_.start(target)) {
        // Reached when either step fails; the || keeps the installer from being started when its
        // permissions could not be set.
        QFile::remove(target);
        throw AppException(QStringLiteral("Não foi possível iniciar a atualização."));
    }
}

void AutoUpdatePluginLinux::verificarAssinatura(const QByteArray& content, const QByteArray& signature,
                                                const QString& certificatePath)
{
    // Each refusal in this method throws the same message, so the user is not told which check
    // failed.
    if (certificatePath.trimmed().isEmpty() || signature.isEmpty()) throw AppException(kFalhaAssinatura);
    QFile file(certificatePath);
    if (!file.open(QIODevice::ReadOnly)) throw AppException(kFalhaAssinatura);
    const QByteArray pem = file.readAll();

    // The BIO reads from pem's buffer without copying it, so pem has to outlive the parsing.
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!cert) throw AppException(kFalhaAssinatura);
    // X509_cmp_current_time gives a negative value for a time not after now, a positive one for a
    // later time and 0 on error. Comparing strictly on both sides therefore also refuses a date
    // that cannot be read.
    bool ok = X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 && X509_cmp_current_time(X509_get0_notAfter(cert)) > 0;
    // X509_get_pubkey returns a reference of its own, so the certificate can be freed while the
    // key stays in use.
    EVP_PKEY* key = X509_get_pubkey(cert);
    X509_free(cert);
    ok = ok && key && EVP_PKEY_base_id(key) == EVP_PKEY_RSA;
    if (ok) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // Only 1 means a match: 0 is a mismatch and negative values are errors, so a plain truth
        // test would accept an error.
        ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
             EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                              reinterpret_cast<const unsigned char*>(content.constData()), size_t(content.size())) == 1;
        EVP_MD_CTX_free(ctx);
    }
    // Freed before the throw so that a refusal does not leak the key; a null key is accepted.
    EVP_PKEY_free(key);
    if (!ok) throw AppException(kFalhaAssinatura);
}

void AutoUpdatePluginLinux::registrar(Dependencies deps)
{
    // The factory keeps its own copy of the dependencies and copies it into each plugin it makes.
    // Each plugin has its own once_ flag and so its own fetch.
    AutoUpdatePlugin::setPlatformFactory([deps = std::move(deps)] { return std::make_unique<AutoUpdatePluginLinux>(deps); });
}

AutoUpdatePluginLinux::Dependencies AutoUpdatePluginLinux::defaults()
{
    Dependencies d;
    d.fetchVersion = [] { return QuelvoApi().get(); };
    d.downloadDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                        .filePath(QStringLiteral("Tarmelo/atualizacao"));
    // No shell: the file itself, no arguments.
    d.start = [](const QString& program) { return QProcess::startDetached(program, {}); };
    return d;
}
