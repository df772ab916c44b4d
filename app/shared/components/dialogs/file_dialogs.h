#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// System file dialogs opened window-modal over `parent` and awaited: the caller's coroutine is
// suspended while the dialog is up, no event loop of its own runs. Empty when cancelled.
namespace FileDialogs {
QCoro::Task<QString> openFileName(QWidget* parent, QString title, QString filter);
// The dialog asks before replacing an existing file.
QCoro::Task<QString> saveFileName(QWidget* parent, QString title, QString proposedName);
QCoro::Task<QString> existingDirectory(QWidget* parent, QString title);
}  // namespace FileDialogs
