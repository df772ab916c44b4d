/*
 * Implements the product's derived values, the setters that change several fields at once, and the
 * conversions between store and record. Data enters through ProdutoStoreFactory::fromDto, which
 * assigns the observables directly so that no setter rule alters loaded values, and leaves through
 * toDto. Methods that change or copy state read with peek, while the computed values use the
 * tracked call. clone makes a working copy that still shares some objects with its source, and
 * compare checks a limited set of fields.
 */
#include "modules/produto/stores/produto_store.h"

#include "utilvano/extensions/double_extension.h"

ProdutoStore::ProdutoStore()
    : codigosBarras(std::make_shared<ObservableList<std::shared_ptr<ProdCodBarrasStore>>>()),
      ajustesEstoques(std::make_shared<ObservableList<std::shared_ptr<ProdAjusteEstoqueStore>>>())
{
    // Unit, subgroup and group start as blank stores, not null, so a form can bind to them
    // straight away.
    prodUnidade = ProdUnidadeStoreFactory::novo();
    prodSubgrupo = ProdSubgrupoStoreFactory::novo();
    prodGrupo = ProdGrupoStoreFactory::novo();
}

// Stock change since loading: 12.5 now against 10 at first gives 2.5, and a decrease is negative.
// Both figures are rounded before the subtraction and the result once more, because 0.3 - 0.1 in
// doubles is 0.19999999999999998, not 0.2.
double ProdutoStore::valorAjusteEstoque() const
{
    const int casas = numeroCasasDecimaisEstoque();
    auto r = [casas](double x) { return DoubleExtension::toRound(x, casas); };
    return r(r(qtdEstoque()) - r(qtdEstoqueInicial()));
}

// Deleted photos stay in fotos with their date and are filtered out here, keeping the order of the
// rest.
std::vector<std::shared_ptr<ProdFotoStore>> ProdutoStore::fotosVisiveis() const
{
    std::vector<std::shared_ptr<ProdFotoStore>> out;
    for (const auto& f : fotos.items())
        if (!f->dataHoraDeletado()) out.push_back(f);
    return out;
}

// The index counts visible photos, not entries of fotos: with A deleted and B and C live, index 0
// is B.
std::shared_ptr<ProdFotoStore> ProdutoStore::fotoSelecionada() const
{
    const auto visiveis = fotosVisiveis();
    const int i = indexFotoSelecionada();
    // Covers the initial -1 and an index left beyond the end after photos were deleted; both give
    // null.
    if (visiveis.empty() || i < 0 || size_t(i) >= visiveis.size()) return nullptr;
    return visiveis[size_t(i)];
}

// The first live row of the platform decides; with none, the product's own price applies. Reading
// through the tracked calls lets a computed price follow deletions and price edits.
double ProdutoStore::precoVendaPlataforma(EnumPlataformaVenda plataforma) const
{
    for (const auto& p : precosPlataformas.items())
        if (p->plataformaVenda == plataforma && !p->dataHoraDeletado()) return p->precoVenda();
    return precoVenda();
}

void ProdutoStore::setProdUnidade(std::shared_ptr<ProdUnidadeStore> unidade)
{
    action([&] {
        // Must be read before the move below, which leaves unidade null. No unit counts as 0
        // decimals.
        const int daUnidade = unidade ? unidade->numeroCasasDecimais.peek() : 0;
        prodUnidade = std::move(unidade);
        // The stock never shows fewer decimals than it already has: a stock of 1.125 with a
        // 2-decimal unit gives 3, a stock of 5 with the same unit gives 2. This runs when the unit
        // is assigned, so a later change to the unit's own decimals needs another call.
        numeroCasasDecimaisEstoque = std::max(DoubleExtension::getQtdDecimals(qtdEstoque.peek()), daUnidade);
    });
}

// The subgroup is replaced too, so the one chosen under the old group does not remain.
void ProdutoStore::clearProdGrupo()
{
    action([&] {
        prodGrupo = ProdGrupoStoreFactory::novo();
        clearProdSubgrupo();
    });
}

