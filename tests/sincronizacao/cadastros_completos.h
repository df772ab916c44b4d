/*
 * Builds filled DTOs in memory: small helpers give the moments and base fields, and larger
 * builders assemble parents with their children. Builders such as `complemento`, `endereco`,
 * `produtoSoId`, `fornecedor` and `notaFiscalCompra` feed the bigger records. Nothing is stored or
 * shared between calls, so a test may change the record it gets. Records point to one another only
 * through literal ids, such as `grupo-1`, `subgrupo-1`, `unidade-1` and `entrada-1`, so an id
 * changed in one builder must be changed wherever another one names it.
 */
#pragma once

// Records that use every key of the catalogue, stock, customer and cash contracts, with fixed ids
// and moments, for the golden files and the two-terminal tests.

#include <QDate>
#include <QTime>

#include "modules/cidade/cidade_dto.h"
#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/dtos/produto_fornecedor_dto.h"
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "modules/fornecedor/dtos/fornecedor_dto.h"
#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "modules/pdv/submodules/fechamento_caixa/movimento_caixa.h"
#include "modules/produto/dtos/prod_foto_dto.h"
#include "modules/produto/dtos/produto_dto.h"
#include "utilvano/utils/local_time.h"

namespace cadastros_completos {

// Only the minute and the milliseconds vary: `em(3)` is 14:03:09.250 on 5 March 2024. The minute
// must stay within 0 to 59, or QTime is invalid.
inline QDateTime em(int minuto, int ms = 250) { return LocalTime::at(QDate(2024, 3, 5), QTime(14, minuto, 9, ms)); }

// The last change falls one minute after the first moment, so `base(id, 50)` gives 14:50 and
// 14:51. That makes 58 the highest minute a caller can pass.
inline BaseDtoFields base(const QString& id, int minuto) { return BaseDtoFields{id, em(minuto), std::nullopt, em(minuto + 1)}; }

// The group's id is the prefix of its items' ids: `comp-1` gets `comp-1-item-1` at 3.5 and
// `comp-1-item-2` at 7.0. The iFood ids of the items do not include it, so two groups built here
// share `ifood-item-1` and `ifood-item-2`.
inline ProdComplementoDto complemento(const QString& id, const QString& idSubgrupo)
{
    ProdComplementoDto c;
    c.base = base(id, 3);
    c.idProdSubgrupo = idSubgrupo;
    c.nome = QStringLiteral("Bordas");
    c.limiteMinimo = 0;
    c.limiteMaximo = 2;
    c.tipoComplemento = EnumTipoComplemento::borda;
    c.idProdComplementoIFood = QStringLiteral("ifood-comp-") + id;
    for (int i = 1; i <= 2; ++i) {
        ProdComplementoItemDto item;
        item.base = base(id + QStringLiteral("-item-%1").arg(i), 4);
        item.idComplemento = id;
        item.descricao = QStringLiteral("Catupiry %1").arg(i);
        item.preco = 3.5 * i;
        item.idProdComplementoItemIFood = QStringLiteral("ifood-item-%1").arg(i);
        c.itens.append(item);
    }
    return c;
}

// A multi-flavour product with barcodes, a stock adjustment, an add-on group and platform
// prices; its stock is 7, which does not travel.
inline ProdutoDto produto(const QString& idDispositivo, const QString& id = QStringLiteral("produto-1"))
{
    ProdutoDto p = ProdutoDto::novo();
    p.base = base(id, 1);
    p.descricao = QStringLiteral("Pizza grande");
    // Unit, group and subgroup are references holding little more than an id. They match what
    // `unidade()` and `grupo()` build, and a test that stores the product has to provide those
    // rows itself.
    ProdUnidadeDto u;
    u.base.id = QStringLiteral("unidade-1");
    p.prodUnidade = u;
    ProdGrupoDto g;
    g.base.id = QStringLiteral("grupo-1");
    p.prodGrupo = g;
    ProdSubgrupoDto s;
    s.base.id = QStringLiteral("subgrupo-1");
    s.idProdGrupo = QStringLiteral("grupo-1");
    p.prodSubgrupo = s;
    p.precoCusto = 12.5;
    p.outrosCustos = 10.0;
    p.margem = 50.0;
    // Agrees with the three values above when the 10 and the 50 are read as percentages: 12.5
    // becomes 13.75, then 20.625, rounded to 20.63. It is a literal, so change the four together.
    p.precoVenda = 20.63;
    p.qtdEstoque = 7;
    p.qtdEstoqueMinimo = 2.0;
    // Keeps the address of the entry rather than a copy, so `getByCodigo` has to return a
    // reference that outlives the record. The same holds for the PIS/COFINS entry below.
    p.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("102"));
    p.pRedBcEfetIcms = 0.0;
    p.pAliqEfetIcms = 0.0;
    p.sitTribPisCofins = &SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("99"));
    p.ncm = QStringLiteral("19059090");
    p.cest = QStringLiteral("1700100");
    p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
    p.codigoProduto = 42;
    for (const char* codigo : {"7891000100103", "7891000100110"}) {
        ProdCodBarrasDto c(QString::fromLatin1(codigo));
        // The row id ends in the last three digits of the code, giving `produto-1-cb-103` and
        // `produto-1-cb-110`. The codes themselves do not depend on `id`, so a test that stores
        // several products must give each its own barcodes, as well as its own `codigoProduto` and
        // scale code.
        c.base = base(id + QStringLiteral("-cb-") + QString::fromLatin1(codigo).right(3), 2);
        c.idProduto = id;
        p.codigosBarras.append(c);
    }
    ProdAjusteEstoqueDto a;
    a.base = base(id + QStringLiteral("-ajuste-1"), 2);
    a.idProduto = id;
    a.idDispositivo = idDispositivo;
    a.qtdAjuste = -1.5;
    a.idEntrada = QStringLiteral("entrada-1");
    p.ajustesEstoques.append(a);
    p.vendidoNoIFood = true;
    p.idProdutoIFood = QStringLiteral("ifood-produto-1");
    p.vendidoNoCatalogo = true;
    p.descricaoDetalhada = QStringLiteral("Massa fina, 8 fatias");
    auto m = std::make_shared<ProdMultissaborDto>();
    m->idProduto = id;
    m->limiteSabores = 2;
    m->formaCalculoMultissabor = EnumFormaCalculoMultissabor::maiorPreco;
    p.prodMultissabor = m;
    p.tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
    p.complementos.append(complemento(id + QStringLiteral("-comp-1"), QStringLiteral("subgrupo-1")));
    for (EnumPlataformaVenda plataforma : {EnumPlataformaVenda::iFood, EnumPlataformaVenda::menuDigital}) {
        ProdPrecoPlataformaDto pp;
        // The enum's number goes into both the row id and the price, so the two platforms never
        // share an id and a swapped price shows.
        pp.base = base(id + QStringLiteral("-preco-%1").arg(static_cast<int>(plataforma)), 2);
        pp.plataformaVenda = plataforma;
        pp.precoVenda = 22.9 + static_cast<int>(plataforma);
        pp.idProduto = id;
        p.precosPlataforma.append(pp);
    }
    p.exibidoNoMenuDigital = true;
    p.codigoProdutoBalancaEtiquetadora = 1234;
    p.codigoProdutoBalancaEtiquetadoraHabilitado = true;
    p.pontoImpressao = std::make_shared<PontoImpressaoConfigDto>();
    p.pontoImpressao->base.id = QStringLiteral("ponto-1");
    p.producaoPropria = true;
    p.produtoFinanceiro = false;
    p.ingredientes = QStringLiteral("Farinha, tomate, muçarela");
    p.modoPreparo = QStringLiteral("Forno a 300 °C");
    p.calcularCasasDecimais();
    return p;
}

