/*
 * Sends purchase invoices, supplier-product links and stock counts to the centralised base and
 * checks the answers before handing records back. A DTO is wrapped in its contract with the device
 * id, posted or put as JSON through BaseCentralizadaApi, and the answer is read by a contract
 * again. The services build on EntidadeComCarga, which gets its names and local repository from
 * their constructors. Operations that answer with several objects check the outer shape here
 * first, then leave the inner rules to the contracts. Closing a stock count also puts the caller's
 * full products back, because the answer brings only ids.
 */
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"

#include <QHash>
#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/repositories/json_patch_document.h"
#include "shared/sqflite/db_time.h"

namespace {

using Json = nlohmann::ordered_json;

// The given repository, or the table's own.
template <typename Repo, typename I>
std::shared_ptr<I> ou(std::shared_ptr<I> r)
{
    return r ? std::move(r) : std::static_pointer_cast<I>(std::make_shared<Repo>());
}

// The noreturn mark lets callers use an iterator or end a function right after a failed check,
// without a dummy return.
[[noreturn]] void semRetorno() { throw AppException(QStringLiteral("Não foi possível obter o retorno da nuvem.")); }

// The barcode the server answers; one without id or code is no answer.
ProdCodBarrasDto codigoBarrasFromJson(const Json& j)
{
    // The check inside the try throws an AppException that the catch below takes and replaces with
    // the same message, so the outcome is the same for a broken rule and for a missing id or code.
    try {
        CodigoBarrasContract c;
        c.fromJson(j);
        if (!c.record->base.id || !c.record->codigoBarra) semRetorno();
        return *c.record;
    } catch (const AppException&) {
        semRetorno();
    }
}

// A missing id becomes an explicit null, so the key is still present in the body.
Json idJson(const std::optional<QString>& id) { return id ? Json(id->toStdString()) : Json(nullptr); }

}  // namespace

ProdutoFornecedorSincService::ProdutoFornecedorSincService(std::shared_ptr<IProdutoFornecedorRepositoryLocal> r)
    : EntidadeComCarga(QString::fromLatin1(kEndpoint), QStringLiteral("produto_fornecedor"), QStringLiteral("produtos de fornecedores"),
                       ou<ProdutoFornecedorRepositoryLocal>(std::move(r)))
{
}

ProdutoFornecedorContract ProdutoFornecedorSincService::createContract(const ProdutoFornecedorDto& link) const
{
    // The qualified name is needed: a plain createContract(link) would find this method again and
    // recurse without end.
    return EntidadeComCarga::createContract(link);
}

ProdutoFornecedorContract ProdutoFornecedorSincService::put(const ProdutoFornecedorDto& link)
{
    // An answer that isn't an object does not throw but gives a contract without a record, so
    // callers have to check record. The invoice's post and put behave the same way.
    return ProdutoFornecedorContract::daNuvem(BaseCentralizadaApi().put(QString::fromLatin1(kEndpoint), createContract(link).toJson()));
}

// Sends the optional barcode and the link in one request and returns what the server made of them.
// Either the full result comes back or an exception is thrown; a barcode in the answer that was
// not asked for is ignored.
IProdutoFornecedorSincService::Vinculo ProdutoFornecedorSincService::vincularProdutoFornecedor(
    const std::optional<ProdCodBarrasDto>& codigoBarras, const QString& idProduto, const ProdutoFornecedorDto& link)
{
    Json body = Json::object();
    body["idProduto"] = idProduto.toStdString();
    body["codigoBarras"] = codigoBarras ? CodigoBarrasContract(*codigoBarras, BaseCentralizadaContext::idDispositivo()).toJson() : Json(nullptr);
    body["produtoFornecedor"] = createContract(link).toJson();
    const Json r = BaseCentralizadaApi().post(QString::fromLatin1(kEndpoint) + QStringLiteral("/vincular"), body);
    if (!r.is_object()) semRetorno();
    Vinculo v;
    // A barcode sent must come back; none sent, none expected.
    if (codigoBarras) {
        const auto it = r.find("codigoBarras");
        if (it == r.end() || !it->is_object()) semRetorno();
        v.codigoBarras = codigoBarrasFromJson(*it);
    }
    const auto it = r.find("produtoFornecedor");
    if (it == r.end() || !it->is_object()) semRetorno();
    std::optional<ProdutoFornecedorDto> lido;
    try {
        // On a broken rule daNuvem has already logged the detail, and its specific message is
        // replaced by the general one, so this operation fails with a single text.
        lido = ProdutoFornecedorContract::daNuvem(*it).record;
    } catch (const AppException&) {
        semRetorno();
    }
    if (!lido) semRetorno();
    v.produtoFornecedor = std::move(*lido);
    return v;
}