// Returns the same instance that now sits in prodSubgrupo, so the caller can go on working with
// it.
std::shared_ptr<ProdSubgrupoStore> ProdutoStore::clearProdSubgrupo()
{
    auto novo = ProdSubgrupoStoreFactory::novo();
    prodSubgrupo = novo;
    return novo;
}

// Works out price from margin or, for any other origin, margin from price. The margin is a
// percentage on top of the cost, not a share of the price. Cost 10 with 20 percent other costs is
// 12; a margin of 50 gives 12 * 50 / 100 + 12 = 18, and back from 18 the margin is 18 * 100 / 12 -
// 100 = 50.
void ProdutoStore::calcularPrecoVenda(EnumOrigemCalculoPrecoVenda origem)
{
    action([&] {
        const double custo = precoCusto.peek() * (outrosCustos.peek() / 100 + 1);
        if (origem == EnumOrigemCalculoPrecoVenda::Margem) {
            setPrecoVenda(custo * margem.peek() / 100 + custo);
        } else if (precoCusto.peek() > 0) {
            setMargem(precoVenda.peek() * 100 / custo - 100);
        } else {
            // Without a cost there is nothing to take a percentage of, and the formula above would
            // divide by 0, so the margin is 0 whatever the price.
            setMargem(0);
        }
    });
}

void ProdutoStore::setSitTribIcms(const SituacaoTributariaIcmsDto* v)
{
    action([&] {
        sitTribIcms = v;
        // Null clears the rates as well. Going back to "500" later does not bring the old rates
        // back; they have to be entered again.
        if (!v || v->codigo != QStringLiteral("500")) {
            setPRedBcEfetIcms(0);
            setPAliqEfetIcms(0);
        }
    });
}

// Keeps the switch, the composition type and the flavour record in step, in both directions.
void ProdutoStore::setMultissaborHabilitado(bool v)
{
    action([&] {
        multissaborHabilitado = v;
        if (v) {
            setTipoProdutoComposicao(EnumTipoProdutoComposicao::multissabor);
            // A new record each time: calling this with true while already on discards the
            // flavours collected so far.
            auto m = std::make_shared<ProdMultissaborDto>();
            m->idProduto = base.id.value_or(QString());
            setMultissabor(m);
        } else {
            setTipoProdutoComposicao(EnumTipoProdutoComposicao::normal);
            setMultissabor(nullptr);
        }
        // These setters do not recalculate one another, so the order of the resets does not
        // matter.
        setQtdEstoque(0);
        setQtdEstoqueMinimo(0);
        setPrecoCusto(0);
        setOutrosCustos(0);
        setMargem(0);
        setPrecoVenda(0);
    });
}