// A stand-alone reference to a product, for records that need only its id. The base is emptied
// before the id goes in, so no moment or id that `novo()` may have set remains, while its other
// defaults stay.
inline ProdutoDto produtoSoId(const QString& id)
{
    ProdutoDto p = ProdutoDto::novo();
    p.base = BaseDtoFields{};
    p.base.id = id;
    return p;
}

inline ProdFotoDto foto()
{
    ProdFotoDto f;
    f.base = base(QStringLiteral("foto-1"), 1);
    f.idProduto = QStringLiteral("produto-1");
    f.principal = true;
    // These eight bytes are the PNG signature with no image after it: enough to compare bytes
    // after a round trip, but not a picture that can be decoded.
    f.foto = QByteArray("\x89PNG\r\n\x1a\n", 8);
    return f;
}

inline ProdComposicaoItemDto composicaoItem()
{
    ProdComposicaoItemDto item;
    item.base = base(QStringLiteral("composicao-1"), 1);
    item.idProdutoComposto = QStringLiteral("produto-1");
    // The flavour is held by pointer and carries only its id; at a quantity of 0.5 it is half of
    // the composed product.
    item.produtoItem = std::make_shared<ProdutoDto>(produtoSoId(QStringLiteral("sabor-1")));
    item.qtd = 0.5;
    item.idToppingPizzaIFood = QStringLiteral("topping-1");
    return item;
}

