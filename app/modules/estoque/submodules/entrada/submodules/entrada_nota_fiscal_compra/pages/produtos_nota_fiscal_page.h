#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/module/router.h"
#include "shared/stores/observable.h"

class EntradaItemStore;
class ListagemProdutosNotaFiscalWidget;
class ProdutoNotaFiscalController;
class ProdutoNotaFiscalWidget;
class ProdutosNotaFiscalController;
class QListWidget;
class QToolButton;
class QVBoxLayout;
class SharePlugin;
class ButtonWidget;

// What the layouts need of the page: a fresh matching controller per panel, the cost review and
// the discard question.
struct ProdutosNotaFiscalAcoes {
    std::function<std::shared_ptr<ProdutoNotaFiscalController>()> novoPainel;
    std::function<void()> gerenciaCustos;
};

// The items of the entry: "Produtos", one row per item (red while without product) and
// "Gerência de custos". Narrow: a tap opens the panel as a dialog; wide: it selects the item.
class ListagemProdutosNotaFiscalWidget : public QWidget {
    Q_OBJECT
public:
    ListagemProdutosNotaFiscalWidget(std::shared_ptr<ProdutosNotaFiscalController> controller, bool estreita,
                                     ProdutosNotaFiscalAcoes acoes, QWidget* parent = nullptr);
    ~ListagemProdutosNotaFiscalWidget() override;

    QListWidget* lista() const { return lista_; }
    ButtonWidget* gerenciaCustosButton() const { return gerencia_; }
    // Row texts as shown: title, barcode line, quantities line.
    QStringList textosLinha(int row) const;
    bool linhaVermelha(int row) const;
    QCoro::Task<void> tocar(int row);

private:
    void atualizar();

    std::shared_ptr<ProdutosNotaFiscalController> controller_;
    bool estreita_;
    ProdutosNotaFiscalAcoes acoes_;
    QListWidget* lista_;
    ButtonWidget* gerencia_;
    bool abrindo_ = false;
    std::unique_ptr<Reaction<QString>> reacao_;
};

class ProdutosNotaFiscalLargePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLarguraLista = 380;
    ProdutosNotaFiscalLargePage(std::shared_ptr<ProdutosNotaFiscalController> controller, ProdutosNotaFiscalAcoes acoes,
                                QWidget* parent = nullptr);
    ~ProdutosNotaFiscalLargePage() override;
    ListagemProdutosNotaFiscalWidget* listagem() const { return listagem_; }
    ProdutoNotaFiscalWidget* painel() const { return painel_; }

private:
    void mostrarPainel();

    std::shared_ptr<ProdutosNotaFiscalController> controller_;
    ProdutosNotaFiscalAcoes acoes_;
    ListagemProdutosNotaFiscalWidget* listagem_;
    QVBoxLayout* direita_;
    QWidget* atual_ = nullptr;
    ProdutoNotaFiscalWidget* painel_ = nullptr;
    std::shared_ptr<EntradaItemStore> mostrado_;
    std::unique_ptr<Reaction<std::shared_ptr<EntradaItemStore>>> reacao_;
};

class ProdutosNotaFiscalSmallPage : public QWidget {
    Q_OBJECT
public:
    ProdutosNotaFiscalSmallPage(std::shared_ptr<ProdutosNotaFiscalController> controller, ProdutosNotaFiscalAcoes acoes,
                                QWidget* parent = nullptr);
    ListagemProdutosNotaFiscalWidget* listagem() const { return listagem_; }

private:
    ListagemProdutosNotaFiscalWidget* listagem_;
};

// "Nota fiscal": the items of one purchase invoice as its stock entry, matched item by item, with
// the XML share and the invoice's deletion. Back closes it with false.
class ProdutosNotaFiscalPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    static constexpr int kLarguraLarga = 700;

    ProdutosNotaFiscalPage(std::shared_ptr<ProdutosNotaFiscalController> controller, QString idNotaFiscal,
                           std::function<std::shared_ptr<ProdutoNotaFiscalController>()> novoPainel, SharePlugin* share = nullptr,
                           QWidget* parent = nullptr);
    ~ProdutosNotaFiscalPage() override;

    ProdutosNotaFiscalController* controller() const { return controller_.get(); }
    QToolButton* compartilharButton() const { return compartilhar_; }
    QToolButton* excluirButton() const { return excluir_; }
    QWidget* layoutAtual() const { return atual_; }
    bool larga() const { return larga_; }

    QCoro::Task<void> compartilharXML();
    QCoro::Task<void> excluirNotaFiscal();
    QCoro::Task<void> gerenciaCustos();
    bool podeSair() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void escolherLayout(bool forcar = false);
    QCoro::Task<void> carregar();
    QCoro::Task<void> sair();
    void fechar(const QVariant& resultado);

    std::shared_ptr<ProdutosNotaFiscalController> controller_;
    QString idNotaFiscal_;
    ProdutosNotaFiscalAcoes acoes_;
    SharePlugin* share_;
    QToolButton* compartilhar_;
    QToolButton* excluir_;
    QVBoxLayout* area_;
    QWidget* atual_ = nullptr;
    bool larga_ = false;
    bool ocupado_ = false;
    bool saindo_ = false;
    bool podeFechar_ = false;
    std::unique_ptr<Reaction<QString>> reacao_;
    std::unique_ptr<Reaction<bool>> editando_;
};