// Takes a snapshot of the current values. Photos, the selected index and the initial stock are
// left out, so a store rebuilt from the record has no photos and takes the current stock as its
// starting point.
ProdutoDto ProdutoStore::toDto() const
{
    ProdutoDto d;
    d.base = base.toBaseDtoFields();
    d.descricao = descricao.peek();
    // A null unit, subgroup or group becomes a blank record, because fromDto dereferences all
    // three.
    d.prodUnidade = prodUnidade.peek() ? prodUnidade.peek()->toDto() : ProdUnidadeDto{};
    d.prodSubgrupo = prodSubgrupo.peek() ? prodSubgrupo.peek()->toDto() : ProdSubgrupoDto{};
    d.prodGrupo = prodGrupo.peek() ? prodGrupo.peek()->toDto() : ProdGrupoDto{};
    d.precoCusto = precoCusto.peek();
    d.outrosCustos = outrosCustos.peek();
    d.margem = margem.peek();
    d.producaoPropria = producaoPropria.peek();
    d.produtoFinanceiro = produtoFinanceiro.peek();
    d.precoVenda = precoVenda.peek();
    d.qtdEstoque = qtdEstoque.peek();
    d.qtdEstoqueMinimo = qtdEstoqueMinimo.peek();
    for (const auto& c : codigosBarras->items()) d.codigosBarras.append(c->toDto());
    for (const auto& a : ajustesEstoques->items()) d.ajustesEstoques.append(a->toDto());
    d.sitTribIcms = sitTribIcms.peek();
    d.pRedBcEfetIcms = pRedBcEfetIcms.peek();
    d.pAliqEfetIcms = pAliqEfetIcms.peek();
    d.sitTribPisCofins = sitTribPisCofins.peek();
    d.ncm = ncm.peek();
    d.exTipi = exTipi.peek();
    d.cest = cest.peek();
    d.origemMercadoria = origemMercadoria.peek();
    d.codigoProduto = codigoProduto.peek();
    d.vendidoNoIFood = vendidoNoIFood.peek();
    d.idProdutoIFood = idProdutoIFood.peek();
    d.vendidoNoCatalogo = vendidoNoCatalogo.peek();
    d.descricaoDetalhada = descricaoDetalhada.peek();
    // Copied so that later edits in the store do not reach the record. multissaborHabilitado is
    // not exported; fromDto derives it from this pointer being set.
    d.prodMultissabor = multissabor.peek() ? std::make_shared<ProdMultissaborDto>(*multissabor.peek()) : nullptr;
    d.tipoProdutoComposicao = tipoProdutoComposicao.peek();
    for (const auto& p : precosPlataformas.items()) d.precosPlataforma.append(p->toDto());
    d.exibidoNoMenuDigital = exibidoNoMenuDigital.peek();
    d.codigoProdutoBalancaEtiquetadora = codigoProdutoBalancaEtiquetadora.peek();
    d.codigoProdutoBalancaEtiquetadoraHabilitado = codigoProdutoBalancaEtiquetadoraHabilitado.peek();
    d.pontoImpressao = pontoImpressao.peek() ? std::make_shared<PontoImpressaoConfigDto>(*pontoImpressao.peek()) : nullptr;
    d.ingredientes = ingredientes.peek();
    d.modoPreparo = modoPreparo.peek();
    d.complementos = complementos;
    // Runs last, once the fields are filled; the store's own numeroCasasDecimaisEstoque is not
    // copied into the record.
    d.calcularCasasDecimais();
    return d;
}

// A partly shared copy. The unit, group, subgroup, flavour record, print point, barcodes and
// adjustments are the same objects as in the source, while price rows and photos are duplicated.
// Fields are assigned directly: going through setMultissaborHabilitado, for example, would zero
// the stock and prices.
std::shared_ptr<ProdutoStore> ProdutoStore::clone() const
{
    auto c = std::make_shared<ProdutoStore>();
    c->base = base;
    c->complementos = complementos;
    c->descricao = descricao.peek();
    c->prodUnidade = prodUnidade.peek();
    c->prodSubgrupo = prodSubgrupo.peek();
    c->prodGrupo = prodGrupo.peek();
    c->precoCusto = precoCusto.peek();
    c->outrosCustos = outrosCustos.peek();
    c->margem = margem.peek();
    c->producaoPropria = producaoPropria.peek();
    c->produtoFinanceiro = produtoFinanceiro.peek();
    c->precoVenda = precoVenda.peek();
    c->qtdEstoque = qtdEstoque.peek();
    // Kept apart from the current stock so that a pending adjustment is the same in the copy.
    c->qtdEstoqueInicial = qtdEstoqueInicial.peek();
    c->qtdEstoqueMinimo = qtdEstoqueMinimo.peek();
    // The list itself is shared: a barcode added through either store appears in both.
    c->codigosBarras = codigosBarras;
    c->ajustesEstoques = ajustesEstoques;
    c->sitTribIcms = sitTribIcms.peek();
    c->pRedBcEfetIcms = pRedBcEfetIcms.peek();
    c->pAliqEfetIcms = pAliqEfetIcms.peek();
    c->sitTribPisCofins = sitTribPisCofins.peek();
    c->ncm = ncm.peek();
    c->exTipi = exTipi.peek();
    c->cest = cest.peek();
    c->origemMercadoria = origemMercadoria.peek();
    c->codigoProduto = codigoProduto.peek();
    c->vendidoNoIFood = vendidoNoIFood.peek();
    c->idProdutoIFood = idProdutoIFood.peek();
    c->vendidoNoCatalogo = vendidoNoCatalogo.peek();
    c->exibidoNoMenuDigital = exibidoNoMenuDigital.peek();
    c->descricaoDetalhada = descricaoDetalhada.peek();
    c->multissaborHabilitado = multissaborHabilitado.peek();
    c->multissabor = multissabor.peek();
    c->tipoProdutoComposicao = tipoProdutoComposicao.peek();
    c->numeroCasasDecimaisEstoque = numeroCasasDecimaisEstoque.peek();
    c->ingredientes = ingredientes.peek();
    c->modoPreparo = modoPreparo.peek();
    std::vector<std::shared_ptr<ProdPrecoPlataformaStore>> precos;
    for (const auto& p : precosPlataformas.items()) precos.push_back(p->clone());
    c->precosPlataformas.set(std::move(precos));
    c->pontoImpressao = pontoImpressao.peek();
    c->codigoProdutoBalancaEtiquetadora = codigoProdutoBalancaEtiquetadora.peek();
    c->codigoProdutoBalancaEtiquetadoraHabilitado = codigoProdutoBalancaEtiquetadoraHabilitado.peek();
    std::vector<std::shared_ptr<ProdFotoStore>> copias;
    for (const auto& f : fotos.items()) {
        auto copia = std::make_shared<ProdFotoStore>(f->base, f->foto.peek(), f->idProduto.peek(), f->principal.peek());
        // Without the deletion date a removed photo would become visible again in the copy, and
        // the selected index would point at another picture.
        copia->dataHoraDeletado = f->dataHoraDeletado.peek();
        copias.push_back(copia);
    }
    c->fotos.set(std::move(copias));
    c->indexFotoSelecionada = indexFotoSelecionada.peek();
    return c;
}

