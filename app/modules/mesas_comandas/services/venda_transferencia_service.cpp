/*
 * Moves chosen items, whole or in part, from one stored sale to another open one or to a new sale
 * on a free table. transferirItens first runs preparar, which rebuilds both sales from the
 * database, copies the items across, reduces or cancels them at the origin and returns plain DTOs.
 * It then hands those to salvar in a background job. There the versions are raised and a sale
 * number is obtained if missing, the centralised base is asked first when active, and both sales
 * and the transfer records are written in one transaction. The order matters: a refusal by the
 * base stops the job before any local write.
 */
#include "modules/mesas_comandas/services/venda_transferencia_service.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_filhos_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/stores/venda_item_transferencia_store.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

using TransferenciaPtr = std::shared_ptr<VendaItemTransferenciaStore>;

const QString kSemContrato = QStringLiteral("A base centralizada está ativa, mas o envio de vendas a ela não está disponível.");

// The selected stores of one composition (or of none), in list order.
struct Grupo {
    // Null for the group of items that belong to no composition.
    ComposicaoPtr composicao;
    std::vector<TransferenciaPtr> stores;
};

// No value comes back both for an item that is gone and for one outside any composition, so the
// two land in the same group.
std::optional<QString> idComposicao(const TransferenciaPtr& s)
{
    const VendaItemPtr item = s->item.peek().lock();
    if (!item || !item->composicao) return std::nullopt;
    return item->composicao->base.id;
}

// Groups keep the order in which their composition first appears. Items A (composition 1), B
// (none) and C (composition 1) give two groups: A with C, then B.
std::vector<Grupo> agrupar(const std::vector<TransferenciaPtr>& stores)
{
    std::vector<Grupo> grupos;
    // Runs parallel to grupos: the key at a position belongs to the group at the same position,
    // which is how a match finds its group below.
    std::vector<std::optional<QString>> chaves;
    for (const TransferenciaPtr& s : stores) {
        // Entries with no quantity chosen stay out of the transfer altogether.
        if (s->qtd.peek() <= 0) continue;
        const std::optional<QString> chave = idComposicao(s);
        const auto it = std::find(chaves.begin(), chaves.end(), chave);
        if (it == chaves.end()) {
            chaves.push_back(chave);
            const VendaItemPtr item = s->item.peek().lock();
            // A key exists only when the item was alive and had a composition, so the item is
            // dereferenced only in that case.
            grupos.push_back({chave ? item->composicao : nullptr, {s}});
        } else {
            grupos[size_t(it - chaves.begin())].stores.push_back(s);
        }
    }
    return grupos;
}

// A new identity that keeps the record's creation time.
BaseStoreFields novaIdentidadeCriadoEm(const std::optional<QDateTime>& criado)
{
    BaseStoreFields::Campos c;
    c.dataHoraCriado = criado;
    return BaseStoreFields(c);
}

// The destination's composition: the origin's one under a new id, empty until its items join.
ComposicaoPtr novaComposicao(const VendaItemComposicaoStore& origem, const QString& idVenda, const QString& prefixo)
{
    // The quantity is the origin composition's own, however many of its items move. Trimming drops
    // the prefix's line break when there was no note to follow it.
    return std::make_shared<VendaItemComposicaoStore>(VendaItemComposicaoStore::Campos{
        .casasDecimaisUnidade = origem.casasDecimaisUnidade.peek(),
        .descricao = origem.descricao,
        .descricaoUnidade = origem.descricaoUnidade.peek(),
        .idPontoImpressaoConfig = origem.idPontoImpressaoConfig,
        .idProduto = origem.idProduto,
        .idVenda = idVenda,
        .qtd = origem.qtd.peek(),
        .tipoProdutoComposicao = origem.tipoProdutoComposicao,
        .base = novaIdentidadeCriadoEm(origem.base.dataHoraCriado),
        .itens = {},
        .observacao = (prefixo + origem.observacao.peek().value_or(QString())).trimmed(),
    });
}

