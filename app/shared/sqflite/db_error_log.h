#pragma once

#include <functional>

#include <QString>

// Where the persistence layer writes the failures it translates.
namespace DbErrorLog {
using Sink = std::function<void(const QString& text, const QString& stackTrace)>;
void write(const QString& text, const QString& stackTrace);
// Replaces the destination (null restores the error log file); used to observe entries.
void setSink(Sink sink);
}  // namespace DbErrorLog
