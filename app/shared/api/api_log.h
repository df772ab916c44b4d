#pragma once

#include <functional>

#include <QString>

// Where failed requests are written. Goes to stderr until the file logger takes over through
// `setSink`. Callers hand in text already stripped of credentials.
namespace ApiLog {
void write(const QString& text);
// Replaces the destination; an empty function restores stderr. Returns the previous one.
std::function<void(const QString&)> setSink(std::function<void(const QString&)> sink);
}  // namespace ApiLog
