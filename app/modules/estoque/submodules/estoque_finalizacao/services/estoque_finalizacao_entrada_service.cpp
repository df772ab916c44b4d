/*
 * Finalises a stock entry in two stages, building everything in memory and then sending and
 * storing it. preparar settles the entry's ids and supplier, then montarEstoqueFinalizacao derives
 * the price updates and stock adjustments. executar works on a copy of that preparation: it posts
 * it when the centralised base is active, lets aplicarResposta swap in the server's records, and
 * writes the result through the repositories in one transaction. The order of those writes
 * matters, since later steps look up rows that earlier ones stored.
 */
#include "modules/estoque/submodules/estoque_finalizacao/services/estoque_finalizacao_entrada_service.h"

#include <cmath>
#include <set>

#include <QSet>

#include <nlohmann/json.hpp>

#include "fiskaro/src/nfe/emit.h"
#include "fiskaro/src/nfe/nfe.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/services/entrada_sinc_service.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/estoque_finalizacao/services/estoque_finalizacao_entrada_contract.h"
#include "modules/estoque/submodules/gerencia_custo/stores/gerencia_custo_store.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "modules/fornecedor/repositories/fornecedor_repository_local.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/coleta_dados/coleta_dados_util.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "utilvano/extensions/double_extension.h"

namespace {

using Json = nlohmann::ordered_json;

// The first four messages stop the local preparation; the last three reject an answer from the
// server.
const QString kSemFornecedor = QStringLiteral("Fornecedor não informado.");
const QString kSemXml = QStringLiteral("Não foi possível obter os dados do XML da nota fiscal.");
const QString kItemSemProduto = QStringLiteral("Existe item da entrada sem produto informado.");
const QString kLinhaSemProduto = QStringLiteral("Existe produto sem identificador na gerência de custo.");
const QString kFornecedorDaNuvem = QStringLiteral("Não foi possível obter o fornecedor do retorno da nuvem.");
const QString kEntradaDaNuvem = QStringLiteral("Entrada inválida no retorno da nuvem.");
const QString kAjusteInvalido = QStringLiteral("Ajuste de estoque inválido no retorno da nuvem.");

// An empty text counts as missing: ou("", "ACME") gives "ACME", and with no second argument the
// result is an empty string.
QString ou(const std::optional<QString>& a, const QString& b = QString()) { return a && !a->isEmpty() ? *a : b; }

// The usage event of a first finalisation; the counts come from the entry as the page built it,
// which carries how each item was linked.
// The server's answer in place of the local build; nothing of it is written yet.
void aplicarResposta(EstoqueFinalizacaoEntradaDto& f, const Json& resposta)
{
    // Dereferenced without an end check, so the caller must first make sure the key exists, as
    // executar does with contains.
    const auto entradaJson = resposta.find("entrada");
    std::optional<EntradaDto> entrada = EntradaContract::daNuvem(*entradaJson).record;
    if (!entrada) throw AppException(kEntradaDaNuvem);
    // An invoice that came back as a bare id (or not at all) is the local one.
    const auto& local = f.entrada.notaFiscalCompra;
    // The reference local points into f.entrada, so the invoice has to be copied before f.entrada
    // is replaced further down.
    if (local && (!entrada->notaFiscalCompra || entrada->notaFiscalCompra->chaveAcesso.isEmpty())) entrada->notaFiscalCompra = local;
    const auto fornecedorJson = resposta.find("fornecedor");
    if (fornecedorJson == resposta.end() || !fornecedorJson->is_object()) throw AppException(kFornecedorDaNuvem);
    std::optional<FornecedorDto> fornecedor = FornecedorContract::daNuvem(*fornecedorJson).record;
    if (!fornecedor) throw AppException(kFornecedorDaNuvem);
    std::vector<ProdAjusteEstoqueDto> ajustes;
    // A missing or null list counts as empty. As it replaces the local adjustments, and executar
    // then skips its own reversal, no adjustment is stored in that case.
    if (const auto lista = resposta.find("ajustesEstoque"); lista != resposta.end() && !lista->is_null()) {
        if (!lista->is_array()) throw AppException(kAjusteInvalido);
        for (const Json& a : *lista) {
            auto c = ProdAjusteEstoqueContract::daNuvem(a);
            if (!c.record) throw AppException(kAjusteInvalido);
            ajustes.push_back(std::move(*c.record));
        }
    }
    // From here on nothing is rejected: f is changed only after the entry, supplier and
    // adjustments have all been read, so a refused answer leaves it as it was. The price updates
    // and the replaced id stay the local ones.
    entrada->fornecedor = fornecedor;
    f.entrada = std::move(*entrada);
    f.fornecedor = std::move(fornecedor);
    f.ajustesEstoque = std::move(ajustes);
}

}  // namespace

