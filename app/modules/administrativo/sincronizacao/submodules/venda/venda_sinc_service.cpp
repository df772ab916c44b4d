/*
 * Synchronises sales with the cloud in both directions. Outgoing sales get a new version, are
 * stored locally unless they are negotiations, and then go to the base service. Incoming ones pass
 * antesDeSalvar, which may refuse them and otherwise fetches the records they point to, and after
 * saving depoisDeSalvar tells listeners and hooks. Bulk paths send the open sales in pages and
 * store downloaded pages in a chosen order.
 */
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"

#include <nlohmann/json.hpp>

#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_repository_local.h"

#include "modules/administrativo/sincronizacao/submodules/entidades/entidades_sinc_services.h"

namespace {
// Makes up a change notice, as if the server had announced the entity, so that a single record can
// be fetched through the ordinary sincFromCloud path.
SincronizacaoContract mudancaLocal(const QString& entidade, const QString& id, const std::optional<QString>& dispositivo)
{
    SincronizacaoDto m;
    m.nomeEntidade = entidade;
    m.idEntidade = id;
    m.operacao = QStringLiteral("insert");
    return SincronizacaoContract(m, dispositivo);
}

// Fetches a record only if it is not stored here; one that exists is not refreshed. Failures are
// not caught, so they stop the save of the sale that needed it.
template <typename S>
void seFaltar(const std::shared_ptr<S>& servico, const std::optional<QString>& id, const std::optional<QString>& dispositivo)
{
    // An unset service, a missing id and an empty id all mean there is nothing to fetch.
    if (!servico || !id || id->isEmpty()) return;
    if (servico->repository->dataExists(id)) return;
    servico->sincFromCloud(mudancaLocal(servico->getNomeEntidade(), *id, dispositivo), [](Transaction&) {});
}
}  // namespace

void VendaSincService::onSincToCloud(VendaDto& venda)
{
    // Must come before the local save and the send, so that both carry the same new version.
    VendaRepositoryLocal::incrementarVersao(&venda);
    if (venda.tipoVenda != EnumTipoVenda::negociacao) {
        // Commit is the last step, so an exception while saving skips both the commit and the send
        // below.
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        if (venda.base.isNew()) repository->saveInTransaction(venda, txn, true);
        else repository->updateInTransaction(venda, txn, true);
        txn.commit();
    }
    EntidadeSincService::onSincToCloud(venda);
}

// The queue check comes before any fetching, so a refused sale causes no downloads.
void VendaSincService::antesDeSalvar(VendaDto& venda)
{
    // An attendance still open is let through even while queued; a delivery is checked whatever
    // its state.
    const bool atendimentoFinalizado = venda.tipoVenda == EnumTipoVenda::atendimento && venda.dataHoraFinalizada;
    if ((atendimentoFinalizado || venda.tipoVenda == EnumTipoVenda::delivery) && venda.base.id &&
        !fila_->getByIdEntidade(*venda.base.id).empty())
        throw AppException(QStringLiteral("Venda ainda está na fila de sincronização para ser enviada para o Cloud."));
    buscarRelacionados(venda);
    EntidadeSincService::antesDeSalvar(venda);
}

void VendaSincService::buscarRelacionados(VendaDto& venda)
{
    const std::optional<QString> dispositivo = venda.idDispositivo;
    seFaltar(clientes, venda.idCliente(), dispositivo);
    std::vector<OperadorDto> lista;
    // Loaded once for the whole sale; _tratarOperador adds to it, so an operator used by ten items
    // is fetched at most once.
    if (operadores) lista = operadores->repository->getAll();
    for (VendaItemDto& item : venda.vendaItens) {
        seFaltar(pontos, item.idPontoImpressaoConfig, dispositivo);
        seFaltar(produtos, item.idProduto, dispositivo);
        for (const VendaItemComplementoItemDto& c : item.vendaItemComplementoItems) seFaltar(complementos, c.idComplemento, dispositivo);
        // The JSON brings only the operator's id, so the name is filled in here, empty if the
        // operator has none.
        if (item.operador && !item.operador->id.isEmpty() && operadores)
            item.operador->nome = _tratarOperador(lista, item.operador->id).nome.value_or(QString());
    }
    for (const VendaItemComposicaoDto& c : venda.composicoes) {
        seFaltar(pontos, c.idPontoImpressaoConfig, dispositivo);
        seFaltar(produtos, c.idProduto, dispositivo);
    }
    // No device: the note is always applied.
    seFaltar(notas, venda.idNotaFiscal, std::nullopt);
    // Called for its effect alone: the sale's operator gets stored here, or the exception stops
    // the save.
    if (venda.idOperador && !venda.idOperador->isEmpty() && operadores) _tratarOperador(lista, *venda.idOperador);
}

