/*
 * Holds the synchronisation steps that need no record type: sending one queued change, applying
 * one received change, and paging whole tables down or up, with the typed work passed in as
 * callables. After them come the hooks of single services, which fetch missing related records,
 * keep the device's own columns, or start and stop pollers through ganchos_. A received change
 * keeps a fixed order: fetch, hook before saving, one transaction, hook after the commit.
 */
#include "modules/administrativo/sincronizacao/submodules/entidades/entidades_sinc_services.h"

#include <QDebug>
#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/dtos/sincronizacao_dto.h"
#include "modules/busca_preco/busca_preco_encrypter_aes.h"
#include "modules/pesavio/pesavio_encrypter_aes.h"

namespace sinc {

// Each arg() fills the lowest marker left, so the calls must follow the order of the markers:
// "clientes", 200 and 450 give "Sincronizando clientes" and "200 de 450 baixados".
QString textoBaixando(const QString& descricao, qint64 recebidos, qint64 total)
{
    return QStringLiteral("Sincronizando %1\n%2 de %3 baixados").arg(descricao).arg(recebidos).arg(total);
}

QString textoEnviando(const QString& descricao, qint64 enviados, qint64 total)
{
    return QStringLiteral("Enviando %1\n%2 de %3 já enviados.").arg(descricao).arg(enviados).arg(total);
}

void paginaSemRegistro(const QString& endPoint)
{
    throw SincContractException(endPoint, QStringLiteral("registro"), QStringLiteral("página sem registro"));
}

// The steps of the entity services that do not depend on the record type.

void enviarConforme(const SincronizacaoDto& fila, const FuncaoRef<void()>& post, const FuncaoRef<void()>& put)
{
    // A queue row without an operation becomes an empty text, matches neither branch and sends
    // nothing.
    const QString operacao = fila.operacao.value_or(QString());
    if (operacao == QLatin1String("insert")) {
        try {
            // Only a conflict leads to the put; any other error, or one raised by that put, goes
            // to the caller.
            post();
        } catch (const ConflictException&) {
            // A POST that reached the server before a stop or a crash left the row queued:
            // the record is there already, so it is written over once.
            put();
        }
    } else if (operacao == QLatin1String("update")) {
        put();
    }
}

void aplicarMudanca(const SincronizacaoContract& mudanca, const ISincService::NaTransacaoDaMudanca& junto, bool doDispositivo,
                    const PassosDaMudanca& passos)
{
    const SincronizacaoDto m = mudanca.record.value_or(SincronizacaoDto{});
    bool lido = false;
    try {
        // NoContentException leaves lido false, so an empty answer and a false result are treated
        // alike.
        lido = passos.buscar(m.idEntidade.value_or(QString()));
    } catch (const NoContentException&) {
    }
    // Made by this device: already in its database.
    if (doDispositivo && lido && mudanca.idDispositivo && *mudanca.idDispositivo == BaseCentralizadaContext::idDispositivo()) {
        // The record and both hooks are skipped, but junto is still handed on.
        gravarSemMudanca(junto);
        return;
    }
    // Thrown before the transaction opens, so junto does not run for a change whose record could
    // not be read.
    if (!lido) throw AppException(QStringLiteral("Erro ao buscar dado na sincronização."));
    // Before the transaction: a hook may ask the server for related records.
    passos.antesDeSalvar();
    {
        // The inner block destroys txn before depoisDeSalvar runs, so that hook works outside the
        // transaction.
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        const bool novo = !passos.existe(txn);
        const QString operacao = m.operacao.value_or(QString());
        if (operacao == QLatin1String("insert")) {
            // An insert for a row already here writes nothing: a change delivered twice leaves the
            // local row as it is.
            if (novo) passos.salvar(txn);
        } else if (operacao == QLatin1String("update")) {
            // An update for a row this device never stored is saved as a new one.
            if (novo) passos.salvar(txn);
            else passos.atualizar(txn);
        }
        // Runs even when no record was written, and before the commit, so that its work and the
        // record's become final together.
        junto(txn);
        txn.commit();
    }
    passos.depoisDeSalvar();
}

// Returns the positions of n records in creation order. An empty result means that they already
// are in order, not that there are none. Dates of 10:00, 09:00 and none give {2, 1, 0}.
std::vector<std::size_t> ordemPorCriacao(std::size_t n, const FuncaoRef<const std::optional<QDateTime>&(std::size_t)>& criado)
{
    const auto antes = [&](std::size_t a, std::size_t b) {
        const std::optional<QDateTime>& x = criado(a);
        const std::optional<QDateTime>& y = criado(b);
        // A missing date sorts before a present one, and two missing dates count as equal. That
        // keeps the strict weak ordering std::stable_sort requires.
        if (!x) return bool(y);
        if (!y) return false;
        return *x < *y;
    };
    bool ordenada = true;
    // Comparing neighbours is enough to prove the order, and the loop stops at the first pair that
    // breaks it. With n of 0 or 1 it does not run.
    for (std::size_t i = 1; i < n && ordenada; ++i) ordenada = !antes(i, i - 1);
    if (ordenada) return {};
    std::vector<std::size_t> ordem(n);
    for (std::size_t i = 0; i < n; ++i) ordem[i] = i;
    // Stable, so records with equal dates keep the order they came in.
    std::stable_sort(ordem.begin(), ordem.end(), antes);
    return ordem;
}

void buscarPaginas(ISincService& servico, const ICargaInicialSinc::Progresso& progresso, const ICargaInicialSinc::AoTerminar& aoTerminar,
                   qint64 total, const FuncaoRef<void()>& limpar, const FuncaoRef<qint64(qint64, Batch&)>& pagina)
{
    // One transaction covers the clearing, the pages and aoTerminar. With a total of 450 and pages
    // of 200, pagina is asked for offsets 0, 200 and 400, and the last page brings 50.
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    // Runs even when total is 0: the loop is then skipped and the cleared table is committed.
    limpar();
    qint64 recebidos = 0;
    while (recebidos < total) {
        progresso(textoBaixando(servico.getDescricaoEntidade(), recebidos, total));
        Batch batch;
        const qint64 n = pagina(recebidos, batch);
        // Without this stop, an empty page would leave recebidos unchanged and the same offset
        // would be asked for again without end.
        if (n == 0) break;
        // Runs the page's rows on the transaction's own handle; txn.commit() below makes them
        // final.
        batch.commit(txn.db());
        recebidos += n;
    }
    if (aoTerminar) aoTerminar(txn);
    txn.commit();
}

void enviarPaginas(ISincService& servico, const ICargaInicialSinc::Progresso& progresso, qint64 total, const FuncaoRef<QString()>& colunaId,
                   const FuncaoRef<qint64(const QueryOptions&, std::optional<QString>&)>& ler, const FuncaoRef<void()>& enviar)
{
    // No position is kept between calls: each run begins with limparTabela and the first key.
    servico.limparTabela();
    qint64 enviados = 0;
    std::optional<QString> ultimo;
    while (enviados < total) {
        // Pages by key after the last one sent: an offset would re-read every earlier row.
        QueryOptions o;
        o.deleted = true;
        o.limit = servico.dadosPorRequisicao();
        // The order and the filter below must use the same unique column. With a limit of 2 and
        // keys a, b and c, the first read gives a and b, and the second asks for keys above b and
        // gets c.
        o.orderBy = colunaId();
        if (ultimo) {
            o.where = colunaId() + QStringLiteral(" > ?");
            o.whereArgs = {*ultimo};
        }
        // ler moves ultimo to the page's last key. The rows themselves stay with the caller, whose
        // enviar sends them.
        const qint64 n = ler(o, ultimo);
        // Rows deleted meanwhile: the count is never reached.
        if (n == 0) break;
        // Without a last key the next query would have no filter and read the first page again.
        if (!ultimo) break;
        // Shown before the page is sent, so the first text says 0.
        progresso(textoEnviando(servico.getDescricaoEntidade(), enviados, total));
        // Sorted by creation before it is sent.
        enviar();
        enviados += n;
    }
}

}  // namespace sinc