EstoqueFinalizacaoEntradaService::EstoqueFinalizacaoEntradaService(std::shared_ptr<IEntradaRepositoryLocal> entradas,
                                                                   std::shared_ptr<ProdutoRepositoryLocal> produtos,
                                                                   std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes,
                                                                   std::shared_ptr<INotaFiscalCompraRepositoryLocal> notas,
                                                                   std::shared_ptr<IFornecedorRepositoryLocal> fornecedores,
                                                                   std::shared_ptr<ICidadeRepositoryLocal> cidades)
    : entradas_(std::move(entradas)),
      produtos_(std::move(produtos)),
      ajustes_(std::move(ajustes)),
      notas_(std::move(notas)),
      fornecedores_(std::move(fornecedores)),
      cidades_(std::move(cidades))
{
}

EstoqueFinalizacaoEntradaService::~EstoqueFinalizacaoEntradaService() = default;

// An entry that is not new is treated as a replacement: the stored version is loaded for reversal
// and deletion, and the edited one goes on as a separate version.
EstoqueFinalizacaoPreparada EstoqueFinalizacaoEntradaService::preparar(const std::vector<GerenciaCustoDto>& gerenciaCustos,
                                                                        const EntradaDto& recebida)
{
    EstoqueFinalizacaoPreparada p;
    p.ativada = BaseCentralizadaContext::ativada();
    EntradaDto entrada = recebida;
    if (entrada.base.isNew()) {
        if (entrada.notaFiscalCompra) entrada.notaFiscalCompra->situacao = EnumSituacaoNotaFiscalCompra::entradaRealizada;
    } else {
        // The lookup needs the id the entry arrived with, so it must run before recriarIds. If
        // nothing is found, entradaOld stays empty and executar reverses and deletes nothing.
        if (entrada.base.id && !entrada.base.id->isEmpty()) p.entradaOld = entradas_->getById(entrada.base.id, true);
        entrada = EntradaFactory::recriarIds(entrada);
    }
    // Must come before montarEstoqueFinalizacao, which copies the entry and its supplier into the
    // result.
    adicionarFornecedorEntrada(entrada);
    // Taken from the supplier itself and not from the return value above, so a new supplier that
    // already came with the entry is also inserted.
    p.fornecedorNovo = entrada.fornecedor && entrada.fornecedor->base.isNew();
    p.finalizacao = montarEstoqueFinalizacao(gerenciaCustos, entrada, p.entradaOld ? p.entradaOld->base.id : std::nullopt);
    return p;
}

void EstoqueFinalizacaoEntradaService::atualizarPrecos(EstoqueFinalizacaoPreparada& preparada, const std::vector<GerenciaCustoDto>& gerenciaCustos)
{
    // The empty entry yields no adjustments, and only the price list is taken from the result. The
    // kept entry, its ids and its adjustments stay untouched, and a row without a product id
    // throws before the old prices are replaced.
    preparada.finalizacao.produtosGerenciaCusto =
        montarEstoqueFinalizacao(gerenciaCustos, EntradaDto{}, std::nullopt).produtosGerenciaCusto;
}

// Tries three sources in order: the supplier already on the entry, a stored one with the invoice's
// document number, and the issuer in the invoice's XML. It throws when there is no invoice or the
// XML names no issuer.
bool EstoqueFinalizacaoEntradaService::adicionarFornecedorEntrada(EntradaDto& entrada) const
{
    if (entrada.fornecedor) return false;
    if (!entrada.notaFiscalCompra) throw AppException(kSemFornecedor);
    const NotaFiscalCompraDto& nota = *entrada.notaFiscalCompra;
    if (auto f = fornecedores_->getByCpfCnpj(nota.cpfCnpjFornecedor)) {
        entrada.fornecedor = std::move(f);
        return false;
    }
    const std::optional<fiskaro::NFe> nfe = nota.toNFe();
    // Each level is optional, so all three are checked from the outside in before the issuer is
    // dereferenced.
    if (!nfe || !nfe->infNFe || !nfe->infNFe->emitente) throw AppException(kSemXml);
    const fiskaro::Emit& emitente = *nfe->infNFe->emitente;
    FornecedorDto f;
    f.base = novaBaseEntrada();
    f.razaoSocial = ou(emitente.xNome);
    // The trade name falls back to the legal name: an empty xFant with xNome "ACME" gives "ACME".
    f.nomeFantasia = ou(emitente.xFant, ou(emitente.xNome));
    f.cpfCnpj = ou(emitente.CNPJ, ou(emitente.CPF));
    f.inscricaoEstadual = emitente.IE;
    EnderecoDto e;
    if (emitente.enderEmit) {
        const fiskaro::EnderEmit& end = *emitente.enderEmit;
        f.fone = end.fone;
        e.logradouro = end.xLgr;
        e.numero = end.nro;
        e.cep = end.CEP;
        e.complemento = end.xCpl;
        e.bairro = end.xBairro;
        bool ok = false;
        // The city code arrives as text: " 123 " is trimmed and read as 123, while "12a" leaves ok
        // false. A missing or unreadable code leaves the address without a city and does not stop
        // the finalisation.
        const int codigo = end.cMun ? end.cMun->trimmed().toInt(&ok) : 0;
        if (ok) e.cidade = cidades_->getByCodigoCidade(codigo);
    }
    f.endereco = std::move(e);
    entrada.fornecedor = std::move(f);
    return true;
}

