#pragma once

#include <functional>

#include <QString>

// Where failed requests are written: the error log, unless `setSink` points elsewhere.
// Callers hand in text already stripped of credentials.
namespace ApiLog {
void write(const QString& text);
// Replaces the destination; an empty function restores the error log. Returns the previous one.
std::function<void(const QString&)> setSink(std::function<void(const QString&)> sink);
}  // namespace ApiLog