// Looks in the list, then fetches, then reads back from the local repository. Returns a copy,
// since a reference into the list could dangle after a later push_back.
OperadorDto VendaSincService::_tratarOperador(std::vector<OperadorDto>& lista, const QString& idOperador)
{
    for (const OperadorDto& o : lista)
        if (o.base.id == idOperador) return o;
    // Uses this device's own id, not the sale's as seFaltar does for items.
    operadores->sincFromCloud(mudancaLocal(operadores->getNomeEntidade(), idOperador, BaseCentralizadaContext::idDispositivo()),
                              [](Transaction&) {});
    std::optional<OperadorDto> lido = operadores->repository->getById(idOperador, true);
    // Stricter than seFaltar: a fetch that stored nothing is an error here.
    if (!lido) throw AppException(QStringLiteral("Erro ao buscar dado na sincronização."));
    lista.push_back(*lido);
    return *lido;
}

void VendaSincService::depoisDeSalvar(const VendaDto& venda)
{
    salvos.add(venda);
    if (ganchos_) {
        // Each hook is optional and tested before the call, because calling an empty function
        // would throw.
        const bool rodando = (ganchos_->pollerCatalogoRodando && ganchos_->pollerCatalogoRodando()) ||
                             (ganchos_->pollerIFoodRodando && ganchos_->pollerIFoodRodando());
        if (rodando && ganchos_->pararAvisosSonoros) {
            // Asks the whole table, not just this sale, so the sound goes on while another
            // delivery still has status 0.
            const bool aguardando = repository->exists(QStringLiteral("delivery_status = ?"), {0});
            if (!aguardando) ganchos_->pararAvisosSonoros();
        }
        if (venda.delivery && venda.delivery->status &&
            (*venda.delivery->status == EnumDeliveryPedidoStatus::aguardandoConfirmacao ||
             *venda.delivery->status == EnumDeliveryPedidoStatus::aberto) &&
            ganchos_->atualizarDeliveriesAguardando)
            ganchos_->atualizarDeliveriesAguardando();
    }
    EntidadeSincService::depoisDeSalvar(venda);
}

// No content means no open sale; other errors reach the caller and are not mistaken for a free
// table.
std::optional<VendaDto> VendaSincService::abertaEm(const QString& caminho)
{
    try {
        const sinc::Json answer = api_.get(caminho);
        VendaContract c = createContract(std::nullopt);
        c.fromJson(answer);
        return c.record;
    } catch (const NoContentException&) {
        return std::nullopt;
    }
}

std::optional<VendaDto> VendaSincService::getByIdMesa(const QString& idMesa)
{
    return abertaEm(endPoint() + QStringLiteral("/atendimento-da-mesa/") + sinc::segmento(idMesa));
}

std::optional<VendaDto> VendaSincService::getByIdComanda(const QString& idComanda)
{
    return abertaEm(endPoint() + QStringLiteral("/atendimento-da-comanda/") + sinc::segmento(idComanda));
}

// Sends the sale and those to be deleted in one request, so the server receives them together.
void VendaSincService::finalizarAtendimentos(const VendaDto& venda, const std::vector<VendaDto>& vendasADeletar)
{
    sinc::Json corpo = sinc::Json::object();
    corpo["venda"] = createContract(venda).toJson();
    // Created as an array explicitly, so an empty list goes out as [] and not as null.
    sinc::Json deletar = sinc::Json::array();
    for (const VendaDto& v : vendasADeletar) deletar.push_back(createContract(v).toJson());
    corpo["vendasADeletar"] = std::move(deletar);
    api_.post(QStringLiteral("finalizarAtendimentos"), corpo);
}