// A copy of the item for the destination. Cloning puts the copy in the place of the item in its
// composition's list; the origin keeps its own item there.
VendaItemPtr copiarItem(const VendaItemPtr& item, const QString& idVenda, const ComposicaoPtr& composicao)
{
    VendaItemPtr copia = item->clone();
    if (const ComposicaoPtr& dona = item->composicao) {
        // The list holds weak pointers, so each entry is locked before it is compared with the
        // copy.
        dona->itens.modify([&](auto& lista) {
            for (auto& w : lista)
                if (w.lock() == copia) w = item;
        });
    }
    copia->idVenda = idVenda;
    copia->base = novaIdentidadeCriadoEm(item->base.peek().dataHoraCriado);
    copia->composicao = composicao;
    if (composicao) composicao->itens.modify([&](auto& lista) { lista.push_back(copia); });
    // Read after the copy got its new identity; taken earlier, it would tie the complements to the
    // origin's item.
    const std::optional<QString> idCopia = copia->base.peek().id;
    for (const ComplementoItemPtr& c : copia->complementoItensAll.items()) {
        const auto& base = c->base.peek();
        if (base && base->dataHoraDeletado) continue;
        c->base = std::make_shared<BaseStoreFields>();
        c->idVendaItem = idCopia;
    }
    return copia;
}

// The origin's payments under new ids for the new sale, each card transaction following its payment.
std::shared_ptr<VendaPagamentoStore> copiarPagamentos(const VendaPagamentoStore& origem, const QString& idVenda)
{
    auto copia = origem.clone();
    for (const FormaPagamentoPtr& f : copia->formasPagamentosAll.items()) {
        // Has to come before the transaction is handled, because the transaction's link is read
        // from the id set here.
        f->setBase(std::make_shared<BaseStoreFields>());
        f->idVenda = idVenda;
        if (const auto t = f->transacao.peek()) {
            auto nova = t->clone();
            nova->base = BaseStoreFields();
            nova->idVendaFormaPagamento = f->base->id.value_or(QString());
            f->transacao = nova;
        }
    }
    return copia;
}

// Also true for a sale with no items at all. It is the DTO counterpart of the itensNaoCancelados
// test in preparar.
bool semItensVivos(const VendaDto& v)
{
    return std::none_of(v.vendaItens.begin(), v.vendaItens.end(), [](const VendaItemDto& i) { return !i.cancelado; });
}

}  // namespace

// Repositories not given fall back to the local ones. The sale service and the contract may stay
// null and are tested where they are used.
VendaTransferenciaService::VendaTransferenciaService(Dependencias d) : d_(std::move(d))
{
    if (!d_.vendas) d_.vendas = std::make_shared<VendaRepositoryLocal>();
    if (!d_.transferencias) d_.transferencias = std::make_shared<VendaItemTransferenciaRepositoryLocal>();
    if (!d_.taxas) d_.taxas = std::make_shared<TaxaServicoRepositoryLocal>();
}

QCoro::Task<void> VendaTransferenciaService::transferirItens(std::vector<TransferenciaPtr> stores, MesaComandaDto destino)
{
    // Stores are read and changed only in this step; the job below receives finished DTOs. The
    // parameters are taken by value because a coroutine's references could dangle once it
    // suspends.
    VendaTransferenciaPreparada preparada = preparar(stores, destino);
    // The job captures a bare this, so the service must outlive it.
    auto salvando = Background::run([this, preparada = std::move(preparada)]() mutable { salvar(std::move(preparada)); });
    co_await std::move(salvando);
}

