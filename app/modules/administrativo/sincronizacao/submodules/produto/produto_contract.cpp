/*
 * Translates products and the records that hang on them, which are barcodes, stock adjustments and
 * platform prices, to and from JSON. Related records such as the unit, group, subgroup and print
 * point travel as ids, and reading builds placeholder records around those ids. A product's lists
 * pass through the contract of their element type, and writing gives the elements the product's
 * device id. Reading stores the record and device id last, so an exception leaves the contract
 * unchanged.
 */
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "modules/administrativo/sincronizacao/submodules/produto/sinc_limites.h"

using sinc::Json;

namespace {

// Widens an optional int for the JSON writer: 7 becomes 7 as qint64, and an empty value stays
// empty instead of turning into 0.
std::optional<qint64> opt(const std::optional<int>& v) { return v ? std::optional<qint64>(*v) : std::nullopt; }

// "multissabor" of a product of composition type 2: required, with its form of calculation.
std::shared_ptr<ProdMultissaborDto> lerMultissabor(const sinc::Leitor& produto)
{
    // The code below dereferences m at once, so it relies on falha not returning.
    const Json* m = produto.objeto("multissabor");
    if (!m) produto.falha("multissabor", QStringLiteral("valor obrigatório ausente"));
    // The nested object gets a reader of its own under the product's contract name, so its errors
    // are reported as the product's.
    const sinc::Leitor in(*m, ProdutoContract::kNome);
    auto r = std::make_shared<ProdMultissaborDto>();
    r->limiteSabores = in.int32("limiteSabores");
    // No fallback is given, unlike for the composition type, so a product without a valid form of
    // calculation is refused.
    r->formaCalculoMultissabor = in.enumeracaoObrigatoria<EnumFormaCalculoMultissabor>(
        "formaCalculoMultissabor", [](int v) { return formaCalculoMultissaborByValue(v); });
    r->idProduto = in.textoObrigatorio("idProduto");
    // Set from the branch that led here and not from the nested object, so a differing
    // "tipoProdutoComposicao" inside it has no effect.
    r->tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
    return r;
}

Json multissaborJson(const ProdutoDto& r)
{
    // The composition type rules, not the pointer: details left over on a product of another type
    // are not sent, and the field gets a JSON null.
    if (r.tipoProdutoComposicao != EnumTipoProdutoComposicao::multissabor) return nullptr;
    sinc::Escritor out;
    // The details may be missing although the type asks for them. An object is still built then,
    // with its four fields passed as empty.
    const ProdMultissaborDto* m = r.prodMultissabor.get();
    out.inteiro("limiteSabores", m ? opt(m->limiteSabores) : std::nullopt);
    out.inteiro("formaCalculoMultissabor", m ? std::optional<qint64>(static_cast<int>(m->formaCalculoMultissabor)) : std::nullopt);
    out.texto("idProduto", m ? m->idProduto : std::nullopt);
    out.inteiro("tipoProdutoComposicao", m ? std::optional<qint64>(2) : std::nullopt);
    return out.pronto();
}

// A quantity of a stock adjustment: a real as is, anything else by its text as a decimal.
double lerQtdAjuste(const sinc::Leitor& in)
{
    const Json* v = in.valor("qtdAjuste");
    if (!v) in.falha("qtdAjuste", QStringLiteral("valor obrigatório ausente"));
    double d = 0;
    if (v->is_number_float()) {
        d = v->get<double>();
    } else {
        const QString texto = v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString::fromStdString(v->dump());
        bool ok = false;
        d = texto.trimmed().toDouble(&ok);
        if (!ok) in.falha("qtdAjuste", QStringLiteral("número decimal inválido"));
    }
    // Both paths meet here, so a quantity sent as text is held to the same ceiling as a real.
    return sinc::noLimite(in, "qtdAjuste", d, NumeroExterno::kQuantidadeMaxima);
}

}  // namespace

void ProdutoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdutoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.descricao = in.textoObrigatorio("descricao");
    // Without an id the unit that a fresh ProdutoDto starts with is kept. With one, it is replaced
    // by a placeholder that knows only its id.
    if (const std::optional<QString> id = in.texto("idUnidade")) {
        ProdUnidadeDto u;
        u.base.id = id;
        r.prodUnidade = SharedRef<ProdUnidadeDto>(std::move(u));
    }
    // Read once and used twice, for the group itself and as the parent of the subgroup below,
    // which keeps the two in agreement.
    const std::optional<QString> idGrupo = in.texto("idGrupo");
    if (idGrupo) {
        ProdGrupoDto g;
        g.base.id = idGrupo;
        r.prodGrupo = SharedRef<ProdGrupoDto>(std::move(g));
    }
    // Built even when "idSubgrupo" is missing, unlike the unit and the group, so the subgroup
    // still knows its parent.
    ProdSubgrupoDto s;
    s.base.id = in.texto("idSubgrupo");
    s.idProdGrupo = idGrupo;
    r.prodSubgrupo = SharedRef<ProdSubgrupoDto>(std::move(s));
    r.precoCusto = sinc::noLimite(in, "precoCusto", in.realOuZero("precoCusto"));
    // Other costs and margin are held to the quantity ceiling, while the cost and sale prices
    // around them take the default one of noLimite.
    r.outrosCustos = sinc::noLimite(in, "outrosCustos", in.realOuZero("outrosCustos"), NumeroExterno::kQuantidadeMaxima);
    r.margem = sinc::noLimite(in, "margem", in.realOuZero("margem"), NumeroExterno::kQuantidadeMaxima);
    r.precoVenda = sinc::noLimite(in, "precoVenda", in.realOuZero("precoVenda"));
    r.qtdEstoqueMinimo = sinc::noLimite(in, "qtdEstoqueMinimo", in.realOuZero("qtdEstoqueMinimo"), NumeroExterno::kQuantidadeMaxima);
    // The record keeps the address of the entry and not a copy, so what getByCodigo returns has to
    // outlive the product. Without a code the pointer stays as the DTO set it.
    if (const std::optional<QString> cst = in.texto("cstIcms")) r.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(*cst);
    // A percentage, hence the ceiling of 100.0 here and on the rate below.
    r.pRedBcEfetIcms = sinc::noLimite(in, "pRedBcEfetIcms", in.realOuZero("pRedBcEfetIcms"), 100.0);
    r.pAliqEfetIcms = sinc::noLimite(in, "pAliqEfetIcms", in.realOuZero("pAliqEfetIcms"), 100.0);
    if (const std::optional<QString> cst = in.texto("cstPisCofins"))
        r.sitTribPisCofins = &SituacaoTributariaPisCofinsDto::getByCodigo(*cst);
    r.ncm = in.texto("ncm");
    r.exTipi = in.texto("exTipi");
    r.cest = in.texto("cest");
    r.origemMercadoria = OrigemMercadoriaDto::getByCodigo(in.int32("origemMercadoria"));
    r.codigoProduto = in.int32("codigo");
    // As with the other lists of a product, one bad element that throws stops the reading of the
    // whole product, and nothing of it is stored.
    in.lista("codigosBarras", [&](const Json& e) {
        CodigoBarrasContract c;
        c.fromJson(e);
        r.codigosBarras.append(std::move(*c.record));
    });
    in.lista("ajustesEstoques", [&](const Json& e) {
        ProdAjusteEstoqueContract c;
        c.fromJson(e);
        r.ajustesEstoques.append(std::move(*c.record));
    });
    // The sale and display flags fall back to false, whereas "producaoPropria" and
    // "produtoFinanceiro" further down are required.
    r.vendidoNoIFood = in.booleanoOu("vendidoNoIFood", false);
    r.idProdutoIFood = in.texto("idProdutoIFood");
    r.vendidoNoCatalogo = in.booleanoOu("vendidoNoCatalogo", false);
    r.descricaoDetalhada = in.texto("descricaoDetalhada");
    // The composition type decides whether "multissabor" is read at all.
    r.tipoProdutoComposicao = in.enumeracaoOu<EnumTipoProdutoComposicao>(
        "tipoProdutoComposicao", [](int v) { return tipoProdutoComposicaoByValue(v); }, EnumTipoProdutoComposicao::normal);
    // Has to follow the reading of the type. With the multi-flavour type a missing object is an
    // error; with another type the object is ignored and prodMultissabor stays unset.
    if (r.tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) r.prodMultissabor = lerMultissabor(in);
    in.lista("complementos", [&](const Json& e) {
        ComplementoContract c;
        c.fromJson(e);
        r.complementos.append(std::move(*c.record));
    });
    in.lista("precosPlataforma", [&](const Json& e) {
        PrecoPlataformaContract c;
        c.fromJson(e);
        r.precosPlataforma.append(std::move(*c.record));
    });
    r.exibidoNoMenuDigital = in.booleanoOu("exibidoNoMenuDigital", false);
    // The upper bound keeps the scale code within six digits: 999999 fits and 1000000 does not.
    r.codigoProdutoBalancaEtiquetadora = sinc::inteiroEntre(in, "codigoProdutoBalancaEtiquetadora", 0, 999999);
    r.codigoProdutoBalancaEtiquetadoraHabilitado = in.booleanoOu("codigoProdutoBalancaEtiquetadoraHabilitado", false);
    // A print point exists on the product only when an id came, and toJson tests the pointer for
    // the same reason.
    if (const std::optional<QString> id = in.texto("idConfigPontoImpressao")) {
        r.pontoImpressao = std::make_shared<PontoImpressaoConfigDto>();
        r.pontoImpressao->base.id = id;
    }
    r.producaoPropria = in.booleanoObrigatorio("producaoPropria");
    r.produtoFinanceiro = in.booleanoObrigatorio("produtoFinanceiro");
    r.ingredientes = in.texto("ingredientes");
    r.modoPreparo = in.texto("modoPreparo");
    // Stock 0, so the decimals come from the unit alone.
    r.qtdEstoque = 0;
    // Needs the unit and the stock in place, so it comes after both.
    r.calcularCasasDecimais();
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ProdutoContract::toJson() const
{
    // The fallback is novo() and not an empty DTO as in the smaller contracts. value_or takes a
    // ready value, so novo() runs even when a record is present.
    const ProdutoDto r = record.value_or(ProdutoDto::novo());
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("descricao", r.descricao);
    // Unit, group and subgroup are dereferenced without a test, so a product must hold all three,
    // even if their ids are empty. The tax and print point pointers below are optional and are
    // tested.
    out.texto("idUnidade", r.prodUnidade->base.id);
    out.texto("idGrupo", r.prodGrupo->base.id);
    out.texto("idSubgrupo", r.prodSubgrupo->base.id);
    out.real("precoCusto", r.precoCusto);
    out.real("outrosCustos", r.outrosCustos);
    out.real("margem", r.margem);
    out.real("precoVenda", r.precoVenda);
    out.real("qtdEstoqueMinimo", r.qtdEstoqueMinimo);
    out.texto("cstIcms", r.sitTribIcms ? std::optional<QString>(r.sitTribIcms->codigo) : std::nullopt);
    out.real("pRedBcEfetIcms", r.pRedBcEfetIcms);
    out.real("pAliqEfetIcms", r.pAliqEfetIcms);
    out.texto("cstPisCofins", r.sitTribPisCofins ? std::optional<QString>(r.sitTribPisCofins->codigo) : std::nullopt);
    out.texto("ncm", r.ncm);
    out.texto("exTipi", r.exTipi);
    out.texto("cest", r.cest);
    out.inteiro("origemMercadoria", r.origemMercadoria ? std::optional<qint64>(r.origemMercadoria->codigo) : std::nullopt);
    out.inteiro("codigo", opt(r.codigoProduto));
    // The contract's device id is captured by reference and given to each barcode, which does not
    // store one in its record.
    out.lista("codigosBarras", r.codigosBarras,
              [&](const ProdCodBarrasDto& c) { return CodigoBarrasContract(c, idDispositivo).toJson(); });
    out.lista("ajustesEstoques", r.ajustesEstoques,
              [&](const ProdAjusteEstoqueDto& a) { return ProdAjusteEstoqueContract(a, idDispositivo).toJson(); });
    out.booleano("vendidoNoIFood", r.vendidoNoIFood);
    out.texto("idProdutoIFood", r.idProdutoIFood);
    out.booleano("vendidoNoCatalogo", r.vendidoNoCatalogo);
    out.texto("descricaoDetalhada", r.descricaoDetalhada);
    // Goes in as a finished JSON value because it may be either an object or null.
    out.json("multissabor", multissaborJson(r));
    // Sent as the enum's number, the form that fromJson maps back through
    // tipoProdutoComposicaoByValue.
    out.inteiro("tipoProdutoComposicao", static_cast<int>(r.tipoProdutoComposicao));
    out.lista("complementos", r.complementos,
              [&](const ProdComplementoDto& c) { return ComplementoContract(c, idDispositivo).toJson(); });
    out.lista("precosPlataforma", r.precosPlataforma,
              [&](const ProdPrecoPlataformaDto& p) { return PrecoPlataformaContract(p, idDispositivo).toJson(); });
    out.booleano("exibidoNoMenuDigital", r.exibidoNoMenuDigital);
    out.inteiro("codigoProdutoBalancaEtiquetadora", opt(r.codigoProdutoBalancaEtiquetadora));
    out.booleano("codigoProdutoBalancaEtiquetadoraHabilitado", r.codigoProdutoBalancaEtiquetadoraHabilitado);
    out.texto("idConfigPontoImpressao", r.pontoImpressao ? r.pontoImpressao->base.id : std::nullopt);
    out.booleano("producaoPropria", r.producaoPropria);
    out.booleano("produtoFinanceiro", r.produtoFinanceiro);
    out.texto("ingredientes", r.ingredientes);
    out.texto("modoPreparo", r.modoPreparo);
    return out.pronto();
}

void CodigoBarrasContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdCodBarrasDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.codigoBarra = in.texto("codigoBarra");
    r.idProduto = in.texto("idProduto");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json CodigoBarrasContract::toJson() const
{
    const ProdCodBarrasDto r = record.value_or(ProdCodBarrasDto{});
    sinc::Escritor out;
    // The base fields are written one by one here instead of through out.base, which lets the
    // device id come last, after the barcode's own fields.
    out.texto("id", r.base.id);
    out.dataHora("dataHoraCriado", r.base.dataHoraCriado);
    out.dataHora("dataHoraDeletado", r.base.dataHoraDeletado);
    out.texto("codigoBarra", r.codigoBarra);
    out.texto("idProduto", r.idProduto);
    out.texto("idDispositivo", idDispositivo);
    return out.pronto();
}

void ProdAjusteEstoqueContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdAjusteEstoqueDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    // The device that made the adjustment is the record's own, so it must be known.
    r.idDispositivo = in.textoObrigatorio("idDispositivo");
    r.idProduto = in.textoObrigatorio("idProduto");
    r.qtdAjuste = lerQtdAjuste(in);
    r.idEntrada = in.texto("idEntrada");
    idDispositivo = dispositivo;
    record = std::move(r);
}

// Writes the contract's device id and not the one in the record; after fromJson both hold the same
// value. The band for small quantities excludes its edges: 0.0004 goes out as 0.0, while 0.001 and
// -0.001 go out unchanged.
Json ProdAjusteEstoqueContract::toJson() const
{
    const ProdAjusteEstoqueDto r = record.value_or(ProdAjusteEstoqueDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("idProduto", r.idProduto);
    // Rounding leftovers of the thousandth band travel as no movement.
    out.real("qtdAjuste", r.qtdAjuste > -0.001 && r.qtdAjuste < 0.001 ? 0.0 : r.qtdAjuste);
    out.texto("idEntrada", r.idEntrada);
    return out.pronto();
}

void PrecoPlataformaContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ProdPrecoPlataformaDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    // Price and platform are both required, since neither read has a fallback: a platform price is
    // refused rather than stored with a guessed value.
    r.precoVenda = sinc::noLimite(in, "precoVenda", in.realObrigatorio("precoVenda"));
    r.plataformaVenda = in.enumeracaoObrigatoria<EnumPlataformaVenda>("plataformaVenda",
                                                                      [](int v) { return plataformaVendaByValue(v); });
    r.idProduto = in.texto("idProduto");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json PrecoPlataformaContract::toJson() const
{
    const ProdPrecoPlataformaDto r = record.value_or(ProdPrecoPlataformaDto{});
    sinc::Escritor out;
    // Same layout as the barcode: the id and two dates by hand, then the price's own fields, then
    // the device id.
    out.texto("id", r.base.id);
    out.dataHora("dataHoraCriado", r.base.dataHoraCriado);
    out.dataHora("dataHoraDeletado", r.base.dataHoraDeletado);
    out.real("precoVenda", r.precoVenda);
    out.inteiro("plataformaVenda", static_cast<int>(r.plataformaVenda));
    out.texto("idProduto", r.idProduto);
    out.texto("idDispositivo", idDispositivo);
    return out.pronto();
}
