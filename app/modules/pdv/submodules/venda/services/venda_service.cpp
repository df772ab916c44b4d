/*
 * Saves, checks, cancels and deletes sales, keeping the local database, the centralised base and
 * the receivables in step. Work is done on a copy of the sale: remote calls come first, then one
 * local transaction writes or deletes the rows, and the caller's record is replaced, if at all,
 * after that. Sale numbers come from a counter per device that all saves share under a mutex, and
 * a failed save hands its number back. Attendance and delivery sales also get a raised version and
 * go to the centralised base when it is active. Cancelling adds the deletion rules and the fiscal
 * note ahead of the same deletion steps.
 */
#include "modules/pdv/submodules/venda/services/venda_service.h"

#include <nlohmann/json.hpp>

#include "modules/coleta_dados/coleta_erros_util.h"
#include "modules/pdv/submodules/venda/submodules/transacao/repositories/venda_forma_pagamento_transacao_repository_local.h"
#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"
#include "shared/utils/uuid_generator.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Lower case because it is spliced into the middle of the messages below, as in "da negociação.".
const QString kNegociacaoMin = QStringLiteral("Negociação").toLower();

// One text for both the exception in validarVenda and the analytics event sent just before it, so
// the report can be matched to what the operator saw.
QString kMensagemFormasNaoCarregadas()
{
    return QStringLiteral("Não é possível salvar a ") + kNegociacaoMin + QStringLiteral(", pois existem formas de pagamento não carregadas.");
}

// An absent id becomes an empty string here, so a caller that needs a real id must check for it
// first.
QString vsId(const std::optional<QString>& id) { return id.value_or(QString()); }

// The stored items keep the operator records they were sent with.
void vsManterOperadores(VendaDto& resposta, const VendaDto& enviada)
{
    for (auto& item : resposta.vendaItens) {
        // Cleared before the search, so an item that was not in the sent sale ends with no
        // operator instead of whatever the answer carried.
        item.operador.reset();
        for (const auto& e : enviada.vendaItens)
            if (e.base.id == item.base.id) {
                item.operador = e.operador;
                break;
            }
    }
}

// Ids given before any remote call, so the receivables prepared then name their sale and payments.
void vsDarIds(VendaDto& v)
{
    // Ids already present are kept; a null and an empty id both count as missing.
    if (!v.base.id || v.base.id->isEmpty()) v.base.id = UuidGenerator::v1();
    for (auto& p : v.pagamento.formasPagamento)
        if (!p.base.id || p.base.id->isEmpty()) p.base.id = UuidGenerator::v1();
}

nlohmann::ordered_json vsTempo(const std::optional<QDateTime>& t)
{
    // An absent time is sent as a JSON null, not as an empty text.
    if (!t) return nullptr;
    return DbTime::toText(*t).toStdString();
}

}  // namespace

void VendaAnalyticsColetaErros::validacaoVenda(const VendaDto& venda, const QString& mensagem)
{
    ColetaErrosUtil::validacaoVenda(mensagem, Logger::currentStackTrace(), venda);
}

void VendaAnalyticsColetaErros::vendaComFormasPagamentoIndevidas(const VendaDto& salva, const VendaDto& enviada)
{
    // The sales go in the reverse order of this method's parameters, sent first and stored second.
    // Both have the same type, so the compiler would not notice a swap.
    ColetaErrosUtil::vendaComFormasPagamentoIndevidas(kMensagemFormasNaoCarregadas(), Logger::currentStackTrace(), enviada, salva);
}