// Validates while it builds, so a cost row or entry item without a product id throws and no
// partial result gets out.
EstoqueFinalizacaoEntradaDto EstoqueFinalizacaoEntradaService::montarEstoqueFinalizacao(const std::vector<GerenciaCustoDto>& gerenciaCustos,
                                                                                         const EntradaDto& entrada,
                                                                                         const std::optional<QString>& idEntradaOld) const
{
    EstoqueFinalizacaoEntradaDto f;
    for (const GerenciaCustoDto& g : gerenciaCustos) {
        if (!g.produto.base.id || g.produto.base.id->isEmpty()) throw AppException(kLinhaSemProduto);
        // Both prices are rounded to two decimals, but the margin is kept as given, so recomputing
        // it from the stored prices may differ slightly.
        f.produtosGerenciaCusto.push_back({*g.produto.base.id, DoubleExtension::toRound(g.precoCusto, 2),
                                           DoubleExtension::toRound(g.precoVenda, 2), g.margem});
    }
    const QString idDispositivo = BaseCentralizadaContext::idDispositivo();
    for (const EntradaItemDto& i : entrada.itens) {
        if (!i.produto || !i.produto->base.id || i.produto->base.id->isEmpty()) throw AppException(kItemSemProduto);
        // Items are not merged by product: two items of the same product with quantities 3 and 2
        // give two adjustments, of 3 and of 2.
        ProdAjusteEstoqueDto a;
        a.base = novaBaseEntrada();
        a.idProduto = *i.produto->base.id;
        a.idDispositivo = idDispositivo;
        a.qtdAjuste = i.quantidade;
        // Ties the adjustment to this version of the entry. desajustes later finds what to reverse
        // through this id, so the entry's id must be final by now.
        a.idEntrada = entrada.base.id;
        f.ajustesEstoque.push_back(std::move(a));
    }
    f.entrada = entrada;
    f.fornecedor = entrada.fornecedor;
    f.idEntradaOld = idEntradaOld;
    return f;
}

// Gives one reversal for each stored adjustment that carries the old entry's id. They are only
// built here; executar saves them along with the new ones.
std::vector<ProdAjusteEstoqueDto> EstoqueFinalizacaoEntradaService::desajustes(const EntradaDto& entradaOld, Transaction& txn) const
{
    QueryOptions o;
    o.where = QStringLiteral("id_entrada = ?");
    o.whereArgs = {entradaOld.base.id.value_or(QString())};
    // Reads inside the caller's transaction, so the rows match the state the following writes work
    // on.
    o.txn = &txn;
    std::vector<ProdAjusteEstoqueDto> r;
    for (const ProdAjusteEstoqueDto& a : ajustes_->getAll(o)) r.push_back(ProdutoAjusteEstoqueFactory::criarDesajuste(a));
    return r;
}