void ConfiguracaoFiscalSincContract::fromJson(const nlohmann::ordered_json& json)
{
    // The byte-level contract cannot read a JSON tree, so the tree is written out as text and
    // parsed again.
    const ConfiguracaoFiscalContract c = ConfiguracaoFiscalContract::fromJson(QByteArray::fromStdString(json.dump()));
    record = c.record;
    idDispositivo = c.idDispositivo;
}

// Takes the same detour through text in reverse. Without a record the inner contract keeps its
// default one, and a missing device id is passed as an empty text.
nlohmann::ordered_json ConfiguracaoFiscalSincContract::toJson() const
{
    ConfiguracaoFiscalContract c;
    if (record) c.record = *record;
    c.idDispositivo = idDispositivo.value_or(QString());
    return nlohmann::ordered_json::parse(c.toJson().toStdString());
}

// Same round trip through text as the fiscal contract.
void FinanceiroConfigSincContract::fromJson(const nlohmann::ordered_json& json)
{
    const FinanceiroConfigContract c = FinanceiroConfigContract::fromJson(QByteArray::fromStdString(json.dump()));
    record = c.record;
    idDispositivo = c.idDispositivo;
}

nlohmann::ordered_json FinanceiroConfigSincContract::toJson() const
{
    FinanceiroConfigContract c;
    if (record) c.record = *record;
    c.idDispositivo = idDispositivo.value_or(QString());
    return nlohmann::ordered_json::parse(c.toJson().toStdString());
}