// The base class is initialised before the members, so it is given the repository pointer before
// repo_ moves from it. contas, analytics and diasContingencia fall back to defaults; sinc, notas
// and catalogo may stay null and are tested where they are needed.
VendaService::VendaService(Dependencias d)
    : BaseService<VendaDto>(d.repository),
      repo_(std::move(d.repository)),
      contas_(d.contas ? std::move(d.contas) : std::make_shared<ContaPagarReceberService>()),
      sinc_(std::move(d.sinc)),
      notas_(std::move(d.notas)),
      catalogo_(std::move(d.catalogo)),
      analytics_(d.analytics ? std::move(d.analytics) : std::make_shared<VendaAnalyticsColetaErros>()),
      diasContingencia_(d.diasContingencia ? std::move(d.diasContingencia) : [] { return -1; }),
      fiscal_(std::move(d.fiscal))
{
    if (!repo_) throw ArgumentError(QStringLiteral("repository"), QStringLiteral("Must not be null"));
}

// Decides which sales have their version raised on saving and deleting and which the three hooks
// below send out; for any other type the hooks return the sale as it came.
bool VendaService::compartilhadaNaHora(const VendaDto& v)
{
    return v.tipoVenda == EnumTipoVenda::atendimento || v.tipoVenda == EnumTipoVenda::delivery;
}

// Passing this proves that sinc_ is set just for a shared sale with the base active. The hooks
// dereference sinc_ on that ground, so the code here calls them under an ativada() check.
void VendaService::exigirSinc(const VendaDto& v) const
{
    if (compartilhadaNaHora(v) && BaseCentralizadaContext::ativada() && !sinc_)
        throw AppException(QStringLiteral("A base centralizada está ativa, mas o envio de vendas a ela não está disponível."));
}

int VendaService::reservarCodigoVenda(int dispositivo, Transaction* txn)
{
    // Held across the repository read as well as the map update; otherwise two saves could read
    // the same next number and both take it.
    std::lock_guard lock(numeros_);
    // A device not seen before starts at 0, so its first number is at least 1.
    int& ultimo = ultimoCodigoDado_[dispositivo];
    // The stored maximum misses numbers given to saves that have not committed. If the repository
    // answers 58 while 58 is already handed out, max(58, 58 + 1) gives 59.
    const int n = std::max(repo_->getProximoCodigoVenda(txn, dispositivo), ultimo + 1);
    ultimo = n;
    // A save that fails gives its number back while no later one was handed out.
    if (txn) txn->onRollback([this, dispositivo, n] { liberarCodigoVenda(dispositivo, n); });
    return n;
}

// Takes a number back if it is still the last one given. With 58 and 59 handed out, releasing 59
// sets the counter to 58, while releasing 58 changes nothing, so 59 cannot be given twice.
void VendaService::liberarCodigoVenda(int dispositivo, int n)
{
    std::lock_guard lock(numeros_);
    auto it = ultimoCodigoDado_.find(dispositivo);
    if (it != ultimoCodigoDado_.end() && it->second == n) it->second = n - 1;
}

VendaDto VendaService::onPostBaseCentralizada(const VendaDto& venda)
{
    if (!compartilhadaNaHora(venda)) return venda;
    exigirSinc(venda);
    // The caller goes on with the answer, so what is written locally is the sale as the base
    // returned it, apart from the operators restored below.
    VendaDto resposta = sinc_->post(venda);
    vsManterOperadores(resposta, venda);
    return resposta;
}

// The transaction is ignored: the request takes no part in it, and a local rollback does not undo
// it.
VendaDto VendaService::onPutBaseCentralizada(const VendaDto& venda, Transaction*)
{
    if (!compartilhadaNaHora(venda)) return venda;
    exigirSinc(venda);
    VendaDto resposta = sinc_->put(venda);
    vsManterOperadores(resposta, venda);
    return resposta;
}

// Both paths return a value, which is why the callers here dereference the result without a test.
std::optional<VendaDto> VendaService::onDeleteBaseCentralizada(const VendaDto& venda)
{
    if (!compartilhadaNaHora(venda)) return venda;
    exigirSinc(venda);
    VendaDto enviada = venda;
    // A deletion reaches the base as an ordinary PUT whose records carry their deletion times.
    // They are set on a copy, so the argument stays as it was.
    repo_->setDataHoraDeletadoInParentAndChildDtos(enviada);
    VendaDto resposta = sinc_->put(enviada);
    vsManterOperadores(resposta, enviada);
    return resposta;
}