EstoqueFinalizacaoEntradaDto EstoqueFinalizacaoEntradaService::executar(const EstoqueFinalizacaoPreparada& preparada)
{
    const bool ativada = preparada.ativada;
    // A copy, so the server's answer and the saves below do not alter the preparation that a retry
    // sends again.
    EstoqueFinalizacaoEntradaDto f = preparada.finalizacao;
    // Without the server's own list, the replaced version's stock is given back here: also when
    // the server answered without an entry, or the old quantities would stay beside the new.
    bool reverterLocal = true;
    if (ativada) {
        const Json body = EstoqueFinalizacaoEntradaContract{f, BaseCentralizadaContext::idDispositivo()}.toJson();
        // Posted before the transaction opens, so an exception here leaves the local database
        // unwritten and no transaction waits on the network.
        const Json resposta = BaseCentralizadaApi().post(QString::fromLatin1(kPath), body);
        // An answer without an entry is not an error: the local build is stored as prepared.
        if (resposta.is_object() && resposta.contains("entrada")) {
            aplicarResposta(f, resposta);
            reverterLocal = false;
        }
    }

    auto db = SQFLiteHelper::getDb();
    {
        Transaction txn(*db);
        if (preparada.entradaOld && reverterLocal) {
            std::vector<ProdAjusteEstoqueDto> reversos = desajustes(*preparada.entradaOld, txn);
            // Reversals go in front: with reversal r1 and new adjustments a1 and a2, the list is
            // saved as r1, a1, a2.
            f.ajustesEstoque.insert(f.ajustesEstoque.begin(), reversos.begin(), reversos.end());
        }
        // Comes after the old adjustments were read and before the new version is saved.
        if (preparada.entradaOld) entradas_->deleteInTransaction(*preparada.entradaOld, txn);
        // The supplier may be the server's copy by now, so its id is checked in the database first
        // to avoid inserting a row that is already stored.
        if (preparada.fornecedorNovo && f.entrada.fornecedor && !fornecedores_->dataExists(f.entrada.fornecedor->base.id, &txn))
            fornecedores_->saveInTransaction(*f.entrada.fornecedor, txn, ativada);
        // A new invoice goes in before the entry that refers to it.
        const bool notaNova = f.entrada.notaFiscalCompra && f.entrada.notaFiscalCompra->base.isNew();
        if (notaNova) notas_->saveInTransaction(*f.entrada.notaFiscalCompra, txn, ativada);
        entradas_->saveInTransaction(f.entrada, txn, ativada);
        // Relies on the flag taken before any save, so an invoice inserted above is not updated a
        // second time.
        if (f.entrada.notaFiscalCompra && !notaNova) notas_->updateInTransaction(*f.entrada.notaFiscalCompra, txn, ativada);
        // Writes the local price updates even when the server answered, because aplicarResposta
        // does not replace them.
        produtos_->salvarGerenciaCusto(f.produtosGerenciaCusto, txn);
        const QString idEntrada = f.entrada.base.id.value_or(QString());
        std::set<QString> ausentes;
        // Collects entry ids that adjustments refer to but that are not stored here. The entry
        // just saved is skipped without a query, and an id already found missing is not looked up
        // again. With E2 just saved, adjustments for E2, a stored E1 and an unknown E9 leave only
        // E9 in the set.
        for (const ProdAjusteEstoqueDto& a : f.ajustesEstoque)
            if (a.idEntrada && *a.idEntrada != idEntrada && !ausentes.contains(*a.idEntrada) && !entradas_->dataExists(a.idEntrada, &txn))
                ausentes.insert(*a.idEntrada);
        std::vector<ProdAjusteEstoqueDto> gravados;
        QSet<QString> movidos;
        for (ProdAjusteEstoqueDto& a : f.ajustesEstoque) {
            // Adjustments of an unknown entry are left out of the database, the returned list and
            // the stock check; one with no entry id at all is still saved.
            if (a.idEntrada && ausentes.contains(*a.idEntrada)) continue;
            ajustes_->saveInTransaction(a, txn, false);
            // Copied after the save, so the returned list holds each record as the save left it.
            gravados.push_back(a);
            movidos.insert(a.idProduto);
        }
        // Reads through the same transaction to see the adjustments just saved. The set holds each
        // product once, however many adjustments touched it.
        const QHash<QString, ProdutoRepositoryLocal::Estoque> estoques = produtos_->getEstoquesByIds(QStringList(movidos.cbegin(), movidos.cend()), &txn);
        // Adding doubles can overflow to infinity, as 1e308 + 1e308 does. Checking the resulting
        // stock, and not each quantity, also catches a sum of finite values, and throwing before
        // the commit keeps this finalisation from being stored.
        for (auto it = estoques.cbegin(); it != estoques.cend(); ++it)
            if (!std::isfinite(it->qtdEstoque)) {
                QString descricao;
                // The name comes from the entry's items, so it stays empty for a product that was
                // moved only by a reversal and is no longer in the entry.
                for (const EntradaItemDto& i : f.entrada.itens)
                    if (i.produto && i.produto->base.id == it.key()) descricao = i.produto->descricao.value_or(QString());
                throw AppException(QStringLiteral("O estoque do produto \"%1\" ultrapassaria o maior valor que pode ser guardado. "
                                                  "A entrada não foi finalizada.")
                                       .arg(descricao));
            }
        // The rollback of a failed commit gives the records written above their fields back, so
        // the list is replaced only once the commit holds.
        txn.commit();
        f.ajustesEstoque = std::move(gravados);
    }
    // Runs after the commit, so a failed finalisation is not reported, and is skipped when an
    // older version was replaced. The prepared entry is passed as well because f.entrada may now
    // be the server's copy.
    if (!preparada.entradaOld) ColetaDadosUtil::finalizacaoEntrada(f, preparada.finalizacao.entrada);
    return f;
}