VendaTransferenciaPreparada VendaTransferenciaService::preparar(const std::vector<TransferenciaPtr>& stores, const MesaComandaDto& destino)
{
    if (BaseCentralizadaContext::ativada() && !d_.contract) throw AppException(kSemContrato);
    if (stores.empty()) throw AppException(QStringLiteral("Nenhum item selecionado para a transferência."));
    if (destino.mesa && destino.mesa->bloqueada) throw AppException(QStringLiteral("Não é possível transferir itens para uma mesa bloqueada."));

    // Always the stored sale, never the copy the sale screen shows.
    const std::optional<QString> idOrigem = stores.front()->idVendaOriginal.peek();
    const std::optional<VendaDto> origemLida = idOrigem ? d_.vendas->getById(idOrigem, true) : std::nullopt;
    if (!origemLida) throw AppException(QStringLiteral("O atendimento de origem não foi encontrado."));
    const VendaStorePtr origem = VendaStoreFactory::fromDto(origemLida);

    VendaStorePtr alvo;
    // A destination with a sale is read again from the database; one without must be a table, on
    // which a new attendance is opened with every service fee on record.
    if (destino.venda) {
        const std::optional<VendaDto> lida = d_.vendas->getById(destino.venda->idVenda);
        if (!lida) throw AppException(QStringLiteral("O atendimento de destino não foi encontrado."));
        alvo = VendaStoreFactory::fromDto(lida);
    } else {
        if (!destino.mesa) throw AppException(QStringLiteral("O atendimento de destino não foi encontrado."));
        const std::vector<TaxaServicoDto> taxas = d_.taxas->getAll();
        VendaStore::Campos campos;
        campos.tipoVenda = EnumTipoVenda::atendimento;
        alvo = std::make_shared<VendaStore>(false, 1, std::move(campos));
        // The new sale's id is needed at once, as its fees and its attendance both point to it.
        const QString idNova = alvo->base.peek().id.value_or(QString());
        std::vector<TaxaServicoPtr> fees;
        for (const TaxaServicoDto& t : taxas) fees.push_back(VendaTaxaServicoStoreFactory::fromTaxaServicoDto(idNova, t));
        alvo->setTaxasServico(std::move(fees));
        alvo->atendimento = std::make_shared<VendaAtendimentoStore>(BaseStoreFields(), idNova, QString::number(destino.mesa->numero), 1,
                                                                    destino.mesa->base.id, std::nullopt, false);
        if (!alvo->codigoDispositivo.peek()) alvo->setCodigoDispositivo(d_.vendas->codigoDispositivo());
        alvo->setIdDispositivo(BaseCentralizadaContext::idDispositivo());
    }
    const QString idAlvo = alvo->base.peek().id.value_or(QString());
    // A sale not yet stored has no creation time. salvar relies on the same mark to raise the
    // version of an existing destination only.
    const bool alvoNovo = !alvo->base.peek().dataHoraCriado;

    // Only an origin with an attendance leaves a trace in the notes. The line break puts the
    // item's earlier note on the line below.
    const QString prefixo = origem->atendimento.peek()
                                ? QStringLiteral("Transf. da ") + origem->tituloVendaPAFDisplay() + QLatin1Char('\n')
                                : QString();
    const QDateTime agora = QDateTime::currentDateTime();
    std::vector<TransferenciaPtr> transferidos;
    for (const Grupo& g : agrupar(stores)) {
        ComposicaoPtr composicao;
        for (const TransferenciaPtr& s : g.stores) {
            const std::optional<QString> idItem = s->idVendaItem.peek();
            VendaItemPtr item;
            for (const VendaItemPtr& i : origem->listaItens())
                if (i->base.peek().id == idItem) item = i;
            if (!item) throw AppException(QStringLiteral("Um dos itens selecionados não está mais no atendimento de origem."));
            // Created once per group, at its first item, and shared by the rest. The freshly read
            // composition is preferred to the one held by the selection.
            if (g.composicao && !composicao)
                composicao = novaComposicao(item->composicao ? *item->composicao : *g.composicao, idAlvo, prefixo);

            const double qtd = s->qtd.peek();
            // Compared with what is left after earlier entries: with 5 in the origin, taking 3 and
            // then 3 again fails, since 3 exceeds the remaining 2.
            if (qtd > item->qtd.peek())
                throw AppException(QStringLiteral("Não é permitido transferir uma quantidade superior a quantidade do item transferido."));
            VendaItemPtr copia = copiarItem(item, idAlvo, composicao);
            // The copy starts with the full quantity. Moving 2 of 5 sets the copy to 2 and leaves
            // 3 behind; moving 5 of 5 keeps the copy at 5 and marks the origin's item deleted and
            // cancelled.
            if (qtd != item->qtd.peek()) {
                copia->setQtd(qtd);
                item->setQtd(item->qtd.peek() - qtd);
            } else {
                BaseStoreFields b = item->base.peek();
                b.dataHoraDeletado = agora;
                item->base = b;
                item->cancelado = true;
            }
            copia->itemTransferencia = s;
            copia->setObservacao(prefixo + copia->observacao.peek().value_or(QString()));
            alvo->adicionarItem(copia);
            // From here the transfer entry points to the copy in the destination, no longer to the
            // origin's item, and that is the id its record is saved with.
            s->setIdVendaItem(copia->base.peek().id);
            transferidos.push_back(s);
        }
    }

    // Partial moves leave a live item behind, so this applies only when the origin has been
    // emptied.
    if (origem->itensNaoCancelados().empty()) {
        if (alvoNovo) {
            // A free table takes the whole attendance over: its payments and its opening time.
            const auto pagamento = origem->pagamento.peek();
            alvo->setPagamento(pagamento ? copiarPagamentos(*pagamento, idAlvo) : nullptr);
            std::optional<QDateTime> abertura;
            for (const TransferenciaPtr& s : transferidos) {
                const auto t = s->dataHoraAberturaVendaOriginal.peek();
                // Keeps the earliest opening among the moved items: 19:10 and 18:45 give 18:45.
                if (t && (!abertura || *t < *abertura)) abertura = t;
            }
            if (abertura) {
                const auto& atendimento = alvo->atendimento.peek();
                // The opening time only ever moves back. A missing one counts as now, so an
                // earlier opening replaces it.
                if (atendimento.get() && atendimento->base.dataHoraCriado.value_or(agora) > *abertura)
                    atendimento->base.dataHoraCriado = abertura;
            }
        } else if (origem->temPagamento()) {
            // Deleted with the origin, the money received would belong to no sale.
            throw AppException(QStringLiteral(
                "Não é possível transferir todos os itens de um atendimento com pagamento para um atendimento já aberto."));
        }
    }

    VendaTransferenciaPreparada out;
    // Converted only after all the changes above, so the DTOs carry the final quantities, notes,
    // payments and times.
    out.transferencia.vendaOrigem = origem->toDto();
    out.transferencia.vendaDestino = alvo->toDto();
    out.transferencia.idDispositivo = BaseCentralizadaContext::idDispositivo();
    // Both sales are checked before anything is handed over for saving; without a sale service
    // this step is skipped.
    if (d_.vendaService) {
        d_.vendaService->validarVenda(out.transferencia.vendaOrigem);
        d_.vendaService->validarVenda(out.transferencia.vendaDestino);
    }
    for (const TransferenciaPtr& s : transferidos) out.registros.push_back(s->toDto());
    return out;
}

