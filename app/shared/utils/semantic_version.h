#pragma once

#include <compare>

#include <QString>
#include <QStringList>

#include "shared/exceptions/app_exception.h"

class VersionFormatException : public AppException {
public:
    explicit VersionFormatException(const QString& text)
        : AppException(QStringLiteral("Versão inválida: \"%1\".").arg(text)) {}
};

// "major[.minor[.patch]][-pre.release][+build]", ordered by Semantic Versioning 2.0.0
// precedence; a missing minor or patch counts as 0 and the build part is ignored.
struct SemanticVersion {
    quint64 major = 0, minor = 0, patch = 0;
    QStringList preRelease;
    QString build;

    // Throws VersionFormatException for an empty or malformed text.
    static SemanticVersion parse(const QString& text);

    std::strong_ordering operator<=>(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};
