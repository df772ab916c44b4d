/*
 * Gives gtest PrintTo overloads in the global namespace, where the Qt types live, so
 * argument-dependent lookup finds them.
 */
#pragma once

#include <optional>
#include <ostream>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// Readable failure messages for the Qt types the tests compare.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }
inline void PrintTo(const QDateTime& t, std::ostream* os) { *os << t.toString(Qt::ISODateWithMs).toStdString(); }
// A variant with no string conversion, such as a map, prints as empty text.
inline void PrintTo(const QVariant& v, std::ostream* os) { *os << v.toString().toStdString(); }