// Chooses between insert and update. `novo` must be the flag read before ids were assigned, since
// by now a new sale has an id too. With the base off, a sale that is not new is updated without
// looking it up.
void VendaService::escreverLocal(VendaDto& v, bool novo, bool ativa, Transaction& txn)
{
    if (novo) {
        v.base.id = repo_->saveInTransaction(v, txn, ativa);
    } else if (!ativa || repo_->dataExists(v.base.id, &txn)) {
        repo_->updateInTransaction(v, txn, ativa);
    } else {
        // Known to the centralised base, not yet to this database.
        repo_->saveInTransaction(v, txn, ativa);
    }
}

VendaDto VendaService::saveOrUpdate(const VendaDto& venda, const std::vector<VendaDto>& vendasFinalizadas)
{
    return salvar(venda, vendasFinalizadas, {});
}

// Passing no sales to finalise keeps salvar off its finalizarAtendimentos path, which would return
// without running naTransacao.
VendaDto VendaService::saveOrUpdateComTransacao(const VendaDto& venda, const std::function<void(Transaction&)>& naTransacao)
{
    return salvar(venda, {}, naTransacao);
}

// Order matters here: number and version, ids, receivables, remote calls, then the local
// transaction. A failure in the last step undoes the local rows but not what was already sent.
VendaDto VendaService::salvar(const VendaDto& venda, const std::vector<VendaDto>& vendasFinalizadas,
                              const std::function<void(Transaction&)>& naTransacao)
{
    VendaDto v = venda;
    std::optional<int> reservado;
    // Gives the reserved number back on any exit that leaves `reservado` set, exceptions included.
    // It is declared before the transaction and so destroyed after it: the rollback is finished
    // before the number becomes free.
    struct Devolver {
        VendaService* s;
        VendaDto& v;
        std::optional<int>& n;
        ~Devolver()
        {
            if (n && v.codigoDispositivo) s->liberarCodigoVenda(*v.codigoDispositivo, *n);
        }
    } devolver{this, v, reservado};
    // Reserves with no transaction open, so there is no rollback hook; `devolver` has to cover the
    // failure.
    auto reservar = [&] {
        if (!v.codigoDispositivo) v.codigoDispositivo = repo_->codigoDispositivo();
        v.codigoVenda = reservarCodigoVenda(*v.codigoDispositivo);
        reservado = v.codigoVenda;
    };
    if (compartilhadaNaHora(v)) {
        // A shared sale needs its number before it is sent to the base, so it cannot wait for the
        // local transaction.
        if (!v.codigoVenda) reservar();
        VendaRepositoryLocal::incrementarVersao(&v);
        // This path returns early: the sale gets no ids from vsDarIds, no receivables are
        // prepared, and its payment orders keep their status.
        if (v.finalizacaoAtendimentos && !vendasFinalizadas.empty()) {
            VendaDto salva = finalizarAtendimentos(std::move(v), vendasFinalizadas);
            reservado.reset();
            return salva;
        }
    }
    for (auto& o : v.ordensPagamento)
        if (o.status == EnumStatusOrdemPagamento::importada) o.status = EnumStatusOrdemPagamento::finalizada;

    const bool ativa = BaseCentralizadaContext::ativada();
    // Read before vsDarIds fills in the ids, so it reflects the record as the caller passed it.
    const bool novo = v.base.isNew();
    exigirSinc(v);
    vsDarIds(v);
    // The receivables are prepared before any remote call. A new one travels with its document,
    // so then the sale needs its number first; otherwise a counter sale's number is read inside
    // its transaction.
    std::vector<ContaPagarReceberDto> contas = contas_->prepararContasReceberVenda(v);
    const bool contasNovas = std::any_of(contas.begin(), contas.end(), [](const auto& c) { return c.base.isNew(); });
    // Shared sales already have a number at this point, so this serves the other types. With the
    // base off or no new receivable, numbering waits for the transaction.
    if (ativa && contasNovas && !v.codigoVenda) {
        reservar();
        // Pointers into `contas`, so numbering changes the very records sent below; the vector
        // must not grow while they are in use.
        std::vector<ContaPagarReceberDto*> novas;
        for (auto& c : contas)
            if (c.base.isNew()) novas.push_back(&c);
        ContaPagarReceberService::numerarDocumentos(novas, *v.codigoDispositivo, *v.codigoVenda);
    }
    // The network first, with no transaction open: a slow server holds no other save.
    if (ativa) v = novo ? onPostBaseCentralizada(v) : onPutBaseCentralizada(v, nullptr);
    // From here on `remotas` holds the receivables to store, and its `novo` flag tells the new
    // ones apart.
    std::vector<ContaPagarReceberRemota> remotas = contas_->enviarContasReceberVenda(contas);

    auto db = SQFLiteHelper::getDb();
    // Immediate takes SQLite's write lock at the start, so no other connection can write between
    // reading the next number and storing the sale with it.
    Transaction txn(*db, Transaction::Kind::Immediate);
    if (!v.codigoVenda) {
        if (!v.codigoDispositivo) v.codigoDispositivo = repo_->codigoDispositivo(&txn);
        // Reserved with the transaction, so its rollback hook returns the number; `reservado`
        // stays empty and the number is not released twice.
        v.codigoVenda = reservarCodigoVenda(*v.codigoDispositivo, &txn);
        std::vector<ContaPagarReceberDto*> novas;
        for (auto& r : remotas)
            if (r.novo) novas.push_back(&r.record);
        ContaPagarReceberService::numerarDocumentos(novas, *v.codigoDispositivo, *v.codigoVenda);
    }
    escreverLocal(v, novo, ativa, txn);
    contas_->salvarContasReceberVenda(remotas, txn);
    // The charges this sale holds are recorded now: their pending rows go with the same commit.
    QStringList pagamentos;
    for (const auto& f : v.pagamento.formasPagamento)
        if (f.base.id) pagamentos << *f.base.id;
    TransacaoPendenteRepositoryLocal().removerDosPagamentos(pagamentos, txn);
    // Runs after the sale, its receivables and the pending charges are handled; an exception here
    // skips the commit and discards them all.
    if (naTransacao) naTransacao(txn);
    txn.commit();
    // The number now belongs to a stored sale, so `devolver` must find nothing to release.
    reservado.reset();
    v.contasPagarReceber.clear();
    for (const auto& r : remotas) {
        VendaContaPagarReceberDto conta;
        // Assigns just the base part of the record; the fields that VendaContaPagarReceberDto adds
        // keep their defaults.
        static_cast<ContaPagarReceberDto&>(conta) = r.record;
        v.contasPagarReceber.append(conta);
    }
    return v;
}