void VendaSincService::enviarCargaInicial(const Progresso& progresso)
{
    QueryOptions o;
    // The arguments follow the question marks: sale type 3, delivery status 6, sale type 2. In SQL
    // a null delivery_status does not satisfy "!=", so such a row is left out.
    o.where = QStringLiteral("(data_hora_finalizada IS NULL AND tipo_venda = ?) OR (delivery_status != ? AND tipo_venda = ?)");
    o.whereArgs = {3, 6, 2};
    std::vector<VendaDto> vendas = repository->getFull(o);
    // Returns before limparTabela, so having nothing to send clears nothing.
    if (vendas.empty()) return;
    ordenarPorCriacao(vendas);
    limparTabela();
    const qint64 total = qint64(vendas.size());
    // With 45 sales and pages of 20 the ranges are 0-20, 20-40 and 40-45, and the progress text
    // shows 0, 20 and 40.
    for (qint64 enviados = 0; enviados < total; enviados += dadosPorRequisicao()) {
        progresso(QStringLiteral("Enviando atendimentos\n%1 de %2 já enviados.").arg(enviados).arg(total));
        const auto inicio = vendas.begin() + enviados;
        // The cap keeps the last, shorter page from running past the end of the vector.
        const auto fim = vendas.begin() + std::min<qint64>(total, enviados + dadosPorRequisicao());
        cargaInicial(std::vector<VendaDto>(inicio, fim));
    }
}

void VendaSincService::salvarPagina(std::vector<VendaDto>& vendas, Batch& batch)
{
    // A missing code counts as 0: codes 7, none, 3 become none, 3, 7. Equal codes keep their
    // order.
    std::stable_sort(vendas.begin(), vendas.end(),
                     [](const VendaDto& a, const VendaDto& b) { return a.codigoVenda.value_or(0) < b.codigoVenda.value_or(0); });
    std::vector<VendaDto> comAcertos, soContas, semContas;
    // The sales are moved into the groups, so the elements of vendas must not be read afterwards.
    // Having no receivables is tested first, so such a sale lands in semContas even with
    // settlements.
    for (VendaDto& v : vendas) {
        if (v.contasPagarReceber.isEmpty()) semContas.push_back(std::move(v));
        else if (!v.recebimentosPagamentos.empty()) comAcertos.push_back(std::move(v));
        else soContas.push_back(std::move(v));
    }
    ContaPagarReceberRepositoryLocal contas;
    const auto contasDe = [](const std::vector<VendaDto>& lista) {
        std::vector<ContaPagarReceberDto> out;
        for (const VendaDto& v : lista)
            for (const VendaContaPagarReceberDto& c : v.contasPagarReceber) {
                ContaPagarReceberDto conta = c;
                // A receivable without a sale id takes its sale's; one already set is kept.
                if (!conta.idVenda) conta.idVenda = v.base.id;
                out.push_back(std::move(conta));
            }
        return out;
    };
    repository->saveInBatch(soContas, batch);
    std::vector<ContaPagarReceberDto> deSoContas = contasDe(soContas);
    contas.saveInBatch(deSoContas, batch);
    // Handled one by one, so each sale's receivables enter the batch before the next sale.
    for (VendaDto& v : comAcertos) {
        std::vector<VendaDto> uma{v};
        repository->saveInBatch(uma, batch);
        std::vector<ContaPagarReceberDto> suas = contasDe(uma);
        contas.saveInBatch(suas, batch);
    }
    repository->saveInBatch(semContas, batch);
}

// These match the extern template declarations in the header; dropping one would leave its members
// undefined at link time.
template class BaseSincService<VendaDto, VendaContract>;
template class EntidadeSincService<VendaDto, VendaContract, VendaRepositoryLocal>;
template class EntidadeComCarga<VendaDto, VendaContract, VendaRepositoryLocal>;
