#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QFrame>
#include <QWidget>

#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "shared/stores/observable.h"

class PdvController;
class QLabel;
class QPushButton;
class VendaStore;

// One line of a sale's item list: the item, or its whole multi-flavour composition with the
// flavours under it; red and struck through when cancelled, muted when already stored.
class ResumoItemWidget : public QFrame {
public:
    struct Opcoes {
        bool riscado = false;
        bool salvo = false;
        bool exibirOperador = false;
    };
    ResumoItemWidget(VendaItemPtr item, Opcoes opcoes, QWidget* parent = nullptr);
    // Draws the line again from the item as it is now.
    void atualizar();
    const VendaItemPtr& item() const { return item_; }
    std::function<void(const QPoint& global)> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    VendaItemPtr item_;
    Opcoes o_;
};

// "Subtotal", "Desconto na venda", "Taxas" (not on counter sales) and "Total" of a sale.
class PdvValoresWidget : public QWidget {
public:
    explicit PdvValoresWidget(std::function<std::shared_ptr<VendaStore>()> venda, QWidget* parent = nullptr);

private:
    void atualizar();
    std::function<std::shared_ptr<VendaStore>()> venda_;
    QLabel* subtotal_;
    QLabel* desconto_;
    QWidget* taxasLinha_;
    QLabel* taxas_;
    QLabel* total_;
    std::unique_ptr<Reaction<QString>> reaction_;
};

// The closed-register notice with its "ABRIR CAIXA" button.
class CaixaFechadoWidget : public QFrame {
public:
    explicit CaixaFechadoWidget(std::function<void()> onPressed, QWidget* parent = nullptr);
    QPushButton* botao() const { return botao_; }

private:
    QPushButton* botao_;
};

// The bottom bar: save of an attendance, the payment button and the closed-register notice.
class PdvBottomWidget : public QWidget {
public:
    PdvBottomWidget(std::shared_ptr<PdvController> controller, bool flutuante, QWidget* parent = nullptr);
    QPushButton* botaoPagamento() const { return pagamento_; }

private:
    void atualizar();
    std::shared_ptr<PdvController> c_;
    QWidget* salvar_ = nullptr;
    QPushButton* pagamento_ = nullptr;
    QWidget* pagamentoHost_ = nullptr;
    CaixaFechadoWidget* caixaFechado_ = nullptr;
    std::unique_ptr<Reaction<QString>> reaction_;
};

// The last finished sale: its total, amount paid and change.
class UltimaVendaWidget : public QFrame {
public:
    UltimaVendaWidget(std::shared_ptr<PdvController> controller, bool flutuante, QWidget* parent = nullptr);

private:
    std::shared_ptr<PdvController> c_;
};