// Replaces finished attendances with the one sale that takes them in. Both arguments are copies,
// so the deletion marks and raised versions do not reach the caller's list.
VendaDto VendaService::finalizarAtendimentos(VendaDto venda, std::vector<VendaDto> finalizadas)
{
    std::vector<VendaItemTransferenciaDto> transferencias;
    for (const auto& item : venda.vendaItens)
        if (item.vendaItemTransferencia && item.vendaItemTransferencia->operacao == EnumOperacaoTransferencia::finalizacaoAtendimentos)
            transferencias.push_back(*item.vendaItemTransferencia);
    for (auto& f : finalizadas) {
        repo_->setDataHoraDeletadoInParentAndChildDtos(f);
        VendaRepositoryLocal::incrementarVersao(&f);
    }
    // Sent before the transaction opens, so a refusal by the base leaves the local rows untouched.
    // Unlike post and put, this call returns no sale, and the local copy is what gets stored.
    if (BaseCentralizadaContext::ativada()) {
        exigirSinc(venda);
        sinc_->finalizarAtendimentos(venda, finalizadas);
    }
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db, Transaction::Kind::Immediate);
    // Deletions, the resulting sale and its transfers share one commit, so the attendances cannot
    // vanish without the sale that replaces them.
    for (auto& f : finalizadas) repo_->deleteInTransaction(f, txn);
    if (venda.base.isNew()) venda.base.id = repo_->saveInTransaction(venda, txn, false);
    else repo_->updateInTransaction(venda, txn, false);
    for (auto& t : transferencias) transferencias_.saveInTransaction(t, txn, false);
    txn.commit();
    return venda;
}

