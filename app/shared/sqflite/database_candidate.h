#pragma once

#include <QString>

// Checks a database file before it may replace the live one: it opens without trusting its
// schema, passes the integrity check, is not from a newer release and holds a company.
namespace DatabaseCandidate {
// Throws AppException with the reason when the file is not fit.
void validar(const QString& path);
}