BuscaPrecoConfigContract BuscaPrecoConfigSincService::createContract(std::optional<BuscaPrecoConfigDto> record) const
{
    // Each contract gets an encrypter of its own and this device's id.
    return BuscaPrecoConfigContract(std::move(record), BaseCentralizadaContext::idDispositivo(),
                                    std::make_shared<BuscaPrecoEncrypterAes>());
}

PesavioConfigContract PesavioConfigSincService::createContract(std::optional<PesavioConfigDto> record) const
{
    return PesavioConfigContract(std::move(record), BaseCentralizadaContext::idDispositivo(), std::make_shared<PesavioEncrypterAes>());
}

void GrupoSincService::onSincToCloud(ProdGrupoDto& grupo)
{
    for (ProdSubgrupoDto& s : grupo.prodSubgrupos) {
        // Overwrites what the caller had in complementos with a fresh local read; a subgroup
        // without an id gets an empty list.
        std::vector<ProdComplementoDto> lidos;
        if (s.base.id) lidos = complementos_->getByIdSubgrupo(*s.base.id);
        s.complementos = SharedList<ProdComplementoDto>(std::move(lidos));
    }
    // Comes last, so the base hook sees the group with its lists filled.
    GrupoSincServiceBase::onSincToCloud(grupo);
}

void PontoImpressaoConfigSincService::desvincularMonitorKds(const PontoImpressaoConfigDto& ponto)
{
    const QString caminho = endPoint() + QStringLiteral("/desvincular-monitor-kds/") + sinc::segmento(ponto.base.id.value_or(QString()));
    try {
        // An answer without content counts as success; other errors reach the caller.
        api_.put(caminho);
    } catch (const NoContentException&) {
    }
}

namespace {

// Given as the device id of changes made up here. aplicarMudanca does not save a change that
// carries this device's own id, so this one has to differ from it.
const QString kUuidNulo = QStringLiteral("00000000-0000-0000-0000-000000000000");

// A change made up here: the related record fetched and stored through its own service.
SincronizacaoContract mudancaLocal(const QString& entidade, const QString& id, const char* operacao,
                                   const std::optional<QString>& dispositivo)
{
    SincronizacaoDto m;
    m.nomeEntidade = entidade;
    m.idEntidade = id;
    // aplicarMudanca stores a record only for "insert" and "update"; another word would write
    // nothing.
    m.operacao = QString::fromLatin1(operacao);
    return SincronizacaoContract(m, dispositivo);
}

// The callback does nothing because the change was made here and has no work of its own to add to
// the transaction.
template <typename S>
void buscar(S& servico, const QString& id, const char* operacao, const std::optional<QString>& dispositivo)
{
    servico.sincFromCloud(mudancaLocal(servico.getNomeEntidade(), id, operacao, dispositivo), [](Transaction&) {});
}

}  // namespace

