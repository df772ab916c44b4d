/*
 * Rebuilds the rows of the closing list as observable stores from plain records, and turns them
 * back into records. A row pairs an optional tab with an optional sale, and its label, total and
 * colour are computed from those two on each call, so nothing derived is stored. The factories and
 * the toDto methods mirror each other, with a null pointer standing for the absent half.
 */
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/stores/finalizacao_atendimento_store.h"

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/stores/comanda_config_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "utilvano/extensions/double_extension.h"

FinalizacaoVendaAtendimentoStore::FinalizacaoVendaAtendimentoStore(std::shared_ptr<VendaAtendimentoStore> atendimento_, QString idVenda_,
                                                                   std::optional<QString> observacao_, bool possuiItens_,
                                                                   double valorTotalLiquido_)
    : atendimento(std::move(atendimento_)), idVenda(std::move(idVenda_)), observacao(std::move(observacao_)), possuiItens(possuiItens_),
      valorTotalLiquido(valorTotalLiquido_)
{
}

FinalizacaoVendaAtendimentoDto FinalizacaoVendaAtendimentoStore::toDto() const
{
    FinalizacaoVendaAtendimentoDto d;
    // With no atendimento store, the record keeps its default-constructed atendimento instead of
    // dereferencing null.
    if (const auto& a = atendimento.peek()) d.atendimento = a->toDto();
    d.idVenda = idVenda.peek();
    d.observacao = observacao.peek();
    d.possuiItens = possuiItens.peek();
    d.valorTotalLiquido = valorTotalLiquido.peek();
    return d;
}

FinalizacaoAtendimentoStore::FinalizacaoAtendimentoStore(std::shared_ptr<FinalizacaoVendaAtendimentoStore> venda_,
                                                         std::shared_ptr<ComandaConfigStore> comanda_)
    : venda(std::move(venda_)), comanda(std::move(comanda_))
{
}

QString FinalizacaoAtendimentoStore::identificador() const
{
    // The tab is tested first, so a tab with an open sale is labelled by its own number and the
    // sale's identifier is used only without a tab.
    if (const auto& c = comanda()) return QString::number(c->numero());
    if (const auto& v = venda())
        if (const auto& a = v->atendimento()) return a->identificador();
    return {};
}

QString FinalizacaoAtendimentoStore::identificadorDisplay() const
{
    // A tab without a sale has no items either, so free tab 7 reads "Comanda 7 (vazia)".
    QString s = avulso() ? identificador() : QStringLiteral("Comanda ") + identificador();
    if (!possuiItens()) s += QStringLiteral(" (vazia)");
    return s;
}

bool FinalizacaoAtendimentoStore::possuiItens() const
{
    const auto& v = venda();
    return v && v->possuiItens();
}

double FinalizacaoAtendimentoStore::valorTotalLiquido() const
{
    const auto& v = venda();
    // A row without a sale counts as 0, so a free tab can be totalled or shown like the others.
    return v ? v->valorTotalLiquido() : 0;
}

QString FinalizacaoAtendimentoStore::valorTotalLiquidoDisplay() const { return DoubleExtension::money(valorTotalLiquido()); }

// Orange marks a walk-in, blue a tab.
QColor FinalizacaoAtendimentoStore::color() const { return avulso() ? QColor(0xFF, 0x7A, 0x00) : QColor(0x00, 0x85, 0xFF); }

FinalizacaoAtendimentoDto FinalizacaoAtendimentoStore::toDto() const
{
    FinalizacaoAtendimentoDto d;
    if (const auto& v = venda.peek()) d.venda = v->toDto();
    if (const auto& c = comanda.peek()) d.comanda = c->toDto();
    return d;
}

std::shared_ptr<FinalizacaoVendaAtendimentoStore> FinalizacaoVendaAtendimentoStoreFactory::fromDto(const FinalizacaoVendaAtendimentoDto& dto)
{
    return std::make_shared<FinalizacaoVendaAtendimentoStore>(VendaAtendimentoStoreFactory::fromDto(dto.atendimento), dto.idVenda,
                                                              dto.observacao, dto.possuiItens, dto.valorTotalLiquido);
}

std::shared_ptr<FinalizacaoAtendimentoStore> FinalizacaoAtendimentoStoreFactory::fromDto(const FinalizacaoAtendimentoDto& dto)
{
    // Each half is converted only when the record has it; avulso() relies on the null tab to
    // recognise a walk-in.
    return std::make_shared<FinalizacaoAtendimentoStore>(dto.venda ? FinalizacaoVendaAtendimentoStoreFactory::fromDto(*dto.venda) : nullptr,
                                                         dto.comanda ? ComandaConfigStoreFactory::fromDto(*dto.comanda) : nullptr);
}
