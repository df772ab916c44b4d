#pragma once

#include <memory>

#include <QWidget>

#include "shared/stores/observable.h"

class NotaFiscalPendenteBySerieController;
class QListWidget;
class QStackedWidget;

// "Séries": one row per model and series with pending offline notes; a row opens the
// pending-notes screen on its series.
class NotaFiscalPendenteBySeriePage : public QWidget {
    Q_OBJECT
public:
    explicit NotaFiscalPendenteBySeriePage(std::shared_ptr<NotaFiscalPendenteBySerieController> controller, QWidget* parent = nullptr);
    ~NotaFiscalPendenteBySeriePage() override;
    QListWidget* lista() const { return lista_; }
    bool vazia() const;
    void abrir(int linha);

private:
    void atualizar();

    std::shared_ptr<NotaFiscalPendenteBySerieController> controller_;
    QStackedWidget* corpo_;
    QListWidget* lista_;
    QWidget* vazio_;
    QWidget* carregando_;
    std::unique_ptr<Reaction<QString>> reacao_;
};