void VendaService::validarVenda(const VendaDto& v)
{
    VendaRegras::validarVenda(v, diasContingencia_());

    // Keeps the comparison below for sales that do have a card payment; without it a sale with a
    // negative total and no card would fail, as 0 is above the total.
    bool temCartao = false;
    double cartao = 0;
    for (const auto& p : v.pagamento.formasPagamento)
        if (!p.base.isDeleted() && p.formaPagamento && FormaPagamento::isCartao(*p.formaPagamento)) {
            temCartao = true;
            cartao += p.valor;
        }
    // Rounded first because a sum of doubles can land slightly high: 0.1 + 0.2 exceeds 0.3 before
    // rounding. Cards of 30.00 and 20.10 on a total of 50.00 give 50.10 and are refused.
    if (temCartao && DoubleExtension::toRound(cartao, 2) > v.valorTotal)
        throw AppException(QStringLiteral("O valor pago em \"Cartão\" não pode ultrapassar o valor total da ") + kNegociacaoMin +
                           QLatin1Char('.'));

    // Pending orders block a sale that is being finished; an open sale may still hold them.
    if (v.dataHoraFinalizada)
        for (const auto& o : v.ordensPagamento)
            if (o.status == EnumStatusOrdemPagamento::pendente)
                throw AppException(QStringLiteral("Existem ordens de pagamento pendentes na ") + kNegociacaoMin + QLatin1Char('.'));

    // Guards against saving a stored delivery from a partly loaded record, which would lose
    // payments. Each live stored payment must be found by id in the sale passed in.
    if (v.tipoVenda == EnumTipoVenda::delivery && !v.base.isNew() && v.base.id) {
        if (const auto salva = repo_->getById(v.base.id)) {
            for (const auto& p : salva->pagamento.formasPagamento) {
                if (p.base.isDeleted()) continue;
                bool presente = false;
                // The deletion mark is not looked at here: a payment removed on purpose passes as
                // long as it stays in the list marked as deleted.
                for (const auto& e : v.pagamento.formasPagamento)
                    if (e.base.id == p.base.id) presente = true;
                if (!presente) {
                    analytics_->vendaComFormasPagamentoIndevidas(*salva, v);
                    throw AppException(kMensagemFormasNaoCarregadas());
                }
            }
        }
    }

    if (v.dataHoraFinalizada && v.valorPago >= v.valorTotal && v.base.dataHoraCriado) {
        const QDateTime criado = *v.base.dataHoraCriado;
        // For a sale created at 15:00:00, finishing at 14:00:00 passes and 13:59:59 is refused.
        // The check applies to paid sales with a known creation time.
        if (*v.dataHoraFinalizada < criado.addSecs(-3600))
            throw AppException(QStringLiteral("A data e hora do dispositivo estão anteriores à data e hora de criação da venda (registrada "
                                              "em %1). Verifique se estão corretas. É permitida uma diferença de até 1 hora.")
                                   .arg(criado.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    }
}

void VendaService::verificarExclusao(const VendaDto& v) const
{
    // The delete trigger's own rules, checked before anything irreversible happens elsewhere.
    if (!v.dataHoraFinalizada) return;
    auto db = SQFLiteHelper::getDb();
    // Fetches the stored device of the sale and the latest cash register opening of that same
    // device; `abertura` is null when the device has none.
    const auto linhas = db->query(QStringLiteral("SELECT id_dispositivo, (SELECT MAX(fc.data_abertura) FROM fechamento_caixa fc "
                                                 "INDEXED BY idx_fechamento_caixa_id_dispositivo_data_abertura WHERE fc.id_dispositivo = venda.id_dispositivo) AS abertura FROM venda WHERE id_venda = ?"),
                                  {vsId(v.base.id)});
    // A sale this database does not hold has nothing to compare, so it passes.
    if (linhas.empty()) return;
    const Row& r = linhas.front();
    const bool compartilhada = v.tipoVenda == EnumTipoVenda::atendimento || v.tipoVenda == EnumTipoVenda::delivery;
    if (!compartilhada && r.optText(u"id_dispositivo") != v.idDispositivo)
        throw AppException(QStringLiteral("Não é possível excluir uma venda de outro dispositivo."));
    const QVariant abertura = r.value(u"abertura");
    // Compared as text, which relies on both sides sharing a format that sorts by time. A sale
    // finished at 09:00 is refused once the register was opened again at 10:00 that day; equal
    // times pass.
    if (!abertura.isNull() && DbTime::toText(*v.dataHoraFinalizada) < abertura.toString())
        throw AppException(QStringLiteral("Não é possível excluir uma venda de um caixa já fechado."));
}

// The shared core of the deletion methods. The caller owns the transaction and the commit, so
// receivables and sale go together or not at all.
void VendaService::excluirNaTransacao(VendaDto& v, Transaction& txn)
{
    contas_->desfazerContasPagarReceberVenda(vsId(v.base.id), txn);
    repo_->deleteInTransaction(v, txn);
}

void VendaService::deleteVenda(const VendaDto& venda)
{
    VendaDto v = venda;
    // Raised before sending, so the base receives the new version with the deletion.
    if (compartilhadaNaHora(v)) VendaRepositoryLocal::incrementarVersao(&v);
    if (BaseCentralizadaContext::ativada() && compartilhadaNaHora(v)) {
        exigirSinc(v);
        // The base comes first: if it refuses, the exception leaves the local sale in place. The
        // record it returns is the one deleted locally.
        v = *onDeleteBaseCentralizada(v);
    }
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db, Transaction::Kind::Immediate);
    excluirNaTransacao(v, txn);
    txn.commit();
}

void VendaService::deleteVendaInTransaction(const VendaDto& venda, Transaction& txn)
{
    // A request sent from here could not be undone if the caller's transaction rolled back, so a
    // shared sale is refused while the base is active.
    if (BaseCentralizadaContext::ativada() && compartilhadaNaHora(venda))
        throw AppException(QStringLiteral("Com a base centralizada ativa o registro é enviado a ela antes da transação local."));
    VendaDto v = venda;
    if (compartilhadaNaHora(v)) VendaRepositoryLocal::incrementarVersao(&v);
    excluirNaTransacao(v, txn);
}

void VendaService::deleteVendas(const std::vector<VendaDto>& vendas)
{
    const bool ativa = BaseCentralizadaContext::ativada();
    // Refused before anything is sent, so the base never holds half of the deletions.
    for (const VendaDto& v : vendas) exigirSinc(v);
    std::vector<VendaDto> excluir;
    excluir.reserve(vendas.size());
    for (const VendaDto& venda : vendas) {
        VendaDto v = venda;
        if (compartilhadaNaHora(v)) VendaRepositoryLocal::incrementarVersao(&v);
        if (ativa && compartilhadaNaHora(v)) v = *onDeleteBaseCentralizada(v);
        excluir.push_back(std::move(v));
    }
    try {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db, Transaction::Kind::Immediate);
        for (VendaDto& v : excluir) excluirNaTransacao(v, txn);
        txn.commit();
    } catch (const std::exception& e) {
        // A local rollback does not bring back what the base has already deleted, so the ids are
        // logged for the two sides to be reconciled.
        if (ativa) {
            QStringList ids;
            for (const VendaDto& v : excluir) ids << v.base.id.value_or(QString());
            Logger::saveLogFile(QStringLiteral("Vendas excluídas na base centralizada e não excluídas localmente: ") +
                                    ids.join(QStringLiteral(", ")) + QStringLiteral("\n") + QString::fromUtf8(e.what()),
                                Logger::currentStackTrace());
        }
        // Rethrown so the caller still learns that the local deletion failed.
        throw;
    }
}