// A group with one subgroup whose add-on groups were loaded for sending.
inline ProdGrupoDto grupo()
{
    ProdGrupoDto g;
    g.base = base(QStringLiteral("grupo-1"), 1);
    g.descricao = QStringLiteral("Pizzas");
    g.idProdGrupoIFood = QStringLiteral("ifood-grupo-1");
    ProdSubgrupoDto s;
    s.base = base(QStringLiteral("subgrupo-1"), 1);
    s.descricao = QStringLiteral("Salgadas");
    s.idProdGrupo = QStringLiteral("grupo-1");
    // Assigning a list marks the add-on groups as present. A test that wants the subgroup without
    // them calls `reset()` on this field.
    s.complementos = SharedList<ProdComplementoDto>{complemento(QStringLiteral("comp-1"), QStringLiteral("subgrupo-1"))};
    s.idSubgrupoIFood = QStringLiteral("ifood-sub-1");
    s.idItemPizzaIFood = QStringLiteral("pizza-1");
    s.idItemProductPizzaIFood = QStringLiteral("pizza-produto-1");
    s.idGrupoOpcoesTamanhosPizzaIFood = QStringLiteral("tamanhos-1");
    s.idGrupoOpcoesMassasPizzaIFood = QStringLiteral("massas-1");
    s.idGrupoOpcoesBordasPizzaIFood = QStringLiteral("bordas-1");
    s.idGrupoOpcoesSaboresPizzaIFood = QStringLiteral("sabores-1");
    g.prodSubgrupos.append(s);
    return g;
}

inline ProdUnidadeDto unidade()
{
    ProdUnidadeDto u;
    u.base = base(QStringLiteral("unidade-1"), 1);
    u.descricao = QStringLiteral("KG");
    u.numeroCasasDecimais = 3;
    u.pesadaNoCaixa = true;
    return u;
}

// The id is the prefix `cidade-` plus the city code, and addresses refer to the city by that id
// alone.
inline CidadeDto cidade()
{
    CidadeDto c;
    c.base = base(QStringLiteral("cidade-3550308"), 1);
    c.codigoCidade = 3550308;
    c.descricao = QStringLiteral("São Paulo");
    c.siglaEstado = QStringLiteral("SP");
    return c;
}

// With `n` equal to 1 the address is the main one, "Casa", number 10, with a complement. Any other
// `n` gives a secondary "Trabalho" without a complement, so 2 yields number 20. A customer with
// both therefore covers the optional field filled and empty, and has exactly one main address.
inline ClienteEnderecoDto endereco(const QString& idCliente, int n)
{
    ClienteEnderecoDto e;
    e.base = base(idCliente + QStringLiteral("-endereco-%1").arg(n), 2);
    e.idCliente = idCliente;
    e.logradouro = QStringLiteral("Rua das Flores");
    e.numero = QString::number(10 * n);
    e.cep = QStringLiteral("01001000");
    e.complemento = n == 1 ? std::optional<QString>(QStringLiteral("Apto 2")) : std::nullopt;
    e.bairro = QStringLiteral("Centro");
    CidadeDto c;
    c.base.id = QStringLiteral("cidade-3550308");
    e.cidade = c;
    e.pontoReferencia = QStringLiteral("Ao lado da praça");
    e.principal = n == 1;
    e.nome = n == 1 ? QStringLiteral("Casa") : QStringLiteral("Trabalho");
    return e;
}

