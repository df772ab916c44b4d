#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/stores/observable.h"

class MesasAbertasPAFNFCeController;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TransferenciaEntreMesasPAFNFCeController;

// The frame of the two lists of the fiscal menu: loading, the failure with "Tentar novamente",
// the rows or the empty text; "IMPRIMIR" (while the list can be printed) and "VOLTAR".
class ListaPAFNFCeDialog : public DefaultDialog {
    Q_OBJECT
public:
    struct Lista {
        QString titulo;
        QString vazio;
        std::function<QCoro::Task<void>()> load;
        std::function<QCoro::Task<void>()> imprimir;
        std::function<bool()> loading;
        std::function<std::optional<QString>()> error;
        std::function<bool()> podeImprimir;
        std::function<size_t()> quantidade;
        // Fills the list's column with the current rows.
        std::function<void(QVBoxLayout*)> preencher;
    };
    ListaPAFNFCeDialog(QWidget* context, Lista lista);
    ~ListaPAFNFCeDialog() override;

    QCoro::Task<void> load();
    // Behind "Imprimindo..."; a failure opens the printer error dialog, whose retry prints again.
    QCoro::Task<void> imprimir();
    QPushButton* botaoImprimir() const;
    QPushButton* tentarNovamente() const { return tentar_; }
    QLabel* textoErro() const { return erro_; }
    QLabel* textoVazio() const { return vazio_; }
    QWidget* lista() const { return linhas_; }
    // 0 loading, 1 error, 2 rows, 3 empty.
    int estado() const;

private:
    void atualizar();
    Lista lista_;
    QStackedWidget* corpo_;
    QLabel* erro_;
    QPushButton* tentar_;
    QWidget* linhas_;
    QVBoxLayout* colunaLinhas_;
    QLabel* vazio_;
    bool imprimindo_ = false;
    std::unique_ptr<Reaction<QString>> reacao_;
};

class MesasAbertasPAFNFCeDialog {
public:
    static ListaPAFNFCeDialog* criar(QWidget* context, std::shared_ptr<MesasAbertasPAFNFCeController> controller);
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<MesasAbertasPAFNFCeController> controller);
};

class TransferenciaEntreMesasPAFNFCeDialog {
public:
    static ListaPAFNFCeDialog* criar(QWidget* context, std::shared_ptr<TransferenciaEntreMesasPAFNFCeController> controller);
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<TransferenciaEntreMesasPAFNFCeController> controller);
};