// Serves implementations that do not override it. It raises instead of returning false, because
// false means that the note did not cancel.
bool IVendaService::cancelarComTransacao(const VendaDto&, const std::function<void(Transaction&)>&)
{
    throw AppException(QStringLiteral("O cancelamento da venda não está disponível."));
}

// Drops the result; a caller that must know whether the note cancelled has to use
// cancelarComTransacao.
void VendaService::cancelar(const VendaDto& venda) { cancelarComTransacao(venda, {}); }

// Goes from checks to effects: the local deletion rules, the fiscal note, the centralised base,
// then the local transaction. False comes back solely from the note step, before the sale is
// touched.
bool VendaService::cancelarComTransacao(const VendaDto& venda, const std::function<void(Transaction&)>& naTransacao)
{
    if (!venda.base.id || venda.base.id->isEmpty()) throw AppException(QStringLiteral("Negociação não cadastrada."));
    verificarExclusao(venda);
    if (venda.idNotaFiscal && !venda.idNotaFiscal->trimmed().isEmpty()) {
        if (!notas_) throw AppException(QStringLiteral("O cancelamento da nota fiscal da venda ainda não está disponível nesta versão."));
        // An id whose note does not exist is passed over and the sale is still deleted.
        if (notas_->existe(*venda.idNotaFiscal) && !notas_->cancelar(*venda.idNotaFiscal)) return false;
    }
    try {
        // The receivables, the sale and what the caller adds together: a refused delete leaves all as they were.
        VendaDto v = venda;
        if (compartilhadaNaHora(v)) VendaRepositoryLocal::incrementarVersao(&v);
        if (BaseCentralizadaContext::ativada() && compartilhadaNaHora(v)) {
            exigirSinc(v);
            v = *onDeleteBaseCentralizada(v);
        }
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db, Transaction::Kind::Immediate);
        excluirNaTransacao(v, txn);
        // Runs after the deletion and before the commit, so an exception here brings the sale and
        // its receivables back locally.
        if (naTransacao) naTransacao(txn);
        txn.commit();
    } catch (const std::exception& e) {
        Logger::saveLogFile(e);
        throw;
    }
    return true;
}