void ProdutoSincService::antesDeSalvar(ProdutoDto& produto)
{
    // The unit, group and subgroup objects must be set on entry; only their ids are tested below.
    const std::optional<QString> unidade = produto.prodUnidade->base.id;
    const std::optional<QString> grupo = produto.prodGrupo->base.id;
    const std::optional<QString> subgrupo = produto.prodSubgrupo->base.id;
    if (!unidade || !grupo || !subgrupo)
        throw AppException(QStringLiteral("Produto sem unidade, grupo ou subgrupo na sincronização."));
    // Each fetch is tied to a service pointer: a null one turns that check off.
    if (unidades && !unidades->repository->dataExists(unidade)) buscar(*unidades, *unidade, "insert", kUuidNulo);
    if (grupos && !grupos->repository->dataExists(grupo)) buscar(*grupos, *grupo, "insert", kUuidNulo);
    // Asked only after the group step, since a group just inserted may have brought the subgroup
    // along.
    const bool temSubgrupo = !SQFLiteHelper::getDb()
                                  ->query(QStringLiteral("SELECT 1 FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {*subgrupo})
                                  .empty();
    // The group's record carries its subgroups: updating it inserts the missing one.
    if (grupos && !temSubgrupo) buscar(*grupos, *grupo, "update", kUuidNulo);
    // Unlike the unit, group and subgroup, a print point may be missing from the product.
    if (pontos && produto.pontoImpressao && produto.pontoImpressao->base.id &&
        !pontos->repository->dataExists(produto.pontoImpressao->base.id))
        buscar(*pontos, *produto.pontoImpressao->base.id, "insert", kUuidNulo);
    ProdutoSincServiceBase::antesDeSalvar(produto);
}

void NfeConfigSincService::manterColunasDoDispositivo(NfeConfigDto& d, const NfeConfigDto& l)
{
    // These columns are replaced even when the local value is empty; the last four below only fill
    // gaps. A downloaded serieNfce of 5 over a local 2 ends as 2, while a downloaded versaoQrCode
    // stays.
    d.nfcHabilitada = l.nfcHabilitada;
    d.ambiente = l.ambiente;
    d.dataHoraEntradaEmContingencia = l.dataHoraEntradaEmContingencia;
    d.informacoesPosHabilitado = l.informacoesPosHabilitado;
    d.obrigatorioInformarInstituicaoFinanceira = l.obrigatorioInformarInstituicaoFinanceira;
    d.obrigatorioInformarBandeiraCartao = l.obrigatorioInformarBandeiraCartao;
    d.obrigatorioInformarNumeroAutorizacao = l.obrigatorioInformarNumeroAutorizacao;
    d.justificativaContingenciaNfce = l.justificativaContingenciaNfce;
    d.serieNfce = l.serieNfce;
    d.serieNfe = l.serieNfe;
    d.tipoEmissaoNfce = l.tipoEmissaoNfce;
    // Keeping the series and last numbers stops a download from moving this device's numbering.
    d.ultimoNumeroNfce = l.ultimoNumeroNfce;
    d.ultimoNumeroNfe = l.ultimoNumeroNfe;
    // A text that is present but empty counts as missing, so it does not hide the local one.
    const auto vazio = [](const std::optional<QString>& t) { return !t || t->isEmpty(); };
    if (!d.imprimirComprovanteNaoFiscal) d.imprimirComprovanteNaoFiscal = l.imprimirComprovanteNaoFiscal;
    if (vazio(d.motivoCancelamentoNfce)) d.motivoCancelamentoNfce = l.motivoCancelamentoNfce;
    if (vazio(d.informacoesAdicionais)) d.informacoesAdicionais = l.informacoesAdicionais;
    if (!d.versaoQrCode) d.versaoQrCode = l.versaoQrCode;
}

void NfeConfigSincService::antesDeSalvar(NfeConfigDto& config)
{
    // Without a local row there is nothing to keep, and the record goes on as downloaded.
    const std::optional<NfeConfigDto> local = repository->getFirst();
    if (local) manterColunasDoDispositivo(config, *local);
    NfeConfigSincServiceBase::antesDeSalvar(config);
}

void NfeConfigSincService::buscarCargaInicial(const Progresso& progresso, const AoTerminar& aoTerminar)
{
    NfeConfigSincServiceBase::buscarCargaInicial(progresso, aoTerminar);
    // Reached only if the base download did not throw.
    if (ganchos_ && ganchos_->recarregarConfigNfe) ganchos_->recarregarConfigNfe();
}

namespace {
void pollerConforme(const QString& idDispositivoPolling, const std::shared_ptr<GanchosSinc>& g, const std::function<void()>& iniciar,
                    const std::function<void()>& parar, std::chrono::milliseconds atraso)
{
    // Without hooks nothing is started or stopped.
    if (!g) return;
    if (idDispositivoPolling == BaseCentralizadaContext::idDispositivo()) {
        if (!iniciar) return;
        // The start is delayed when adiar is set and immediate otherwise; stopping is never
        // delayed.
        if (g->adiar) g->adiar(atraso, iniciar);
        else iniciar();
    } else if (parar) {
        parar();
    }
}
}  // namespace

void ConfiguracaoIFoodSincService::depoisDeSalvar(const ConfiguracaoIFoodDto& config)
{
    // The functions are read from ganchos_ only when it is set, and pollerConforme skips an empty
    // one.
    pollerConforme(config.idDispositivoPolling, ganchos_, ganchos_ ? ganchos_->iniciarPollerIFood : nullptr,
                   ganchos_ ? ganchos_->pararPollerIFood : nullptr, kAtrasoPoller);
}

void CatalogoOnlineSincService::depoisDeSalvar(const ConfiguracaoCatalogoDto& config)
{
    pollerConforme(config.idDispositivoPolling, ganchos_, ganchos_ ? ganchos_->iniciarPollerCatalogo : nullptr,
                   ganchos_ ? ganchos_->pararPollerCatalogo : nullptr, kAtrasoPoller);
}

void ConfigMesasComandasSincService::depoisDeSalvar(const ConfigMesasComandasDto& config)
{
    // The record is already saved at this point, so a std::exception from the hook is logged and
    // the base hook still runs.
    try {
        if (ganchos_ && ganchos_->configMesasComandas) ganchos_->configMesasComandas(config);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace(), true);
    }
    ConfigMesasComandasSincServiceBase::depoisDeSalvar(config);
}