// Either id may be missing and then travels as null. The body of the answer is not read, so
// nothing is returned about what was removed.
void ProdutoFornecedorSincService::desvincularProdutoFornecedor(const std::optional<QString>& idCodigoBarras, const QString& idProduto,
                                                                const std::optional<QString>& idProdutoFornecedor)
{
    Json body = Json::object();
    body["idProduto"] = idProduto.toStdString();
    body["idCodigoBarras"] = idJson(idCodigoBarras);
    body["idProdutoFornecedor"] = idJson(idProdutoFornecedor);
    BaseCentralizadaApi().post(QString::fromLatin1(kEndpoint) + QStringLiteral("/desvincular"), body);
}

// Registers a product and its supplier link in one request. Both must come back as objects and
// both must be readable, or nothing is returned.
IProdutoFornecedorSincService::Cadastro ProdutoFornecedorSincService::cadastrarProdutoFornecedor(const ProdutoDto& produto,
                                                                                                const ProdutoFornecedorDto& link)
{
    Json body = Json::object();
    body["produto"] = ProdutoContract(produto, BaseCentralizadaContext::idDispositivo()).toJson();
    body["produtoFornecedor"] = createContract(link).toJson();
    const Json r = BaseCentralizadaApi().post(QString::fromLatin1(kEndpoint) + QStringLiteral("/cadastrar"), body);
    if (!r.is_object()) semRetorno();
    const auto p = r.find("produto");
    const auto l = r.find("produtoFornecedor");
    if (p == r.end() || !p->is_object() || l == r.end() || !l->is_object()) semRetorno();
    std::optional<ProdutoDto> lidoProduto;
    std::optional<ProdutoFornecedorDto> lidoLink;
    // The product is read by fromJson directly and the link through daNuvem; an AppException from
    // either becomes the general message.
    try {
        ProdutoContract c;
        c.fromJson(*p);
        lidoProduto = c.record;
        lidoLink = ProdutoFornecedorContract::daNuvem(*l).record;
    } catch (const AppException&) {
        semRetorno();
    }
    if (!lidoProduto || !lidoLink) semRetorno();
    // Filled by position, so the product must stay the first member of Cadastro and the link the
    // second.
    return {std::move(*lidoProduto), std::move(*lidoLink)};
}

NotaFiscalCompraSincService::NotaFiscalCompraSincService(std::shared_ptr<INotaFiscalCompraRepositoryLocal> r)
    : EntidadeComCarga(QString::fromLatin1(kEndpoint), QStringLiteral("nota_fiscal_compra"), QStringLiteral("notas fiscais de compra"),
                       ou<NotaFiscalCompraRepositoryLocal>(std::move(r)))
{
}

NotaFiscalCompraContract NotaFiscalCompraSincService::createContract(const NotaFiscalCompraDto& nota) const
{
    return EntidadeComCarga::createContract(nota);
}

NotaFiscalCompraContract NotaFiscalCompraSincService::post(const NotaFiscalCompraDto& nota)
{
    return NotaFiscalCompraContract::daNuvem(BaseCentralizadaApi().post(QString::fromLatin1(kEndpoint), createContract(nota).toJson()));
}

NotaFiscalCompraContract NotaFiscalCompraSincService::put(const NotaFiscalCompraDto& nota)
{
    return NotaFiscalCompraContract::daNuvem(BaseCentralizadaApi().put(QString::fromLatin1(kEndpoint), createContract(nota).toJson()));
}