namespace {
// The same record held by two stores: a stored one by id, two never stored by description
// (every store has an id of its own from the start).
template <typename S>
bool mesmoRegistro(const std::shared_ptr<S>& a, const std::shared_ptr<S>& b)
{
    // Also makes two nulls equal, so that the next line only has to deal with one of them missing.
    if (a == b) return true;
    if (!a || !b) return false;
    // One stored side is enough to decide by id, so a new record never matches a stored one merely
    // for having the same description. Two new groups both called "Bebidas" do match, through the
    // line below.
    if (a->base.dataHoraCriado || b->base.dataHoraCriado) return a->base.id == b->base.id;
    return a->descricao.peek().value_or(QString()) == b->descricao.peek().value_or(QString());
}
}  // namespace

// Looks at the description, classification, tax data, product code and complements. Prices, stock,
// barcodes, platform rows and photos are not compared, so a difference there still gives true.
bool ProdutoStore::compare(const ProdutoStore& o) const
{
    if (&o == this) return true;
    // The tax and origin entries are compared by pointer, so equal content held in two different
    // objects counts as a difference.
    return descricao.peek() == o.descricao.peek() && mesmoRegistro(prodUnidade.peek(), o.prodUnidade.peek()) &&
           mesmoRegistro(prodGrupo.peek(), o.prodGrupo.peek()) && mesmoRegistro(prodSubgrupo.peek(), o.prodSubgrupo.peek()) &&
           sitTribIcms.peek() == o.sitTribIcms.peek() && pRedBcEfetIcms.peek() == o.pRedBcEfetIcms.peek() &&
           pAliqEfetIcms.peek() == o.pAliqEfetIcms.peek() && sitTribPisCofins.peek() == o.sitTribPisCofins.peek() &&
           ncm.peek() == o.ncm.peek() && exTipi.peek() == o.exTipi.peek() && cest.peek() == o.cest.peek() &&
           origemMercadoria.peek() == o.origemMercadoria.peek() && codigoProduto.peek() == o.codigoProduto.peek() &&
           complementos.sameObject(o.complementos);
}

std::shared_ptr<ProdutoStore> ProdutoStoreFactory::novo() { return fromDto(ProdutoDto::novo()); }