void VendaTransferenciaService::salvar(VendaTransferenciaPreparada p)
{
    VendaDto& origem = p.transferencia.vendaOrigem;
    VendaDto& destino = p.transferencia.vendaDestino;
    // Settled before the base's answer replaces the origin, and used again to choose between
    // deleting and updating it.
    const bool origemVazia = semItensVivos(origem);
    // Read once, so the posting and the local writes go by the same state. The contract is checked
    // again because the base may have been switched on since preparar.
    const bool ativa = BaseCentralizadaContext::ativada();
    if (ativa && !d_.contract) throw AppException(kSemContrato);

    if (origemVazia) d_.vendas->setDataHoraDeletadoInParentAndChildDtos(origem);
    // Raised before posting, so that the base receives the new versions.
    VendaRepositoryLocal::incrementarVersao(&origem);
    if (destino.base.dataHoraCriado) VendaRepositoryLocal::incrementarVersao(&destino);

    // The new sale's number is given out now, so it travels to the server, and given back when
    // the transfer fails.
    auto* numeros = dynamic_cast<VendaService*>(d_.vendaService.get());
    std::optional<int> reservado;
    if (!destino.codigoVenda) {
        if (!destino.codigoDispositivo) destino.codigoDispositivo = d_.vendas->codigoDispositivo();
        destino.codigoVenda = numeros ? numeros->reservarCodigoVenda(*destino.codigoDispositivo)
                                      : d_.vendas->getProximoCodigoVenda(nullptr, destino.codigoDispositivo);
        if (numeros) reservado = destino.codigoVenda;
    }
    // Works through its destructor, so an exception at any later point returns the number. It
    // holds a reference to the reservation, not a copy, which lets the reset at the end disarm it.
    struct Devolver {
        VendaService* numeros;
        std::optional<int> codigoDispositivo;
        std::optional<int>& n;
        ~Devolver()
        {
            if (numeros && n && codigoDispositivo) numeros->liberarCodigoVenda(*codigoDispositivo, *n);
        }
    } devolver{numeros, destino.codigoDispositivo, reservado};

    // Both ids are kept aside because the base's answer overwrites the two sales, and the log
    // below must name the ones that were sent.
    const QString idOrigem = origem.base.id.value_or(QString());
    const QString idDestino = destino.base.id.value_or(QString());
    bool aceitaNoServidor = false;
    if (ativa) {
        // Comes before the local transaction: if this throws, nothing has been written on the
        // device. The sales in the answer, not those prepared here, are the ones stored.
        const nlohmann::ordered_json resposta = BaseCentralizadaApi().post(QStringLiteral("vendaTransferencia"), p.transferencia.toJson(*d_.contract));
        VendaTransferencia lida = VendaTransferencia::fromJson(resposta, *d_.contract);
        origem = std::move(lida.vendaOrigem);
        destino = std::move(lida.vendaDestino);
        aceitaNoServidor = true;
    }

    try {
        auto db = SQFLiteHelper::getDb();
        // An immediate transaction takes SQLite's write lock at the start. Origin, destination and
        // transfer records share it, so the items cannot end up stored in both sales or in
        // neither.
        Transaction txn(*db, Transaction::Kind::Immediate);
        if (origemVazia) d_.vendas->deleteInTransaction(origem, txn);
        else d_.vendas->updateInTransaction(origem, txn, ativa);
        // The table itself decides between update and insert, asked inside the same transaction.
        if (d_.vendas->dataExists(destino.base.id, &txn)) d_.vendas->updateInTransaction(destino, txn, ativa);
        else d_.vendas->saveInTransaction(destino, txn, ativa);
        for (VendaItemTransferenciaDto& r : p.registros) d_.transferencias->saveInTransaction(r, txn, ativa);
        txn.commit();
    } catch (const std::exception& e) {
        // The server keeps what it accepted: whoever mends this needs both sales.
        if (aceitaNoServidor)
            Logger::saveLogFile(QStringLiteral("Transferência de itens aceita pela base centralizada e não gravada neste dispositivo "
                                               "(venda de origem %1, venda de destino %2): %3")
                                    .arg(idOrigem, idDestino, QString::fromUtf8(e.what())),
                                Logger::currentStackTrace());
        // Logging does not absorb the failure: the caller still receives it through the awaited
        // job.
        throw;
    }
    // Reached only after the commit. The number now belongs to a stored sale, and the emptied
    // reservation leaves the destructor nothing to return.
    reservado.reset();
}
