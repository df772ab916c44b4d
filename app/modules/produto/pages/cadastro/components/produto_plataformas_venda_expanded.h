#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "modules/produto/dtos/prod_preco_plataforma_dto.h"
#include "shared/stores/observable.h"

class ExpansionTileDefault;
class FormGroup;
class NumeroFormField;
class ProdutoCadastroController;
class QCheckBox;
class QLabel;

// "Plataformas de venda": per platform in use, whether the product is offered there and whether
// it has a price of its own there. Shown only while a platform is in use.
class ProdutoPlataformasVendaExpanded : public QWidget {
    Q_OBJECT
public:
    ProdutoPlataformasVendaExpanded(std::shared_ptr<ProdutoCadastroController> controller, FormGroup* form,
                                    QWidget* parent = nullptr);
    ~ProdutoPlataformasVendaExpanded() override;

    ExpansionTileDefault* secao() const { return secao_; }
    // One platform's block (IntegracoesWidget).
    struct Bloco {
        EnumPlataformaVenda plataforma;
        QWidget* widget = nullptr;
        QCheckBox* vendido = nullptr;
        QWidget* linhaPreco = nullptr;
        QCheckBox* usarPreco = nullptr;
        NumeroFormField* preco = nullptr;
    };
    const Bloco* bloco(EnumPlataformaVenda plataforma) const;
    // Everything again from the controller (after a load or a clone): texts too.
    void atualizar();

private:
    void atualizarEstados();
    std::shared_ptr<ProdutoCadastroController> c_;
    ExpansionTileDefault* secao_ = nullptr;
    QLabel* notaIFood_ = nullptr;
    std::vector<Bloco> blocos_;
    std::unique_ptr<Reaction<QString>> reacao_;
};
