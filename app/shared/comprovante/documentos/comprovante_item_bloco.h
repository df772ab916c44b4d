#pragma once

#include <optional>
#include <vector>

#include <QList>

#include "modules/pdv/submodules/venda/dtos/venda_item_dto.h"

namespace cupomaro {
class IComprovante;
}

// The item list of a receipt: merged and sorted lines with values, or, for the kitchen and the
// attendance, the items as they came, under a header per attendant.
class ComprovanteItemBloco {
public:
    struct Opcoes {
        bool duasLinhas = false;
        bool fonteAumentada = false;
        std::optional<int> numeroAtendimento;
        bool exibirCabecalho = false;
        bool exibirValores = false;
        bool agruparPorAtendente = false;
        bool incluirCancelados = false;
        bool negrito = false;
        bool linhaEntreItens = false;
    };
    ComprovanteItemBloco(cupomaro::IComprovante& comprovante, const QList<VendaItemDto>& itens,
                         const QList<VendaItemComposicaoDto>& composicoes, Opcoes opcoes)
        : comprovante_(comprovante), itens_(itens), composicoes_(composicoes), o_(opcoes)
    {
    }
    void build();

private:
    // Writes the items of one run (the whole list, or one attendant's group) in order.
    void escreverItens(const std::vector<const VendaItemDto*>& itens);
    void linhaValores(const QString& descricao, const QString& unidade, int casas, double qtd, double valorUnitario,
                      double valorTotalBruto, double descontoReais);
    void complemento(const VendaItemComplementoItemDto& c, double qtd);
    void item(const VendaItemDto& i);
    void composicao(const VendaItemComposicaoDto& c);

    cupomaro::IComprovante& comprovante_;
    const QList<VendaItemDto>& itens_;
    const QList<VendaItemComposicaoDto>& composicoes_;
    Opcoes o_;
    // One line's values, reused from item to item.
    QString valores_;
};
