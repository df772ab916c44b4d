/*
 * Uploads one local file to S3 as a multipart form authorized by a signed policy, and builds the
 * link to the stored object. uploadFile checks the credentials and the file, derives policy and
 * signature from one timestamp, fills the form, then sets up curl and sends. Problems on the way
 * are thrown as exceptions, with check converting curl's error codes, and the catch at the end
 * turns them into a console line and nullopt.
 */
#include "shared/aws/aws_s3.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include "shared/aws/aws_settings.h"
#include "shared/aws/aws_signature.h"

namespace AwsS3 {
namespace {

// One deleter serves both handle types, so they are released even when check throws halfway.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

void check(CURLcode code, const char* what)
{
    if (code != CURLE_OK) throw std::runtime_error(std::string(what) + ": " + curl_easy_strerror(code));
}

// Returning the full byte count tells curl the data was consumed; a smaller count would abort the
// transfer. Without a callback curl would print the answer to standard output.
size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

}  // namespace

QString objectKey(const QString& folder, const QString& fileName)
{
    return folder.isEmpty() ? fileName : folder + QLatin1Char('/') + fileName;
}

std::optional<QString> uploadFile(const AwsStorageSettings& settings, const QString& folder, const QString& file,
                                  const QString& fileName, const QDateTime& nowUtc)
{
    try {
        if (!settings.hasCredentials()) throw std::runtime_error("storage credentials are not configured");
        const QFileInfo info(file);
        if (!info.isFile()) throw std::runtime_error("file not found: " + file.toStdString());

        // The same key goes into the policy, the form and the link, so it is built once.
        const QString key = objectKey(folder, fileName);
        const QString date = AwsSignature::amzDate(nowUtc);
        const QString credential =
            AwsSignature::credential(settings.accessKeyId, AwsSignature::credentialScope(date, settings.region));
        // The signature covers the base64 text, not the JSON, so these exact bytes must also go
        // into the Policy field. The policy lapses 15 minutes after nowUtc: one made at 12:00:00
        // ends at 12:15:00.
        const QByteArray policy = AwsSignature::policyJson(
                                      {settings.bucket, key, info.size(), credential, date, nowUtc.addSecs(15 * 60)})
                                      .toBase64();
        const QString signature = AwsSignature::signature(
            AwsSignature::signingKey(settings.secretAccessKey, date, settings.region), policy);

        static std::once_flag curlInit;
        // The global setup must come before the first handle; call_once makes simultaneous first
        // uploads wait for it.
        std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (!curl) throw std::runtime_error("curl_easy_init failed");
        // Declared after curl, so the form is freed before the handle it was created from.
        std::unique_ptr<curl_mime, CurlDeleter> mime(curl_mime_init(curl.get()));

        // These values must satisfy the conditions in policyJson. Changing the acl, for instance,
        // needs the same change there, or S3 refuses the form.
        const std::pair<const char*, QString> fields[] = {
            {"key", key},
            {"acl", QStringLiteral("bucket-owner-full-control")},
            {"X-Amz-Credential", credential},
            {"X-Amz-Algorithm", QStringLiteral("AWS4-HMAC-SHA256")},
            {"X-Amz-Date", date},
            {"Policy", QString::fromLatin1(policy)},
            {"X-Amz-Signature", signature},
            {"Content-Type", QStringLiteral("binary/octet-stream")},
        };
        for (const auto& [name, value] : fields) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            const QByteArray bytes = value.toUtf8();
            check(curl_mime_name(part, name), "mime name");
            // curl copies the data, so bytes may go out of scope after each turn.
            check(curl_mime_data(part, bytes.constData(), size_t(bytes.size())), "mime data");
        }
        // The file has to be the last part, because S3 ignores form fields that follow it.
        curl_mimepart* filePart = curl_mime_addpart(mime.get());
        check(curl_mime_name(filePart, "file"), "mime name");
        // The path is in the encoding of the local file system, while the name sent to the server
        // below is UTF-8.
        check(curl_mime_filedata(filePart, QFile::encodeName(info.absoluteFilePath()).constData()), "mime file");
        check(curl_mime_filename(filePart, info.fileName().toUtf8().constData()), "mime filename");
        check(curl_mime_type(filePart, "application/octet-stream"), "mime type");

        const QByteArray url = settings.address().toUtf8();
        CURL* c = curl.get();
        check(curl_easy_setopt(c, CURLOPT_URL, url.constData()), "url");
        check(curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get()), "mimepost");
        check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L), "verifypeer");
        check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L), "verifyhost");
        // An address with another scheme, such as file, makes the transfer fail.
        check(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http"), "protocols");
        check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L), "connect timeout");
        // Limits the whole transfer to 10 minutes, including the up to 30 s for connecting.
        check(curl_easy_setopt(c, CURLOPT_TIMEOUT, 600L), "timeout");
        // Keeps curl from using signals for its timeouts, which is unsuitable in a program with
        // several threads.
        check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "nosignal");
        check(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discard), "write");
        curl_blob ca{};
        if (!settings.extraCaPem.isEmpty()) {
            ca.data = const_cast<char*>(settings.extraCaPem.constData());
            ca.len = size_t(settings.extraCaPem.size());
            // curl takes its own copy of the certificate text, so it does not depend on the
            // settings' buffer.
            ca.flags = CURL_BLOB_COPY;
            check(curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &ca), "ca");
        }
        check(curl_easy_perform(c), "upload");
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        // curl_easy_perform also succeeds on HTTP error answers, so the status decides. S3 answers
        // 204 to a form upload that asks for no other success status.
        if (status != 204) return std::nullopt;
        // Encoded so a name with '#', '?' or blanks still makes a working link.
        return settings.address() + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(key, "/"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Failed to upload to AWS, with exception: %s\n", e.what());
        return std::nullopt;
    }
}

}  // namespace AwsS3
