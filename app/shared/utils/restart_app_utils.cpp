#include "shared/utils/restart_app_utils.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include "shared/exceptions/app_exception.h"

namespace RestartAppUtils {
namespace {
std::function<void(QMainWindow&)>& rebuildInstalado()
{
    static std::function<void(QMainWindow&)> rebuild;
    return rebuild;
}
}  // namespace

void setRebuild(std::function<void(QMainWindow&)> rebuild) { rebuildInstalado() = std::move(rebuild); }

void restart()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(w)) {
            // The caller is a screen that the rebuild deletes, often with a dialog of its own on
            // the stack: the rebuild waits for the next turn of the event loop, after it returned.
            QTimer::singleShot(0, window, [window] { restart(*window); });
            return;
        }
    throw AppException(QStringLiteral("Janela principal não encontrada."));
}

void restart(QMainWindow& window)
{
    // An empty view first, so the old screens and controllers are gone before the new root.
    delete window.takeCentralWidget();
    window.setCentralWidget(new QWidget(&window));
    delete window.takeCentralWidget();
    if (!rebuildInstalado()) throw AppException(QStringLiteral("Não foi possível reiniciar o aplicativo."));
    rebuildInstalado()(window);
}

}  // namespace RestartAppUtils
