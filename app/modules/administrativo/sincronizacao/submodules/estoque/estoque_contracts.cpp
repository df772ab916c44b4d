/*
 * Turns stock records into the JSON exchanged with the centralised base and back. Reading goes
 * through a sinc::Leitor into a local record, and the contract's device id and record are assigned
 * last, so an exception half way leaves the contract as it was. Nested suppliers, invoices and
 * items are read by their own contracts, so an error in a child stops the parent too. Server
 * answers enter through daNuvem, which runs the same reading but swaps a contract error for one
 * fixed message. Writing works without a record as well: a default one is written in its place.
 */
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/sinc_limites.h"
#include "shared/services/logger.h"

using sinc::Json;

namespace {

// The widest total the NF-e layout writes (13 digits and 2 decimals).
constexpr double kTotalNotaMaximo = 9'999'999'999'999.99;

// A product record that carries only its id.
ProdutoDto produtoSoId(const QString& id)
{
    ProdutoDto p = ProdutoDto::novo();
    // Replaces the base that novo() built, so nothing it put there stays next to the received id.
    // The fields outside base keep the values of novo() and are not data of the real product.
    p.base = BaseDtoFields{};
    p.base.id = id;
    return p;
}

// Reads a mandatory number and holds it to NumeroExterno::kQuantidadeMaxima. Cost prices and the
// supplier link's factor go through here too, so a change of that ceiling reaches them as well as
// the stock quantities.
double quantidade(const sinc::Leitor& in, const char* chave)
{
    return sinc::noLimite(in, chave, in.realObrigatorio(chave), NumeroExterno::kQuantidadeMaxima);
}

// Shared body of the daNuvem methods. C appears only as the return type, so callers have to name
// it. Only a SincContractException is translated into the given message; an exception of another
// type passes through unchanged.
template <typename C>
C lerRespostaDaNuvem(const Json& json, const char* mensagem)
{
    C c;
    // Null, an array or a plain value gives a contract without a record and no exception, so
    // callers must test record before using it. An empty object does go on to fromJson and its
    // mandatory keys.
    if (!json.is_object()) return c;
    try {
        c.fromJson(json);
    } catch (const sinc::SincContractException& e) {
        // The messages hold accented letters, which take two bytes each in UTF-8; reading them as
        // Latin-1 would garble the text shown.
        const QString texto = QString::fromUtf8(mensagem);
        Logger::saveLogFile(texto + QLatin1Char(' ') + e.message(), QString(), true);
        throw AppException(texto);
    }
    return c;
}

}  // namespace

EntradaContract EntradaContract::daNuvem(const Json& json)
{
    return lerRespostaDaNuvem<EntradaContract>(json, "Entrada inválida no retorno da nuvem.");
}

NotaFiscalCompraContract NotaFiscalCompraContract::daNuvem(const Json& json)
{
    return lerRespostaDaNuvem<NotaFiscalCompraContract>(json, "Nota fiscal de compra inválida no retorno da nuvem.");
}

// invalido() in estoque_sinc_services.cpp throws this same text for an answer whose outer shape is
// wrong; change both together or one failure will read in two ways.
BalancoEstoqueContract BalancoEstoqueContract::daNuvem(const Json& json)
{
    return lerRespostaDaNuvem<BalancoEstoqueContract>(json, "Balanço de estoque inválido no retorno da base centralizada.");
}

ProdutoFornecedorContract ProdutoFornecedorContract::daNuvem(const Json& json)
{
    return lerRespostaDaNuvem<ProdutoFornecedorContract>(json, "Produto do fornecedor inválido no retorno da nuvem.");
}

FornecedorContract FornecedorContract::daNuvem(const Json& json)
{
    return lerRespostaDaNuvem<FornecedorContract>(json, "Fornecedor inválido no retorno da nuvem.");
}

// respostaFinalizarBalanco repeats this text for an adjustment list of the wrong type and for an
// element without a record.
ProdAjusteEstoqueContract ProdAjusteEstoqueContract::daNuvem(const Json& json)
{
    return lerRespostaDaNuvem<ProdAjusteEstoqueContract>(json, "Ajuste de estoque inválido no retorno da nuvem.");
}


void EntradaContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    EntradaDto r;
    r.base = in.base();
    // Held in a local until the whole entry is read, so that idDispositivo and record change
    // together.
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.dataHora = in.dataHoraObrigatoria("dataHora");
    // Whole nested objects, by their own contracts' rules.
    if (const Json* f = in.objeto("fornecedor")) {
        FornecedorContract c;
        c.fromJson(*f);
        r.fornecedor = std::move(c.record);
    }
    if (const Json* n = in.objeto("notaFiscalCompra")) {
        NotaFiscalCompraContract c;
        c.fromJson(*n);
        r.notaFiscalCompra = std::move(c.record);
    }
    r.tipoEntrada = in.enumeracaoObrigatoria<EnumTipoEntrada>("tipoEntrada", [](int v) { return tipoEntradaByValue(v); });
    in.lista("itens", [&](const Json& e) {
        EntradaItemContract c;
        c.fromJson(e);
        // EntradaItemContract::fromJson either throws or sets record, so the dereference has a
        // value here. One bad item therefore refuses the whole entry, not just itself.
        r.itens.push_back(std::move(*c.record));
    });
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json EntradaContract::toJson() const
{
    // Works on a copy, and on a default entry when there is no record; callers that must not send
    // an empty entry have to check record first.
    const EntradaDto r = record.value_or(EntradaDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.dataHora("dataHora", r.dataHora);
    // No supplier and a supplier without an id both end as an empty optional, so the reader can't
    // tell them apart. The invoice id below works alike.
    out.texto("idFornecedor", r.fornecedor ? r.fornecedor->base.id : std::nullopt);
    out.texto("idNotaFiscalCompra", r.notaFiscalCompra ? r.notaFiscalCompra->base.id : std::nullopt);
    // The enumerator's integer is the format on the wire, so renumbering EnumTipoEntrada changes
    // what the other side reads.
    out.inteiro("tipoEntrada", static_cast<int>(r.tipoEntrada));
    out.lista("itens", r.itens, [&](const EntradaItemDto& i) { return EntradaItemContract(i, idDispositivo).toJson(); });
    return out.pronto();
}

void EntradaItemContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    EntradaItemDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idEntrada = in.textoObrigatorio("idEntrada");
    r.quantidade = quantidade(in, "quantidade");
    // The two prices share the ceiling of the quantities; there is no separate limit for money
    // here, unlike the invoice total.
    r.precoCusto = quantidade(in, "precoCusto");
    r.precoCustoTotal = quantidade(in, "precoCustoTotal");
    r.numeroItemNotaFiscal = in.texto("numeroItemNotaFiscal");
    // Without an idProduto the item keeps no product at all. With "p1" it gets a product that
    // holds that id alone, and toJson writes "p1" again.
    if (const std::optional<QString> id = in.texto("idProduto")) r.produto = produtoSoId(*id);
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json EntradaItemContract::toJson() const
{
    const EntradaItemDto r = record.value_or(EntradaItemDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("idEntrada", r.idEntrada);
    out.real("quantidade", r.quantidade);
    out.real("precoCusto", r.precoCusto);
    out.real("precoCustoTotal", r.precoCustoTotal);
    out.texto("numeroItemNotaFiscal", r.numeroItemNotaFiscal);
    out.texto("idProduto", r.produto ? r.produto->base.id : std::nullopt);
    return out.pronto();
}

void NotaFiscalCompraContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    NotaFiscalCompraDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.situacao = in.enumeracaoObrigatoria<EnumSituacaoNotaFiscalCompra>(
        "situacao", [](int v) { return situacaoNotaFiscalCompraByValue(v); });
    r.numero = in.int32Obrigatorio("numero");
    r.serie = in.int32Obrigatorio("serie");
    r.dataHoraEmissao = in.dataHoraObrigatoria("dataHoraEmissao");
    r.chaveAcesso = in.textoObrigatorio("chaveAcesso");
    // The key also names the XML entry of the stored archive.
    if (!chaveAcessoValida(r.chaveAcesso)) in.falha("chaveAcesso", QStringLiteral("a chave de acesso deve ter 44 dígitos"));
    // The total has its own, wider maximum, since it follows the invoice layout and not the stock
    // quantities.
    r.valorTotal = sinc::noLimite(in, "valorTotal", in.realObrigatorio("valorTotal"), kTotalNotaMaximo);
    r.cpfCnpjFornecedor = in.textoObrigatorio("cpfCnpjFornecedor");
    r.nomeFornecedor = in.textoObrigatorio("nomeFornecedor");
    // Judges the size from the text length before anything is decoded, so an oversized file is not
    // first unpacked into memory. Four base64 characters hold three bytes: 400 characters count as
    // 300. Padding counts as data, so the figure can be up to two bytes above the real size.
    // get_ref looks at the string without copying it, and a value that isn't a string is left to
    // in.base64.
    if (const Json* x = in.valor("xmlCompactado");
        x && x->is_string() && x->get_ref<const std::string&>().size() / 4 * 3 > size_t(kXmlNotaFiscalCompraLimite))
        in.falha("xmlCompactado", QStringLiteral("XML maior que o limite"));
    r.xmlCompactado = in.base64("xmlCompactado");
    r.manifestacaoRealizada = in.booleanoObrigatorio("manifestacaoRealizada");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json NotaFiscalCompraContract::toJson() const
{
    const NotaFiscalCompraDto r = record.value_or(NotaFiscalCompraDto{});
    sinc::Escritor out;
    // The base keys are written one by one here, while the other contracts in this file use
    // out.base. A key added to Escritor::base does not reach invoices unless it is added here too.
    out.texto("id", r.base.id);
    out.dataHora("dataHoraCriado", r.base.dataHoraCriado);
    out.dataHora("dataHoraDeletado", r.base.dataHoraDeletado);
    out.dataHora("dataHoraUltimaAlteracao", r.base.dataHoraUltimaAlteracao);
    out.texto("idDispositivo", idDispositivo);
    out.inteiro("situacao", static_cast<int>(r.situacao));
    out.inteiro("numero", r.numero);
    out.inteiro("serie", r.serie);
    out.dataHora("dataHoraEmissao", r.dataHoraEmissao);
    out.texto("chaveAcesso", r.chaveAcesso);
    out.real("valorTotal", r.valorTotal);
    out.texto("cpfCnpjFornecedor", r.cpfCnpjFornecedor);
    out.texto("nomeFornecedor", r.nomeFornecedor);
    out.base64("xmlCompactado", r.xmlCompactado);
    out.booleano("manifestacaoRealizada", r.manifestacaoRealizada);
    return out.pronto();
}

void BalancoEstoqueContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    BalancoEstoqueDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    // Any other value raises the enumeration's own error, which also goes to the message log.
    r.status = StatusBalancoEstoque::getByValue(in.inteiroObrigatorio("status"));
    in.lista("itens", [&](const Json& e) {
        // A new contract for each element, so no field of one counted item can carry over into the
        // next.
        BalancoEstoqueItemContract c = BalancoEstoqueItemContract::novo();
        c.fromJson(e);
        r.itens.push_back(std::move(*c.record));
    });
    in.lista("grupos", [&](const Json& e) {
        // Groups have no contract class of their own; they are read in place, under the parent's
        // name, and both keys are mandatory.
        const sinc::Leitor g(e, kNome);
        GrupoBalancoEstoqueDto grupo;
        grupo.id = g.textoObrigatorio("id");
        grupo.descricao = g.textoObrigatorio("descricao");
        r.grupos.push_back(std::move(grupo));
    });
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json BalancoEstoqueContract::toJson() const
{
    const BalancoEstoqueDto r = record.value_or(BalancoEstoqueDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.inteiro("status", StatusBalancoEstoque::value(r.status));
    out.lista("itens", r.itens, [&](const BalancoEstoqueItemDto& i) { return BalancoEstoqueItemContract(i, idDispositivo).toJson(); });
    // A group carries neither base fields nor a device id, which is why it is written without the
    // parent's idDispositivo.
    out.lista("grupos", r.grupos, [](const GrupoBalancoEstoqueDto& g) {
        sinc::Escritor o;
        o.texto("id", g.id);
        o.texto("descricao", g.descricao);
        return o.pronto();
    });
    return out.pronto();
}

void BalancoEstoqueItemContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    BalancoEstoqueItemDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.qtdEstoque = quantidade(in, "qtdEstoque");
    r.idBalancoEstoque = in.textoObrigatorio("idBalancoEstoque");
    // With no idProduto the item stays with whatever product a default BalancoEstoqueItemDto has.
    // BalancoEstoqueSincService::finalizar later swaps these id-only products for the full ones.
    if (const std::optional<QString> id = in.texto("idProduto")) r.setProduto(produtoSoId(*id));
    r.estoqueAnterior = quantidade(in, "estoqueAnterior");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json BalancoEstoqueItemContract::toJson() const
{
    const BalancoEstoqueItemDto r = record.value_or(BalancoEstoqueItemDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.real("qtdEstoque", r.qtdEstoque);
    out.texto("idBalancoEstoque", r.idBalancoEstoque);
    out.texto("idProduto", r.produto().base.id);
    out.real("estoqueAnterior", r.estoqueAnterior);
    return out.pronto();
}

void ProdutoFornecedorContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdutoFornecedorDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    // The key lacks a letter that the field name has. It must match the key in toJson, so change
    // neither alone.
    r.cpfCnpjFornecedor = in.textoObrigatorio("cpfCnpjForncedor");
    r.idProduto = in.textoObrigatorio("idProduto");
    r.unidadeNota = in.textoObrigatorio("unidadeNota");
    // The factor multiplies invoice quantities into stock.
    r.quantidadeProduto = quantidade(in, "quantidadeProduto");
    r.codigoProdutoFornecedor = in.texto("codigoProdutoFornecedor");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ProdutoFornecedorContract::toJson() const
{
    const ProdutoFornecedorDto r = record.value_or(ProdutoFornecedorDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("cpfCnpjForncedor", r.cpfCnpjFornecedor);
    out.texto("idProduto", r.idProduto);
    out.texto("unidadeNota", r.unidadeNota);
    out.real("quantidadeProduto", r.quantidadeProduto);
    out.texto("codigoProdutoFornecedor", r.codigoProdutoFornecedor);
    return out.pronto();
}

void FornecedorContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    FornecedorDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.razaoSocial = in.textoObrigatorio("razaoSocial");
    r.nomeFantasia = in.textoObrigatorio("nomeFantasia");
    r.cpfCnpj = in.textoObrigatorio("cpfCnpj");
    r.inscricaoEstadual = in.texto("inscricaoEstadual");
    r.fone = in.texto("fone");
    // The address is built even when none of its keys came, so a supplier that was read has an
    // endereco in every case, perhaps with empty fields.
    EnderecoDto e;
    e.logradouro = in.texto("logradouro");
    e.numero = in.texto("numero");
    e.complemento = in.texto("complemento");
    e.bairro = in.texto("bairro");
    e.cep = in.texto("cep");
    // A city is created only for a received id; otherwise e.cidade stays unset, and toJson can
    // tell the two cases apart.
    if (const std::optional<QString> id = in.texto("idCidade")) {
        CidadeDto cidade;
        cidade.base.id = id;
        e.cidade = std::move(cidade);
    }
    r.endereco = std::move(e);
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json FornecedorContract::toJson() const
{
    const FornecedorDto r = record.value_or(FornecedorDto{});
    // A supplier without an address is written like one whose address fields are all empty. After
    // a round trip it comes back with an empty address, not with none.
    const EnderecoDto e = r.endereco.value_or(EnderecoDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("razaoSocial", r.razaoSocial);
    out.texto("nomeFantasia", r.nomeFantasia);
    out.texto("cpfCnpj", r.cpfCnpj);
    out.texto("inscricaoEstadual", r.inscricaoEstadual);
    out.texto("fone", r.fone);
    out.texto("logradouro", e.logradouro);
    out.texto("numero", e.numero);
    out.texto("complemento", e.complemento);
    out.texto("bairro", e.bairro);
    out.texto("cep", e.cep);
    out.texto("idCidade", e.cidade ? e.cidade->base.id : std::nullopt);
    return out.pronto();
}
