/*
 * Serves purchase invoices from the local repository and keeps them in step with the centralized
 * base when that is active. Creating and changing pass through the hooks that send the record to
 * the server and take its answer as the new record. Deleting also removes the stock entry made
 * from the invoice and adds adjustments that undo its effect. In that flow the server is asked
 * first, and the local changes follow in one transaction.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"

#include <nlohmann/json.hpp>

#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_sinc_service.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "shared/api/base_centralizada_api.h"

namespace {

const QString kSemNotaDaNuvem = QStringLiteral("Não foi possível obter a nota fiscal de compra da nuvem.");

// Turns an answer without a record into an exception, so a caller never goes on with an empty
// invoice.
NotaFiscalCompraDto comResposta(const NotaFiscalCompraContract& c)
{
    if (!c.record) throw AppException(kSemNotaDaNuvem);
    return *c.record;
}

}  // namespace

// The base class is built first and takes a copy of repository; the pointer is moved into notas_
// only afterwards. Moving it in the base call would leave notas_ empty.
NotaFiscalCompraService::NotaFiscalCompraService(std::shared_ptr<INotaFiscalCompraRepositoryLocal> repository,
                                                 std::shared_ptr<INotaFiscalCompraSincService> sinc,
                                                 std::shared_ptr<IEntradaRepositoryLocal> entradas,
                                                 std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes,
                                                 NotaFiscalCompraDfeFontes dfe)
    : BaseService<NotaFiscalCompraDto>(repository),
      notas_(std::move(repository)),
      sinc_(std::move(sinc)),
      entradas_(std::move(entradas)),
      ajustes_(std::move(ajustes)),
      dfe_(std::move(dfe))
{
}

std::vector<NotaFiscalCompraSimpleDto> NotaFiscalCompraService::filtrar(const std::optional<QDateTime>& dataHoraInicial,
                                                                        const std::optional<QDateTime>& dataHoraFinal,
                                                                        const std::vector<EnumSituacaoNotaFiscalCompra>& situacoes) const
{
    FiltroNotaFiscalCompra f;
    f.dataHoraInicial = dataHoraInicial;
    f.dataHoraFinal = dataHoraFinal;
    f.situacoes = situacoes;
    return notas_->filtrar(f);
}

std::optional<NotaFiscalCompraDto> NotaFiscalCompraService::getByChaveAcesso(const QString& chaveAcesso) const
{
    return notas_->getByChaveAcesso(chaveAcesso);
}

// Uses the list filter with the id alone, so the row has the same form as in filtrar. No match
// gives no value.
std::optional<NotaFiscalCompraSimpleDto> NotaFiscalCompraService::getSimpleById(const QString& id, bool deleted) const
{
    FiltroNotaFiscalCompra f;
    f.id = id;
    f.deleted = deleted;
    auto linhas = notas_->filtrar(f);
    if (linhas.empty()) return std::nullopt;
    return std::move(linhas.front());
}

void NotaFiscalCompraService::compactarXML(NotaFiscalCompraDto& nota) const { compactarXmlNotaFiscalCompra(nota); }

NotaFiscalCompraDto NotaFiscalCompraService::onPostBaseCentralizada(const NotaFiscalCompraDto& record)
{
    return comResposta(sinc_->post(record));
}

// The transaction is unnamed because the server call does not take part in it.
NotaFiscalCompraDto NotaFiscalCompraService::onPutBaseCentralizada(const NotaFiscalCompraDto& record, Transaction*)
{
    return comResposta(sinc_->put(record));
}

// Deletes the invoice, its entry and the entry's effect on stock. It works on a copy and changes
// nota at the very end, so the caller's object stays as it was if any step throws.
void NotaFiscalCompraService::deleteRecord(NotaFiscalCompraDto& nota, Transaction* txn)
{
    const bool ativada = BaseCentralizadaContext::ativada();
    // The server is asked before any local transaction: a slow answer never holds the database.
    if (ativada && txn)
        throw AppException(QStringLiteral("Com a base centralizada ativa o registro é enviado a ela antes da transação local."));
    NotaFiscalCompraDto excluida = nota;
    excluida.base.dataHoraDeletado = QDateTime::currentDateTime();
    // No value means that the centralized base is off and the adjustments are worked out locally.
    // An empty list means that the server answered and sent none.
    std::optional<std::vector<ProdAjusteEstoqueDto>> ajustesDaNuvem;
    if (ativada) {
        const nlohmann::ordered_json resposta =
            BaseCentralizadaApi().put(QString::fromLatin1(INotaFiscalCompraSincService::kEndpoint), sinc_->createContract(excluida).toJson());
        // An answer that is no object, or lacks the member, is read as a JSON null.
        const auto it = resposta.is_object() ? resposta.find("notaFiscalCompra") : resposta.end();
        excluida = comResposta(NotaFiscalCompraContract::daNuvem(it != resposta.end() ? *it : nlohmann::ordered_json()));
        // The local deletion needs a time, so the current one fills in if the server returned the
        // invoice without it.
        if (!excluida.base.dataHoraDeletado) excluida.base.dataHoraDeletado = QDateTime::currentDateTime();
        ajustesDaNuvem.emplace();
        if (resposta.is_object()) {
            const auto lista = resposta.find("ajustesEstoque");
            if (lista != resposta.end() && lista->is_array())
                for (const auto& a : *lista)
                    if (auto c = ProdAjusteEstoqueContract::daNuvem(a); c.record) ajustesDaNuvem->push_back(std::move(*c.record));
        }
    }

    // The local part is one function, so it runs the same way inside the caller's transaction or
    // its own.
    const auto local = [&](Transaction& t) {
        // Looked up before the invoice is deleted, while the link between the two is still in
        // place.
        const std::optional<EntradaDto> entrada = entradas_->getByIdNotaFiscal(excluida.base.id.value_or(QString()), &t);
        std::vector<ProdAjusteEstoqueDto> ajustes;
        if (entrada && ajustesDaNuvem) {
            ajustes = *ajustesDaNuvem;
        } else if (entrada) {
            QueryOptions o;
            o.where = QStringLiteral("id_entrada = ?");
            o.whereArgs = {*entrada->base.id};
            o.txn = &t;
            // Each adjustment of the entry gets a counterpart made by criarDesajuste. The
            // originals stay, and the new rows are saved next to them.
            for (const ProdAjusteEstoqueDto& a : ajustes_->getAll(o)) ajustes.push_back(ProdutoAjusteEstoqueFactory::criarDesajuste(a));
        }
        notas_->deleteInTransaction(excluida, t);
        // An invoice without an entry has not moved stock through one, so deleting it alone is
        // enough.
        if (!entrada) return;
        entradas_->deleteInTransaction(*entrada, t);
        for (ProdAjusteEstoqueDto& a : ajustes) ajustes_->saveInTransaction(a, t, false);
    };
    if (txn) {
        // The caller owns this transaction and commits it, so the deletion is not final when this
        // method returns.
        local(*txn);
    } else {
        auto db = SQFLiteHelper::getDb();
        Transaction own(*db);
        local(own);
        own.commit();
    }
    // Reached once the local steps have succeeded; it hands the caller the deletion time and, with
    // the centralized base, the server's version of the invoice.
    nota = excluida;
}