// A customer with two addresses.
inline ClienteDto cliente(const QString& id = QStringLiteral("cliente-1"))
{
    ClienteDto c;
    c.base = base(id, 1);
    c.nome = QStringLiteral("José da Silva");
    c.email = QStringLiteral("jose@example.com");
    c.cpf = QStringLiteral("123.456.789-09");
    c.inscricaoEstadual = QStringLiteral("ISENTO");
    c.rg = QStringLiteral("12.345.678-9");
    c.fone = QStringLiteral("(11) 98888-7777");
    c.clienteEnderecos = {endereco(id, 1), endereco(id, 2)};
    return c;
}

// The contract does not send the last change, so the record carries none.
inline TaxaDeliveryDto taxaDelivery() { return {BaseDtoFields{QStringLiteral("taxa-1"), em(4), std::nullopt, std::nullopt}, QStringLiteral("Centro"), 5.0}; }

// A closed session of the device with three totals.
inline FechamentoCaixaDto fechamento(const QString& idDispositivo, const QString& id = QStringLiteral("fechamento-1"))
{
    FechamentoCaixaDto f;
    f.base = base(id, 1);
    f.idDispositivo = idDispositivo;
    f.dataAbertura = em(0);
    f.dataFechamento = em(50);
    const std::pair<EnumFormaPagamento, double> totais[] = {
        {EnumFormaPagamento::dinheiro, 150.25}, {EnumFormaPagamento::pix, 80.0}, {EnumFormaPagamento::cartaoDebito, 42.1}};
    int n = 0;
    for (const auto& [forma, valor] : totais) {
        FechamentoCaixaFormaPagamentoDto t;
        // `++n` runs before the id is formatted, so the totals are numbered from 1:
        // `fechamento-1-total-1` to `fechamento-1-total-3`. Minute 50 is also the closing minute
        // of the session.
        t.base = base(id + QStringLiteral("-total-%1").arg(++n), 50);
        t.formaPagamento = forma;
        t.valor = valor;
        t.idFechamentoCaixa = id;
        t.idDispositivo = idDispositivo;
        f.fechamentoCaixaFormaPagamentos.push_back(t);
    }
    return f;
}

// Serves any cash movement type that has these five fields. `Dto` cannot be deduced from the
// arguments, so the caller must name it, and `valor` is stored with the sign it is given.
template <typename Dto>
Dto movimento(const QString& idDispositivo, const QString& id, double valor)
{
    Dto m;
    m.base = base(id, 20);
    m.idDispositivo = idDispositivo;
    m.valor = valor;
    m.idOperador = QStringLiteral("operador-1");
    m.observacao = QStringLiteral("Troco do dia");
    return m;
}

inline FornecedorDto fornecedor()
{
    FornecedorDto f;
    f.base = base(QStringLiteral("fornecedor-1"), 1);
    f.razaoSocial = QStringLiteral("Distribuidora Exemplo Ltda");
    f.nomeFantasia = QStringLiteral("Distribuidora Exemplo");
    f.cpfCnpj = QStringLiteral("11222333000181");
    f.inscricaoEstadual = QStringLiteral("110042490114");
    f.fone = QStringLiteral("1133334444");
    EnderecoDto e;
    e.logradouro = QStringLiteral("Av. Industrial");
    e.numero = QStringLiteral("500");
    e.complemento = QStringLiteral("Galpão 3");
    e.bairro = QStringLiteral("Distrito");
    e.cep = QStringLiteral("09000000");
    // The text means "does not travel": it marks a field that is not expected in the sent data,
    // where it would be easy to spot.
    e.pontoReferencia = QStringLiteral("não viaja");
    CidadeDto c;
    c.base.id = QStringLiteral("cidade-3550308");
    e.cidade = c;
    f.endereco = e;
    return f;
}