// Sends a patch of five fields instead of the whole sale, then stores the result locally. The
// version is raised whatever the sale type.
void VendaService::updateStatusPedidoDelivery(VendaDto& venda)
{
    VendaDto v = venda;
    VendaRepositoryLocal::incrementarVersao(&v);
    if (BaseCentralizadaContext::ativada()) {
        exigirSinc(v);
        // exigirSinc lets sale types that are not shared through, so the pointer is tested again
        // before it is used.
        if (!sinc_) throw AppException(QStringLiteral("A base centralizada está ativa, mas o envio de vendas a ela não está disponível."));
        const QString id = vsId(v.base.id);
        const auto status = v.delivery ? v.delivery->status : std::nullopt;
        std::vector<Operations> ops;
        ops.push_back({QStringLiteral("Versao"), v.versao, id, 0});
        ops.push_back({QStringLiteral("DeliveryStatus"),
                       status ? nlohmann::ordered_json(static_cast<int>(*status)) : nlohmann::ordered_json(nullptr), id, 1});
        ops.push_back({QStringLiteral("DeliveryStatusDataHora"), vsTempo(v.delivery ? v.delivery->statusDataHora : std::nullopt), id, 2});
        ops.push_back({QStringLiteral("DeliveryIFoodConsumidorSolicitouCancelamento"),
                       v.delivery && v.delivery->iFood ? nlohmann::ordered_json(v.delivery->iFood->consumidorSolicitouCancelamento)
                                                       : nlohmann::ordered_json(nullptr),
                       id, 3});
        ops.push_back({QStringLiteral("Observacao"),
                       v.observacao ? nlohmann::ordered_json(v.observacao->toStdString()) : nlohmann::ordered_json(nullptr), id, 4});
        JsonPatchDocument doc;
        // The document carries one id per operation, here five copies of the same sale id, so a
        // new operation above needs no change here.
        for (size_t i = 0; i < ops.size(); ++i) doc.ids.push_back(id);
        doc.operations = std::move(ops);
        auto resposta = sinc_->updatePatch(doc);
        if (resposta.empty()) throw AppException(QStringLiteral("A base centralizada não devolveu a venda alterada."));
        // The first sale of the answer replaces the copy, and it is what gets stored and handed
        // back.
        v = std::move(resposta.front());
    }
    repo_->updateStatusPedidoDelivery(v);
    // Assigned last, so a failure in the patch or the local write leaves the caller's sale as it
    // was.
    venda = std::move(v);
}