namespace {

// Each refusal in horaDe and dfeConfigDe uses this text, so the caller learns that the settings
// were refused but not which key was at fault.
const QString kDfeConfigInvalido = QStringLiteral("Configurações do DF-e inválidas no retorno da nuvem.");

Json horaDfeJson(const std::optional<QDateTime>& h) { return h ? Json(DbTime::toText(*h).toStdString()) : Json(nullptr); }

// Written by hand, without a contract class, so its keys must be kept equal to those dfeConfigDe
// reads. The device id comes from the context, not from the DTO, and is not read back.
Json dfeConfigJson(const DfeConfigDto& d)
{
    Json j = Json::object();
    j["id"] = d.base.id ? Json(d.base.id->toStdString()) : Json(nullptr);
    j["dataHoraCriado"] = horaDfeJson(d.base.dataHoraCriado);
    j["dataHoraDeletado"] = horaDfeJson(d.base.dataHoraDeletado);
    j["dataHoraUltimaAlteracao"] = horaDfeJson(d.base.dataHoraUltimaAlteracao);
    j["ultNSU"] = d.ultNSU;
    j["maxNSU"] = d.maxNSU;
    j["dataHoraProximaConsulta"] = DbTime::toText(d.dataHoraProximaConsulta).toStdString();
    j["idDispositivo"] = BaseCentralizadaContext::idDispositivo().toStdString();
    return j;
}

// A missing key and a null count as the same: nullopt for an optional time, an exception for a
// mandatory one. A value that is present must be a readable text even when optional, so null in
// dataHoraDeletado gives nullopt while the number 5 throws.
std::optional<QDateTime> horaDe(const Json& j, const char* chave, bool obrigatoria)
{
    const auto it = j.find(chave);
    if (it == j.end() || it->is_null()) {
        if (obrigatoria) throw AppException(kDfeConfigInvalido);
        return std::nullopt;
    }
    if (!it->is_string()) throw AppException(kDfeConfigInvalido);
    auto h = DbTime::parse(QString::fromStdString(it->get<std::string>()));
    if (!h) throw AppException(kDfeConfigInvalido);
    return h;
}

DfeConfigDto dfeConfigDe(const Json& j)
{
    if (!j.is_object()) throw AppException(kDfeConfigInvalido);
    DfeConfigDto d;
    const auto id = j.find("id");
    // An id that isn't a string is passed over and leaves base.id unset, while a wrong type in the
    // other keys is refused.
    if (id != j.end() && id->is_string()) d.base.id = QString::fromStdString(id->get<std::string>());
    d.base.dataHoraCriado = horaDe(j, "dataHoraCriado", false);
    d.base.dataHoraDeletado = horaDe(j, "dataHoraDeletado", false);
    d.base.dataHoraUltimaAlteracao = horaDe(j, "dataHoraUltimaAlteracao", false);
    // Both counters are checked before get, which would cut 12.7 down to 12 without complaint and
    // would raise the JSON library's own exception for a text such as "12". Here both cases end in
    // the settings message.
    for (const char* chave : {"ultNSU", "maxNSU"}) {
        const auto it = j.find(chave);
        if (it == j.end() || !it->is_number_integer()) throw AppException(kDfeConfigInvalido);
    }
    d.ultNSU = j.at("ultNSU").get<qint64>();
    d.maxNSU = j.at("maxNSU").get<qint64>();
    // With obrigatoria set, horaDe throws and does not return nullopt, so the result can be
    // dereferenced at once.
    d.dataHoraProximaConsulta = *horaDe(j, "dataHoraProximaConsulta", true);
    return d;
}

}  // namespace

std::vector<NotaFiscalCompraContract> NotaFiscalCompraSincService::updatePatch(const JsonPatchDocument& document)
{
    return EntidadeComCarga::updatePatch(document);
}

// Sends the consulted invoices and the DF-e settings in one request. The settings are mandatory in
// the answer, the invoices are not.
NotasConsultadas NotaFiscalCompraSincService::enviarNotasConsultadas(const std::vector<NotaFiscalCompraDto>& notas,
                                                                     const DfeConfigDto& dfeConfig)
{
    Json corpo = Json::object();
    // Created before the loop so that an empty list of invoices is sent as [] and the key is not
    // left out.
    corpo["notasFiscais"] = Json::array();
    for (const NotaFiscalCompraDto& n : notas) corpo["notasFiscais"].push_back(createContract(n).toJson());
    corpo["dfeConfig"] = dfeConfigJson(dfeConfig);
    const Json resposta = BaseCentralizadaApi().post(QString::fromLatin1(kEndpoint) + QStringLiteral("/notasConsultadas"), corpo);
    NotasConsultadas out;
    const auto dfe = resposta.is_object() ? resposta.find("dfeConfig") : resposta.end();
    // A missing dfeConfig is turned into a null value, which dfeConfigDe refuses because it isn't
    // an object. This runs before the invoices are read, so none are returned without settings.
    out.dfeConfig = dfeConfigDe(dfe != resposta.end() ? *dfe : Json());
    const auto lista = resposta.is_object() ? resposta.find("notasFiscais") : resposta.end();
    // A missing list, or one that isn't an array, gives no invoices. Elements that aren't objects
    // are skipped, so [null, invoice] gives one; an invoice that breaks a rule throws and drops
    // the whole answer.
    if (lista != resposta.end() && lista->is_array())
        for (const Json& n : *lista)
            if (auto c = NotaFiscalCompraContract::daNuvem(n); c.record) out.notasFiscais.push_back(std::move(*c.record));
    return out;
}