inline NotaFiscalCompraDto notaFiscalCompra()
{
    NotaFiscalCompraDto n;
    n.base = base(QStringLiteral("nota-compra-1"), 1);
    n.nomeFornecedor = QStringLiteral("Distribuidora Exemplo Ltda");
    n.cpfCnpjFornecedor = QStringLiteral("11222333000181");
    // The 44 digits repeat other fields of the note: 2403 for March 2024, the supplier's
    // 11222333000181, series 001 and number 000001234. Change the key together with them.
    n.chaveAcesso = QStringLiteral("35240311222333000181550010000012341000012345");
    n.serie = 1;
    n.numero = 1234;
    // Whole seconds here, while the base moments carry 250 ms, so both forms of a moment are
    // covered.
    n.dataHoraEmissao = em(0, 0);
    // Starts with the ZIP signature but is no real archive, so it can be carried and compared but
    // not unpacked.
    n.xmlCompactado = QByteArrayLiteral("PK\x03\x04 zip");
    n.situacao = EnumSituacaoNotaFiscalCompra::entradaRealizada;
    n.valorTotal = 1520.75;
    n.manifestacaoRealizada = true;
    return n;
}

// The receipt contains the whole supplier and the whole note, while its products are ids only. Its
// own id is the one that the stock adjustment in `produto()` points to.
inline EntradaDto entrada()
{
    EntradaDto e;
    e.base = base(QStringLiteral("entrada-1"), 1);
    e.dataHora = em(5, 0);
    e.fornecedor = fornecedor();
    e.notaFiscalCompra = notaFiscalCompra();
    e.tipoEntrada = EnumTipoEntrada::notaFiscalCompra;
    for (int i = 1; i <= 2; ++i) {
        EntradaItemDto item;
        item.base = base(QStringLiteral("entrada-1-item-%1").arg(i), 2);
        item.idEntrada = QStringLiteral("entrada-1");
        item.quantidade = 2.0 * i;
        item.precoCusto = 10.5;
        // Equals quantity times unit cost: 2 × 10.5 is 21 for the first item and 4 × 10.5 is 42
        // for the second.
        item.precoCustoTotal = 21.0 * i;
        item.numeroItemNotaFiscal = QString::number(i);
        item.produto = produtoSoId(QStringLiteral("produto-%1").arg(i));
        e.itens.push_back(item);
    }
    return e;
}

// A finished count with one item, where 12.0 against a previous 10.5 leaves a difference of 1.5.
// The group names are held by the count itself: `grupo-1` is "Bebidas" here and "Pizzas" in
// `grupo()`, so only the id relates them.
inline BalancoEstoqueDto balanco()
{
    BalancoEstoqueDto b;
    b.base = base(QStringLiteral("balanco-1"), 1);
    b.status = EnumStatusBalancoEstoque::finalizado;
    BalancoEstoqueItemDto i;
    i.base = base(QStringLiteral("balanco-1-item-1"), 2);
    i.idBalancoEstoque = QStringLiteral("balanco-1");
    i.qtdEstoque = 12.0;
    i.estoqueAnterior = 10.5;
    i.setProduto(produtoSoId(QStringLiteral("produto-1")));
    b.itens.push_back(i);
    b.grupos = {{QStringLiteral("grupo-1"), QStringLiteral("Bebidas")}, {QStringLiteral("grupo-2"), QStringLiteral("Lanches")}};
    return b;
}

// Names the supplier by tax number and by the supplier's own product code, not by the id
// `fornecedor-1`. The number must stay equal to the one in `fornecedor()` and
// `notaFiscalCompra()`.
inline ProdutoFornecedorDto produtoFornecedor()
{
    ProdutoFornecedorDto l;
    l.base = base(QStringLiteral("vinculo-1"), 1);
    l.cpfCnpjFornecedor = QStringLiteral("11222333000181");
    l.idProduto = QStringLiteral("produto-1");
    l.unidadeNota = QStringLiteral("CX");
    l.quantidadeProduto = 12.0;
    l.codigoProdutoFornecedor = QStringLiteral("ABC-123");
    return l;
}

}  // namespace cadastros_completos
