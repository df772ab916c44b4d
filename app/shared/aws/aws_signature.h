#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// POST policy and AWS Signature Version 4 of a browser-based S3 upload.
namespace AwsSignature {

// 20250301T140509Z
QString amzDate(const QDateTime& utc);
// 2025-03-01T14:05:09.123Z
QString expirationText(const QDateTime& utc);
// <date>/<region>/s3/aws4_request
QString credentialScope(const QString& amzDate, const QString& region);
QString credential(const QString& accessKeyId, const QString& scope);

struct PolicyInput {
    QString bucket;
    QString key;
    qint64 contentLength = 0;
    QString credential;
    QString amzDate;
    QDateTime expiration;  // UTC
};
// The policy JSON (conditions in their fixed order) as UTF-8.
QByteArray policyJson(const PolicyInput& input);

// HMAC-SHA256 chain "AWS4"+secret -> date -> region -> service -> "aws4_request".
QByteArray signingKey(const QString& secretAccessKey, const QString& date8, const QString& region,
                      const QString& service = QStringLiteral("s3"));
// Lower-case hex HMAC-SHA256 of the base64 policy under the signing key.
QString signature(const QByteArray& signingKey, const QByteArray& policyBase64);

}  // namespace AwsSignature
