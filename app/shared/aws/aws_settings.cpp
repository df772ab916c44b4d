#include "shared/aws/aws_settings.h"

QString AwsStorageSettings::address() const
{
    if (!bucketAddress.isEmpty()) return bucketAddress.endsWith(QLatin1Char('/')) ? bucketAddress.chopped(1) : bucketAddress;
    return QStringLiteral("https://%1.s3.%2.amazonaws.com").arg(bucket, region);
}
