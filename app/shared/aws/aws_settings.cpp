/*
 * Works out the bucket's address and fills the storage settings from the installation's values.
 */
#include "shared/aws/aws_settings.h"

#include "shared/utils/instalacao_settings.h"

QString AwsStorageSettings::address() const
{
    // One trailing slash is dropped because uploadFile appends "/" and the key.
    if (!bucketAddress.isEmpty()) return bucketAddress.endsWith(QLatin1Char('/')) ? bucketAddress.chopped(1) : bucketAddress;
    return QStringLiteral("https://%1.s3.%2.amazonaws.com").arg(bucket, region);
}

AwsStorageSettings InstalacaoAwsStorageSettings::storage()
{
    AwsStorageSettings s;
    // The fallback returns the default that s already holds; the two credentials below are read
    // without one.
    s.bucket = InstalacaoSettings::value(QStringLiteral("awsBucket"), [&] { return s.bucket; });
    s.region = InstalacaoSettings::value(QStringLiteral("awsRegion"), [&] { return s.region; });
    s.accessKeyId = InstalacaoSettings::value(QStringLiteral("awsAccessKeyId"));
    s.secretAccessKey = InstalacaoSettings::value(QStringLiteral("awsSecretAccessKey"));
    return s;
}