// Builds a store from a record, which must have its unit, subgroup and group set since they are
// dereferenced unchecked. Loaded figures are kept as recorded: effective ICMS rates, for instance,
// are not cleared here whatever the tax code.
std::shared_ptr<ProdutoStore> ProdutoStoreFactory::fromDto(const ProdutoDto& d)
{
    auto s = std::make_shared<ProdutoStore>();
    s->base.fromBaseDtoFields(d.base);
    s->descricao = d.descricao.value_or(QString());
    s->prodUnidade = ProdUnidadeStoreFactory::fromDto(*d.prodUnidade);
    s->prodSubgrupo = ProdSubgrupoStoreFactory::fromDto(*d.prodSubgrupo);
    s->prodGrupo = ProdGrupoStoreFactory::fromDto(*d.prodGrupo);
    s->precoCusto = d.precoCusto;
    s->outrosCustos = d.outrosCustos;
    s->margem = d.margem;
    s->producaoPropria = d.producaoPropria;
    s->produtoFinanceiro = d.produtoFinanceiro;
    s->precoVenda = d.precoVenda;
    s->qtdEstoque = d.qtdEstoque;
    // Starts equal to the current stock, so valorAjusteEstoque is 0 until the stock is edited.
    s->qtdEstoqueInicial = d.qtdEstoque;
    s->qtdEstoqueMinimo = d.qtdEstoqueMinimo;
    std::vector<std::shared_ptr<ProdCodBarrasStore>> codigos;
    for (const auto& c : d.codigosBarras) codigos.push_back(ProdCodBarrasStore::fromDto(c));
    // Fills the list the constructor created; the pointer itself is not replaced.
    s->codigosBarras->set(std::move(codigos));
    std::vector<std::shared_ptr<ProdAjusteEstoqueStore>> ajustes;
    for (const auto& a : d.ajustesEstoques) ajustes.push_back(ProdAjusteEstoqueStore::fromDto(a));
    s->ajustesEstoques->set(std::move(ajustes));
    std::vector<std::shared_ptr<ProdPrecoPlataformaStore>> precos;
    for (const auto& p : d.precosPlataforma) precos.push_back(ProdPrecoPlataformaStore::fromDto(p));
    s->precosPlataformas.set(std::move(precos));
    s->sitTribIcms = d.sitTribIcms;
    s->pRedBcEfetIcms = d.pRedBcEfetIcms;
    s->pAliqEfetIcms = d.pAliqEfetIcms;
    s->sitTribPisCofins = d.sitTribPisCofins;
    s->ncm = d.ncm;
    s->exTipi = d.exTipi;
    s->cest = d.cest;
    s->origemMercadoria = d.origemMercadoria;
    s->codigoProduto = d.codigoProduto;
    s->vendidoNoIFood = d.vendidoNoIFood;
    s->idProdutoIFood = d.idProdutoIFood;
    s->vendidoNoCatalogo = d.vendidoNoCatalogo;
    s->descricaoDetalhada = d.descricaoDetalhada;
    s->multissabor = d.prodMultissabor ? std::make_shared<ProdMultissaborDto>(*d.prodMultissabor) : nullptr;
    // The switch follows from the record having a flavour part, and is set directly so that the
    // loaded prices and stock survive.
    s->multissaborHabilitado = d.prodMultissabor != nullptr;
    s->tipoProdutoComposicao = d.tipoProdutoComposicao;
    s->numeroCasasDecimaisEstoque = d.numeroCasasDecimaisEstoque;
    s->exibidoNoMenuDigital = d.exibidoNoMenuDigital;
    s->ingredientes = d.ingredientes;
    s->modoPreparo = d.modoPreparo;
    s->codigoProdutoBalancaEtiquetadora = d.codigoProdutoBalancaEtiquetadora;
    s->codigoProdutoBalancaEtiquetadoraHabilitado = d.codigoProdutoBalancaEtiquetadoraHabilitado;
    s->pontoImpressao = d.pontoImpressao ? std::make_shared<PontoImpressaoConfigDto>(*d.pontoImpressao) : nullptr;
    s->complementos = d.complementos;
    return s;
}
