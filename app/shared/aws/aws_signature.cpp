/*
 * Produces the texts and keyed hashes of AWS Signature Version 4 for an S3 form upload, without
 * state or network access. The date and region must be the same in the credential, the policy and
 * the signing key, because S3 recomputes the signature and refuses a form that differs.
 */
#include "shared/aws/aws_signature.h"

#include <QMessageAuthenticationCode>
#include <nlohmann/json.hpp>

namespace AwsSignature {

QString amzDate(const QDateTime& utc) { return utc.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); }

QString expirationText(const QDateTime& utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

// Only the day part of the date is used: "20300102T030405Z" with "sa-east-1" gives
// "20300102/sa-east-1/s3/aws4_request".
QString credentialScope(const QString& date, const QString& region)
{
    return QStringLiteral("%1/%2/s3/aws4_request").arg(date.left(8), region);
}

QString credential(const QString& accessKeyId, const QString& scope) { return accessKeyId + QLatin1Char('/') + scope; }

QByteArray policyJson(const PolicyInput& in)
{
    using nlohmann::ordered_json;
    auto s = [](const QString& v) { return v.toStdString(); };
    ordered_json conditions = ordered_json::array();
    // The double braces make an object with one member, an exact match; the arrays below are
    // conditions with an operator.
    conditions.push_back({{"bucket", s(in.bucket)}});
    conditions.push_back(ordered_json::array({"starts-with", "$key", s(in.key)}));
    conditions.push_back(ordered_json::array({"starts-with", "$Content-Type", ""}));
    conditions.push_back({{"acl", "bucket-owner-full-control"}});
    // The upper limit is the size measured before the upload, so a file that has grown since is
    // refused. The lower limit excludes empty files.
    conditions.push_back(ordered_json::array({"content-length-range", 1, in.contentLength}));
    conditions.push_back({{"x-amz-credential", s(in.credential)}});
    conditions.push_back({{"x-amz-algorithm", "AWS4-HMAC-SHA256"}});
    conditions.push_back({{"x-amz-date", s(in.amzDate)}});
    ordered_json policy = ordered_json::object();
    policy["expiration"] = s(expirationText(in.expiration));
    policy["conditions"] = conditions;
    return QByteArray::fromStdString(policy.dump());
}

QByteArray signingKey(const QString& secret, const QString& date8, const QString& region, const QString& service)
{
    auto hmac = [](const QByteArray& key, const QString& data) {
        return QMessageAuthenticationCode::hash(data.toUtf8(), key, QCryptographicHash::Sha256);
    };
    QByteArray k = (QStringLiteral("AWS4") + secret).toUtf8();
    // Each hash is the key of the next, so the order of the parts is fixed and must follow the
    // scope. The full date may be passed, since it is cut to 8 characters here.
    for (const QString& part : {date8.left(8), region, service, QStringLiteral("aws4_request")}) k = hmac(k, part);
    return k;
}

QString signature(const QByteArray& key, const QByteArray& policyBase64)
{
    // The key is used as raw bytes; only the result becomes hex, 64 lower-case characters for the
    // 32 bytes of SHA-256.
    return QString::fromLatin1(QMessageAuthenticationCode::hash(policyBase64, key, QCryptographicHash::Sha256).toHex());
}

}  // namespace AwsSignature