// Patches the status of one payment order by its position in the sale, so the list here must be in
// the same order as the one at the base.
void VendaService::atualizarVendaOrdemPagamento(VendaDto& venda, const VendaOrdemPagamentoDto& ordem)
{
    int posicao = -1;
    for (size_t i = 0; i < venda.ordensPagamento.size(); ++i)
        if (venda.ordensPagamento[i].idOrdemPagamento == ordem.idOrdemPagamento) {
            posicao = static_cast<int>(i);
            break;
        }
    // An order the sale does not hold has no position to patch.
    if (posicao < 0) throw AppException(QStringLiteral("A ordem de pagamento não pertence a esta ") + kNegociacaoMin + QLatin1Char('.'));
    VendaDto v = venda;
    VendaRepositoryLocal::incrementarVersao(&v);
    if (BaseCentralizadaContext::ativada()) {
        if (!sinc_) throw AppException(QStringLiteral("A base centralizada está ativa, mas o envio de vendas a ela não está disponível."));
        const QString id = vsId(v.base.id);
        JsonPatchDocument doc;
        doc.ids = {id, id};
        doc.operations.push_back({QStringLiteral("Versao"), v.versao, id, 0});
        // The position counts from 0: the second order is patched at "OrdensPagamento/1/Status".
        doc.operations.push_back({QStringLiteral("OrdensPagamento/%1/Status").arg(posicao), static_cast<int>(ordem.status), id, 1});
        // The answer serves just as confirmation; its contents are not copied into the sale.
        if (sinc_->updatePatch(doc).empty()) throw AppException(QStringLiteral("A base centralizada não devolveu a venda alterada."));
    }
    repo_->atualizarVendaOrdemPagamento(ordem);
    // Hands back the raised version. The status inside venda.ordensPagamento is not changed here;
    // the new one is read from `ordem`.
    venda = std::move(v);
}

void VendaService::cancelarPedidoCatalogoOnline(const VendaDto& venda)
{
    // Tested before the service is required, so a sale that did not come from the online catalogue
    // passes even when no catalogue service is set.
    if (!venda.delivery || !venda.delivery->idCatalogoOnline) return;
    if (!catalogo_) throw AppException(QStringLiteral("O cancelamento de pedidos do catálogo online ainda não está disponível nesta versão."));
    catalogo_->cancelarPedido(*venda.delivery->idCatalogoOnline);
}
