#pragma once

#include "shared/components/dialogs/default_dialog.h"

class QLabel;
class QProgressBar;

// "Baixando atualizador": the download progress of an application update. The user cannot
// close it; its opener does, when the download ended or failed.
class AppUpdatingDialog : public DefaultDialog {
    Q_OBJECT
public:
    explicit AppUpdatingDialog(QWidget* context);

    // From any thread; the dialog redraws on its own.
    void progresso(qint64 baixado, qint64 tamanho);
    QString percentual() const;
    static QString textoPercentual(qint64 baixado, qint64 tamanho);

private:
    void mostrar(qint64 baixado, qint64 tamanho);
    QProgressBar* barra_ = nullptr;
    QLabel* percentual_ = nullptr;
};
