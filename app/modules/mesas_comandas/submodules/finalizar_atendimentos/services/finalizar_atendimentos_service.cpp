/*
 * Turns the chosen attendances into one sale to charge, or deletes their sales when there is
 * nothing to charge. For charging, the sales are read again by id, checked for receipts and
 * pending payment orders, and validated entry by entry; after that a single sale is returned as
 * itself and several are merged in memory. Each refusal is thrown as an exception before the merge
 * begins, so the caller gets either a complete sale or none.
 */
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/services/finalizar_atendimentos_service.h"

#include <algorithm>

#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/repositories/finalizar_atendimentos_repository.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/stores/venda_item_transferencia_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

namespace {

// Lower case without accents, the order the payment message lists titles in.
QString chaveOrdenacao(const QString& s)
{
    // Form D splits an accented letter into its base letter and a combining mark, and the loop
    // drops the mark. "Água" becomes "agua" and sorts before "banho"; compared by raw code, "á"
    // would come after "z".
    QString d = s.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (const QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out;
}

}  // namespace

FinalizarAtendimentosService::FinalizarAtendimentosService(std::shared_ptr<IFinalizarAtendimentosRepository> repository,
                                                           std::shared_ptr<IVendaService> vendaService,
                                                           std::shared_ptr<MesaComandaService> mesaComandaService)
    : repository_(std::move(repository)), vendas_(std::move(vendaService)), mesaComanda_(std::move(mesaComandaService))
{
}

std::vector<FinalizacaoAtendimentoDto> FinalizarAtendimentosService::getAtendimentosByIdentificador(const QString& texto)
{
    return repository_->getAtendimentosByIdentificador(texto);
}

// Free tabs have no sale and are skipped, so the result can be shorter than the input or empty. An
// empty sale id still takes an entry, as "0".
QStringList FinalizarAtendimentosService::idsVendas(const std::vector<FinalizacaoAtendimentoDto>& atendimentos)
{
    QStringList ids;
    for (const auto& a : atendimentos)
        if (a.venda) ids << (a.venda->idVenda.isEmpty() ? QStringLiteral("0") : a.venda->idVenda);
    return ids;
}

// An empty result means that no sale has a payment, and finalizarAtendimentos relies on that to go
// on to the merge.
QString FinalizarAtendimentosService::mensagemComPagamento(const std::vector<std::shared_ptr<VendaStore>>& vendas)
{
    QStringList titulos;
    for (const auto& v : vendas)
        if (v->temPagamento()) titulos << v->tituloVendaDisplay();
    if (titulos.isEmpty()) return {};
    // Titles whose keys are equal, such as "Café" and "cafe", keep the order the sales came in.
    std::stable_sort(titulos.begin(), titulos.end(), [](const QString& a, const QString& b) { return chaveOrdenacao(a) < chaveOrdenacao(b); });
    QString m = QStringLiteral("Atendimentos com pagamento devem ser finalizados separadamente.\n\nAtendimentos com pagamento:");
    for (const QString& t : titulos) m += QStringLiteral("\n•") + t;
    return m;
}

// Items, compositions and selected fees are cloned into the new sale, and the discounts are folded
// into one percentage.
std::shared_ptr<VendaStore> FinalizarAtendimentosService::mesclar(const std::vector<std::shared_ptr<VendaStore>>& vendas, const QDateTime& agora)
{
    VendaStore::Campos campos;
    campos.tipoVenda = EnumTipoVenda::atendimento;
    campos.descontoPercentual = 0;
    campos.pagamento = std::make_shared<VendaPagamentoStore>();
    auto fechamento = std::make_shared<VendaStore>(false, 1, std::move(campos));
    // Read once here and stamped on the attendance and on the item, composition and fee copies, so
    // that they all refer to the same closing sale.
    const QString idFechamento = fechamento->base.peek().id.value_or(QString());
    action([&] {
        fechamento->atendimento = std::make_shared<VendaAtendimentoStore>(BaseStoreFields(), idFechamento, kIdentificador, 1);
        double descontoReais = 0;
        for (const auto& origem : vendas) {
            const QString titulo = origem->tituloVendaDisplay();
            const std::optional<QString> idOrigem = origem->base.peek().id;
            // Fetched before the items are cloned, because cloning an item changes its
            // composition; the compositions are cloned only once all the item copies exist.
            const std::vector<ComposicaoPtr> composicoes = origem->composicoes();
            std::vector<VendaItemPtr> copias;
            for (const auto& item : origem->listaItens()) {
                // The copy takes the item's place in its composition.
                VendaItemPtr copia = item->clone();
                copia->idVenda = idFechamento;
                // Ties the copy to the sale it came from, with the item's whole quantity. The same
                // `agora` goes on every copy, so one merge carries one timestamp.
                VendaItemTransferenciaStore::Campos t;
                t.dataHoraAberturaVendaOriginal = agora;
                t.idVendaItem = copia->base.peek().id;
                t.idVendaOriginal = idOrigem;
                t.item = copia;
                t.operacao = EnumOperacaoTransferencia::finalizacaoAtendimentos;
                t.qtd = item->qtd.peek();
                copia->itemTransferencia = std::make_shared<VendaItemTransferenciaStore>(std::move(t));
                copias.push_back(std::move(copia));
            }
            // Each composition copy lists the copied items, which then point to it.
            for (const auto& c : composicoes) c->clone()->idVenda = idFechamento;
            // Added only after the compositions are cloned, so the copies enter the sale already
            // linked to the new compositions.
            for (auto& copia : copias) fechamento->adicionarItem(std::move(copia));

            for (const auto& taxa : origem->taxasServicoSelecionadas()) {
                auto copia = taxa->clone();
                // The source title tells apart fees of the same name: "Taxa" from a sale titled
                // "Comanda 12" becomes "Taxa (Comanda 12)".
                copia->nome += QStringLiteral(" (") + titulo + QStringLiteral(")");
                // A percentage keeps the amount it had on its own sale.
                if (copia->tipo == static_cast<int>(EnumTipoTaxaServico::percentual)) {
                    copia->tipo = static_cast<int>(EnumTipoTaxaServico::valor);
                    // A 10% fee on items worth 80.00 becomes a fixed 8.00. Left as a percentage,
                    // it would also be charged on the other sales' items.
                    copia->valor = origem->valorTotalLiquidoItens() * taxa->valor / 100;
                }
                copia->idVenda = idFechamento;
                copia->setSelecionada(true);
                fechamento->taxasServico.peek()->add(std::move(copia));
            }

            // Percentages of different sales cannot be added, so each is turned into money, summed
            // and expressed again over the merged base. With bases of 100 and 300 and 10% off the
            // first only, the sum is 10, which is 10% after the first pass and 2.5% of 400 after
            // the second. The recalculation belongs inside the loop, after the items are added,
            // because the base grows with each sale; the last pass sees them all.
            descontoReais += PrecoUtils::calcularDescontoReais(origem->preco.baseCalculoDesconto(), origem->descontoPercentual.peek());
            if (descontoReais > 0)
                fechamento->descontoPercentual = PrecoUtils::calcularDescontoPercentual(fechamento->preco.baseCalculoDesconto(), descontoReais);
        }
    });
    fechamento->finalizacaoAtendimentos = true;
    // Keeps the source stores themselves, not copies, so the closing sale can still reach the
    // sales it replaces.
    fechamento->vendasFinalizadas = vendas;
    fechamento->recriarIds();
    return fechamento;
}

// The rows are taken by value because a coroutine can outlive its caller's arguments. This object
// must live until the task ends, since members are read after the first co_await.
QCoro::Task<std::shared_ptr<VendaStore>> FinalizarAtendimentosService::finalizarAtendimentos(std::vector<FinalizacaoAtendimentoDto> atendimentos)
{
    const QStringList ids = idsVendas(atendimentos);
    auto servico = vendas_;
    const std::vector<VendaDto> lidas = co_await Background::run([servico, ids] { return servico->getVendasById(ids); });
    // Every sale went away meanwhile: there is nothing left to charge.
    if (lidas.empty()) throw AppException(QStringLiteral("Nenhum atendimento para finalizar."));
    std::vector<std::shared_ptr<VendaStore>> vendas;
    for (const VendaDto& dto : lidas) vendas.push_back(VendaStoreFactory::fromDto(dto));

    // Receipts refuse even a single sale, whereas payments are tested further down and only stop a
    // merge.
    for (const auto& v : vendas)
        if (!v->listaRecebimentos().empty()) throw AppException(QStringLiteral("Não é possível finalizar atendimentos com recebimentos."));
    for (const auto& v : vendas)
        for (const auto& o : v->ordensPagamento.peek()->items())
            if (o->pendente()) throw AppException(QStringLiteral("Não é possível finalizar atendimentos com ordens de pagamento pendentes."));

    // A sale without an attendance id adds an empty string, so the list keeps one entry per sale.
    QStringList idsAtendimentos;
    for (const auto& v : vendas) {
        const auto a = v->atendimento.peek();
        idsAtendimentos << (a && a->base.id ? *a->base.id : QString());
    }
    auto grade = mesaComanda_;
    const std::vector<MesaComandaDto> entradas = co_await Background::run([grade, idsAtendimentos] { return grade->getByIds(idsAtendimentos); });
    for (const MesaComandaDto& e : entradas) {
        const QString idVenda = e.venda ? e.venda->idVenda : QString();
        // Stays null when no loaded sale has the entry's id, and the entry is then validated
        // without sale or attendance.
        std::shared_ptr<VendaStore> venda;
        for (const auto& v : vendas)
            if (v->base.peek().id == idVenda) {
                venda = v;
                break;
            }
        auto entrada = MesaComandaStoreFactory::fromDto(e);
        // The exception is kept so that dispose() runs on success and on failure alike before it
        // is thrown again. Entries are validated one after another, and the first failure ends the
        // whole operation.
        std::exception_ptr falha;
        try {
            auto validando = grade->validarComCloud(entrada, venda ? venda->atendimento.peek() : nullptr, venda);
            co_await std::move(validando);
        } catch (...) {
            falha = std::current_exception();
        }
        entrada->dispose();
        if (falha) std::rethrow_exception(falha);
    }

    // Counts the sales that were loaded, not the rows chosen: with three rows of which one sale
    // remains, that sale is returned unmerged. It may also hold payments, as the refusal below
    // applies to merges.
    if (vendas.size() == 1) {
        vendas.front()->finalizacaoAtendimentos = true;
        co_return vendas.front();
    }
    const QString comPagamento = mensagemComPagamento(vendas);
    if (!comPagamento.isEmpty()) throw AppException(comPagamento);
    co_return mesclar(vendas, QDateTime::currentDateTime());
}

// The check covers the rows, not their sales, so a list of free tabs alone passes it and leads to
// an empty id list.
void FinalizarAtendimentosService::finalizarAtendimentosSemItens(const std::vector<FinalizacaoAtendimentoDto>& atendimentos)
{
    if (atendimentos.empty()) throw AppException(QStringLiteral("Nenhum atendimento para finalizar."));
    const std::vector<VendaDto> vendas = vendas_->getVendasById(idsVendas(atendimentos));
    // Deletion goes through the concrete VendaService, so the interface pointer has to be cast;
    // any other implementation gives null and ends in the exception before anything is deleted.
    auto servico = std::dynamic_pointer_cast<VendaService>(vendas_);
    if (!servico) throw AppException(QStringLiteral("O serviço de vendas não está disponível."));
    servico->deleteVendas(vendas);
}
