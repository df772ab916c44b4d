#pragma once

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// Installing a published update, from the dashboard and from the settings hub alike: "Atualizar
// para a versão <v>?", then the installer's download behind "Baixando atualizador". It shows its
// own errors and never fails.
namespace AtualizacaoAplicativo {
struct Ganchos {
    std::function<QCoro::Task<QString>()> versaoDisponivel;
    // Downloads and starts the installer (bytes received and total, from any thread).
    std::function<QCoro::Task<void>(std::function<void(qint64, qint64)> progresso)> baixarAtualizacao;
    // Opens a page over the dialog ("VER HISTÓRICO DE VERSÕES").
    std::function<QCoro::Task<void>(const QString& path)> abrir;
};
QCoro::Task<void> atualizar(QWidget* context, Ganchos ganchos);
// Whether the update service publishes a newer version (asked off the UI thread).
QCoro::Task<bool> perguntarPublicada();
// The download alone, behind the progress dialog.
QCoro::Task<void> baixar(QWidget* context, Ganchos ganchos);
}  // namespace AtualizacaoAplicativo
