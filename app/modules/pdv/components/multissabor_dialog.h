#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/stores/observable.h"

class PdvController;
class ProdComposicaoService;
class QLabel;
class QToolButton;
struct ProdMultissaborDto;
struct ProdutoDto;

// The flavours picked for one multi-flavour item, their price while picking and the building of
// the item on confirmation. One per opening of the dialog.
class InformarProdutosMultissaborController {
public:
    InformarProdutosMultissaborController(std::shared_ptr<ProdComposicaoService> composicao, std::shared_ptr<PdvController> pdv);

    std::shared_ptr<const ProdutoDto> prodMultissabor;
    ObservableList<VendaItemPtr> itensMultissabor;
    Observable<double> valorTotalMultissabor{0};
    std::vector<ComplementoItemPtr> complementos;

    int limiteSabores() const;
    double qtdTotalAdicionada() const;
    bool podeInserirSabores() const;
    // How often the flavour's product was picked.
    double quantidadeDoSabor(const QString& idProduto) const;

    void adicionarSabor(VendaItemPtr sabor);
    void removerSabor(const VendaItemStore& sabor);
    double calcularValorTotalMultissabor();
    void validate() const;
    // True once the item went into the open sale; false when the add-on dialog was not confirmed.
    QCoro::Task<bool> save();
    QString toString() const;

private:
    const ProdMultissaborDto& multissabor() const;
    std::shared_ptr<ProdComposicaoService> composicao_;
    std::shared_ptr<PdvController> pdv_;
};

// "Selecione os sabores": one row per flavour with its count, the live total, and CONFIRMAR.
// Below 450 x 400 it takes the whole window.
class InformarProdutosMultissabor : public DefaultDialog {
public:
    InformarProdutosMultissabor(QWidget* context, std::shared_ptr<PdvController> pdv, std::shared_ptr<const ProdutoDto> produto,
                                std::vector<VendaItemPtr> candidatos);
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<PdvController> pdv, std::shared_ptr<const ProdutoDto> produto,
                                  std::vector<VendaItemPtr> candidatos);
    static bool telaCheia(const QWidget* context);

    InformarProdutosMultissaborController& controller() const { return *controller_; }
    // The row of a flavour by its description; -1 when none.
    int linhaDoSabor(const QString& descricao) const;
    QToolButton* botaoMais(int linha) const { return linhas_[static_cast<size_t>(linha)].mais; }
    QToolButton* botaoMenos(int linha) const { return linhas_[static_cast<size_t>(linha)].menos; }
    QLabel* quantidade(int linha) const { return linhas_[static_cast<size_t>(linha)].qtd; }
    QLabel* valorTotal() const { return total_; }
    QLabel* limite() const { return limite_; }
    bool emTelaCheia() const { return telaCheia_; }
    void mais(int linha);
    void menos(int linha);
    QCoro::Task<void> confirmar();
    // Shows the counts, the buttons' state and the total of the current choice.
    void atualizar();

private:
    struct Linha {
        VendaItemPtr candidato;
        QToolButton* menos = nullptr;
        QLabel* qtd = nullptr;
        QToolButton* mais = nullptr;
    };
    std::shared_ptr<InformarProdutosMultissaborController> controller_;
    std::vector<Linha> linhas_;
    QLabel* total_ = nullptr;
    QLabel* limite_ = nullptr;
    bool telaCheia_ = false;
    bool salvando_ = false;
};
