/*
 * Turns the features' records into usage events: a DTO or a few plain values become a JSON object,
 * which goes with an event name to ColetaDados::enviar. Nothing is kept between calls, so the
 * functions need no order among themselves. The keys leave in the order they are assigned, since
 * ordered_json preserves insertion order. An absent optional goes as null where a textoOuNulo
 * helper or an inline test handles it, while the kind of sale and the entry id fall back to empty
 * text.
 */
#include "modules/coleta_dados/coleta_dados_util.h"

#include <nlohmann/json.hpp>

#include "fiskaro/src/nfe/enum_modelo.h"
#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "modules/estoque/submodules/estoque_finalizacao/dtos/estoque_finalizacao_entrada_dto.h"
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "modules/administrativo/impressora_config/impressora_config_dto.h"
#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "modules/pdv/submodules/venda/dtos/enum_tipo_venda.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/analytics/coleta_dados.h"
#include "shared/sqflite/db_time.h"
#include "utilvano/extensions/double_extension.h"

namespace ColetaDadosUtil {

namespace {

using Json = nlohmann::ordered_json;

// `texto` runs only when there is a value, so the lambdas passed in need no empty case. Its result
// must be a QString, because toStdString is called on it.
template <typename T, typename F>
Json textoOuNulo(const std::optional<T>& valor, F texto)
{
    return valor ? Json(texto(*valor).toStdString()) : Json(nullptr);
}

// Only a missing text becomes null; one that is present but empty stays an empty string.
Json textoOuNulo(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }

// A sale without a kind gives empty text rather than null, so the tipoVenda key holds a string
// either way.
std::string tipoVenda(const VendaDto& v)
{
    return v.tipoVenda ? EnumTipoVendaHelper::descricao(*v.tipoVenda).toStdString() : std::string();
}

}  // namespace

// The settings are optionals, and an unset one is written as null so that it can be told apart
// from a stored false or 0.
void impressoraConfig(const ImpressoraConfigDto& c, const QString& idCliente)
{
    Json impressora = Json::object();
    impressora["habilitada"] = c.impressoraHabilitada ? Json(*c.impressoraHabilitada) : Json(nullptr);
    impressora["nome"] = textoOuNulo(c.nomeImpressora);
    impressora["fonteAumentada"] = c.aumentarFonteImpressao ? Json(*c.aumentarFonteImpressao) : Json(nullptr);
    impressora["tipoComunicacao"] = textoOuNulo(c.tipoComunicacaoImpressora, [](EnumPrinterType t) { return PrinterType::descricao(t); });
    // A missing number reads as 0, which no width has.
    impressora["bobina"] = textoOuNulo(TamanhoBobinaImpressora::getByValue(c.tamanhoBobinaImpressora.value_or(0)),
                                       [](EnumTamanhoBobinaImpressora b) { return TamanhoBobinaImpressora::descricao(b); });
    impressora["numeroColunas"] = c.numeroColunas ? Json(*c.numeroColunas) : Json(nullptr);
    impressora["modoCompatibilidade"] = textoOuNulo(c.configuracao, [](EnumPrinterMode m) { return PrinterMode::descricao(m); });
    // The drawer's settings sit in the same DTO but go in an object of their own, beside
    // `impressora` and not inside it.
    Json gaveta = Json::object();
    gaveta["gavetaDinheiroHabilitada"] = c.gavetaDinheiroHabilitado ? Json(*c.gavetaDinheiroHabilitado) : Json(nullptr);
    gaveta["gavetaComandoAbertura"] = textoOuNulo(c.gavetaComandoAbertura);
    gaveta["gavetaModelo"] = textoOuNulo(c.gavetaModeloImpressora,
                                         [](EnumGavetaDinheiroImpressora g) { return GavetaDinheiroImpressora::descricao(g); });
    Json d = Json::object();
    d["impressora"] = std::move(impressora);
    d["gaveta"] = std::move(gaveta);
    // An empty id picks the two-argument enviar, so no customer id is handed over; any other text
    // goes along as the third argument.
    if (idCliente.isEmpty())
        ColetaDados::enviar(QStringLiteral("Impressora"), d);
    else
        ColetaDados::enviar(QStringLiteral("Impressora"), d, idCliente);
}

// The empty QString is what selects the branch without a customer id in the overload above.
void impressoraConfig(const ImpressoraConfigDto& config) { impressoraConfig(config, QString()); }

void pontoImpressao(const PontoImpressaoConfigDto& p, int quantidadeProdutos)
{
    Json d = Json::object();
    d["descricao"] = textoOuNulo(p.descricao);
    d["servidor"] = textoOuNulo(p.servidor);
    d["porta"] = textoOuNulo(p.porta);
    d["fonteAumentada"] = p.aumentarFonteImpressao;
    // Fixed text, not read from the DTO. The paper width below is not optional here either, so it
    // needs neither the lookup by number nor the null of impressoraConfig.
    d["tipoComunicacao"] = "Impressão via rede";
    d["bobina"] = TamanhoBobinaImpressora::descricao(p.tamanhoBobinaImpressora).toStdString();
    d["numeroColunas"] = p.numeroColunas ? Json(*p.numeroColunas) : Json(nullptr);
    d["quantidadeProdutos"] = quantidadeProdutos;
    ColetaDados::enviar(QStringLiteral("Ponto de impressão"), d);
}

void catalogoOnlineDuplicado(const QString& idCatalogoOnline)
{
    // The doubled braces matter: the inner pair is a key with its value, so nlohmann builds an
    // object. With single braces the same two strings would become a two-element array.
    ColetaDados::enviar(QStringLiteral("Pedido do Catálogo Online duplicado"),
                        Json{{"idCatalogoOnline", idCatalogoOnline.toStdString()}});
}

void realizouLogin() { ColetaDados::realizouLogin(); }

void vendaCopiada(const VendaDto& v)
{
    Json d = Json::object();
    d["valorTotal"] = DoubleExtension::toRound(v.valorTotal, 2);
    d["tipoVenda"] = tipoVenda(v);
    d["idVenda"] = textoOuNulo(v.base.id);
    // size() is unsigned, and the cast makes the count a signed JSON number. Every item in the
    // list counts, with no test for deleted ones.
    d["qtdItens"] = int(v.vendaItens.size());
    ColetaDados::enviar(QStringLiteral("Venda copiada"), d);
}

void venda(bool produtosEmGrade, const VendaDto& v)
{
    Json d = Json::object();
    // Goes unrounded, unlike in vendaCopiada: a total of 33.3333 leaves here as it is and there as
    // 33.33.
    d["valorTotal"] = v.valorTotal;
    d["tipoVenda"] = tipoVenda(v);
    // The sale may be reported open or closed; having a closing time is what makes it finished.
    d["finalizada"] = v.dataHoraFinalizada.has_value();
    d["idVenda"] = textoOuNulo(v.base.id);
    d["modoVisualizacao"] = produtosEmGrade ? "Grid" : "Lista";
    // Without payments the key is left out altogether, instead of going as an empty array.
    // Otherwise there is one entry per payment, so two payments of the same kind give two equal
    // entries.
    if (!v.pagamento.formasPagamento.empty()) {
        Json formas = Json::array();
        for (const auto& p : v.pagamento.formasPagamento)
            formas.push_back(Json{{"formaPagamento", textoOuNulo(p.formaPagamento, [](EnumFormaPagamento f) {
                                       return FormaPagamento::descricao(f);
                                   })}});
        d["formasPagamento"] = std::move(formas);
    }
    ColetaDados::enviar(QStringLiteral("Venda"), d);
}

void nfc(const NotaFiscalDto& nota)
{
    Json d = Json::object();
    d["valorTotal"] = nota.valorTotal;
    d["ambiente"] = nota.ambienteProducao ? "produção" : "homologação";
    d["offline"] = nota.offline;
    // The event has no fixed title: its name is the description of the note's model.
    ColetaDados::enviar(fiskaro::Modelo::descricao(nota.modelo), d);
}

void limparXmls(int quantidadeApagados)
{
    // A negative count is dropped in the same way as zero.
    if (quantidadeApagados <= 0) return;
    ColetaDados::enviar(QStringLiteral("Limpar XMLs"), Json{{"qtdXmlsApagados", quantidadeApagados}});
}

void menuFiscalPAFNFCe(const QString& registro)
{
    ColetaDados::enviar(QStringLiteral("Menu fiscal PAF-NFC-e"), Json{{"registro", registro.toStdString()}});
}

namespace {

void balancoEstoque(const QString& sufixo, const Json& proprios)
{
    ColetaDados::enviar(QStringLiteral("Balanco estoque - ") + sufixo, proprios);
}

}  // namespace

void balancoEstoqueSemContagemPularOuContinuar(bool editouAlgumItem, bool editouTodosItensManualmente, bool pular,
                                               bool zerouTodos)
{
    Json d = Json::object();
    d["zerouTodos"] = zerouTodos;
    d["editouAlgumItem"] = editouAlgumItem;
    d["editouTodosItensManualmente"] = editouTodosItensManualmente;
    // `pular` shows only in the event name, not in the details: true gives "Pulou sem contagem",
    // false "Continuou sem contagem".
    balancoEstoque((pular ? QStringLiteral("Pulou") : QStringLiteral("Continuou")) + QStringLiteral(" sem contagem"), d);
}

void balancoEstoqueZerarTodos(const QString& grupos, int quantidadeItens)
{
    Json d = Json::object();
    d["quantidadeItens"] = quantidadeItens;
    d["grupos"] = grupos.toStdString();
    balancoEstoque(QStringLiteral("Zerou todos"), d);
}

void balancoEstoqueFinalizarOuSalvar(const BalancoEstoqueDto& b)
{
    // Differences are counted minus previous stock, so a loss is negative. Items going from 10 to
    // 8 and from 2 to 5 give -2 and 3: maior 3, menor -2, mean 0.5, n 2.
    double maior = 0, menor = 0, soma = 0;
    int n = 0;
    for (const BalancoEstoqueItemDto& i : b.itens) {
        if (i.base.isDeleted()) continue;
        const double q = i.qtdEstoque - i.estoqueAnterior;
        // The first live item seeds both extremes. Starting from 0 would be wrong when all
        // differences share a sign: -2 and -5 must give maior -2, not 0.
        maior = n == 0 ? q : std::max(maior, q);
        menor = n == 0 ? q : std::min(menor, q);
        soma += q;
        ++n;
    }
    Json d = Json::object();
    d["maiorQuebra"] = DoubleExtension::toRound(maior, 2);
    d["menorQuebra"] = DoubleExtension::toRound(menor, 2);
    // `n` counts live items only; testing it avoids dividing by zero when the list is empty or
    // wholly deleted.
    d["mediaQuebra"] = DoubleExtension::toRound(n ? soma / n : 0, 2);
    d["quantidadeItens"] = n;
    d["dataHoraCriado"] = b.base.dataHoraCriado ? Json(DbTime::toText(*b.base.dataHoraCriado).toStdString()) : Json(nullptr);
    d["grupos"] = b.gruposDisplay().toStdString();
    // Any status other than finalizado is reported as "Salvou".
    const bool finalizou = b.status == EnumStatusBalancoEstoque::finalizado;
    balancoEstoque(finalizou ? QStringLiteral("Finalizou") : QStringLiteral("Salvou"), d);
}

void finalizacaoEntrada(const EstoqueFinalizacaoEntradaDto& f, const EntradaDto& itensLocais)
{
    int cadastrados = 0, automaticos = 0, manuais = 0, semCodigo = 0;
    for (const EntradaItemDto& i : itensLocais.itens) {
        // The four counters are tested independently, so one item can raise several of them and
        // their sum need not match quantidadeItens.
        if (!i.analytics.vinculado()) ++cadastrados;
        if (i.analytics.vinculadoAutomaticamente) ++automaticos;
        if (i.analytics.vinculadoManualmente) ++manuais;
        // An item without invoice product counts as one without barcode.
        if (!i.notaFiscalCompraProduto || i.notaFiscalCompraProduto->eanTrib().trimmed().isEmpty()) ++semCodigo;
    }
    double soma = 0;
    // The average is over the cost rows of the finishing, not over the items counted above: two
    // rows with margins 30 and 45 give 37.5 however many items there are.
    for (const ProdutoGerenciaCustoDto& p : f.produtosGerenciaCusto) soma += p.margem;
    // No cost rows, items or not: nothing to average.
    const double media = f.produtosGerenciaCusto.empty() ? 0 : soma / static_cast<double>(f.produtosGerenciaCusto.size());
    Json d = Json::object();
    d["quantidadeItens"] = int(itensLocais.itens.size());
    d["itensCadastrado"] = cadastrados;
    d["itensVinculadoAutomaticamente"] = automaticos;
    d["itensVinculadoManualmente"] = manuais;
    d["itensSemCodigoBarras"] = semCodigo;
    d["mediaMargem"] = DoubleExtension::toRound(media, 2);
    d["tipoEntrada"] = descricaoTipoEntrada(f.entrada.tipoEntrada).toStdString();
    d["idEntrada"] = f.entrada.base.id.value_or(QString()).toStdString();
    // Null both when the entry has no invoice and when its invoice has no id.
    d["idNotaFiscal"] = f.entrada.notaFiscalCompra ? textoOuNulo(f.entrada.notaFiscalCompra->base.id) : Json(nullptr);
    ColetaDados::enviar(QStringLiteral("Entrada"), d);
}

void consultaDFe(int quantidadeNotas)
{
    ColetaDados::enviar(QStringLiteral("Consulta DFe"), Json{{"quantidadeNotas", quantidadeNotas}});
}

void notaFiscalCompraImportada(const NotaFiscalCompraDto& nota)
{
    Json d = Json::object();
    d["chaveAcesso"] = nota.chaveAcesso.toStdString();
    d["valorTotal"] = DoubleExtension::toRound(nota.valorTotal, 2);
    // The date is a plain QDateTime, not an optional, so validity stands for presence: an invalid
    // one goes as null.
    d["dataEmissao"] = nota.dataHoraEmissao.isValid() ? Json(nota.dataHoraEmissao.toString(Qt::ISODateWithMs).toStdString()) : Json(nullptr);
    ColetaDados::enviar(QStringLiteral("NF importada"), d);
}

}  // namespace ColetaDadosUtil