EntradaSincService::EntradaSincService(std::shared_ptr<IEntradaRepositoryLocal> r)
    : EntidadeComCarga(QStringLiteral("entrada"), QStringLiteral("entrada"), QStringLiteral("entradas de estoque"),
                       ou<EntradaRepositoryLocal>(std::move(r)))
{
}

EntradaContract EntradaSincService::createContract(const EntradaDto& entrada) const { return EntidadeComCarga::createContract(entrada); }

namespace {

[[noreturn]] void invalido() { throw AppException(QStringLiteral("Balanço de estoque inválido no retorno da base centralizada.")); }

}  // namespace

// Reads the answer to closing a stock count. The count itself is mandatory; a missing or null
// adjustment list means no adjustments. Unlike the invoice list above, an element that isn't an
// object is refused and not skipped.
BalancoEstoqueFinalizado respostaFinalizarBalanco(const Json& j)
{
    if (!j.is_object()) invalido();
    const auto balanco = j.find("balancoEstoque");
    if (balanco == j.end() || !balanco->is_object()) invalido();
    BalancoEstoqueFinalizado r;
    std::optional<BalancoEstoqueDto> lido = BalancoEstoqueContract::daNuvem(*balanco).record;
    if (!lido) invalido();
    r.balancoEstoque = std::move(*lido);
    if (const auto ajustes = j.find("ajustesEstoque"); ajustes != j.end() && !ajustes->is_null()) {
        if (!ajustes->is_array()) throw AppException(QStringLiteral("Ajuste de estoque inválido no retorno da nuvem."));
        for (const Json& a : *ajustes) {
            auto c = ProdAjusteEstoqueContract::daNuvem(a);
            if (!c.record) throw AppException(QStringLiteral("Ajuste de estoque inválido no retorno da nuvem."));
            r.ajustesEstoque.push_back(std::move(*c.record));
        }
    }
    return r;
}

BalancoEstoqueSincService::BalancoEstoqueSincService(std::shared_ptr<IBalancoEstoqueRepositoryLocal> r)
    : EntidadeComCarga(QStringLiteral("balancoEstoque"), QStringLiteral("balanco_estoque"), QStringLiteral("balanço de estoque"),
                       ou<BalancoEstoqueRepositoryLocal>(std::move(r)))
{
}

// Sends the count, then gives the returned items the product records the caller already had, since
// the contract fills in only product ids.
BalancoEstoqueFinalizado BalancoEstoqueSincService::finalizar(const BalancoEstoqueDto& balanco)
{
    const Json resposta =
        BaseCentralizadaApi().post(QString::fromLatin1(kPath), BalancoEstoqueContract(balanco, BaseCentralizadaContext::idDispositivo()).toJson());
    BalancoEstoqueFinalizado r = respostaFinalizarBalanco(resposta);
    // Indexes the sent products by id as shared pointers, so nothing is copied. Items whose
    // product has no id are left out, and for a repeated id the last one stands.
    QHash<QString, std::shared_ptr<const ProdutoDto>> produtos;
    for (const BalancoEstoqueItemDto& i : balanco.itens)
        if (i.produto().base.id) produtos.insert(*i.produto().base.id, i.produtoCompartilhado());
    for (BalancoEstoqueItemDto& i : r.balancoEstoque.itens) {
        // If p1 was sent and the answer has p1 and p2, the first item gets the full product back
        // and the second keeps the id-only one.
        auto it = produtos.find(i.produto().base.id.value_or(QString()));
        if (it != produtos.end()) i.setProduto(*it);
    }
    return r;
}
