/*
 * Declares the product state that forms bind to, with computed values reading it and setters
 * changing it. Simple setters touch one field and trigger no recalculation; the ones defined out
 * of line keep related fields together. The observables are public, so assigning one directly
 * skips those rules, which is what loading and cloning rely on. Create a store through
 * ProdutoStoreFactory to have it filled from a record.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/stores/prod_foto_store.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/produto/stores/prod_unidade_store.h"
#include "modules/produto/stores/produto_child_stores.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The editable product of the registration screens and of the cost dialogs: converted to and
// from the record, copied and compared; a few fields follow others (unit decimals, the
// effective ICMS rates, the multi-flavour switch). The price arithmetic is never rounded.
class ProdutoStore {
public:
    ProdutoStore();
    // Copying goes through clone, which decides field by field what is shared and what is
    // duplicated.
    ProdutoStore(const ProdutoStore&) = delete;
    ProdutoStore& operator=(const ProdutoStore&) = delete;

    BaseStoreFields base;
    // compare tests this list by identity, not by content.
    SharedList<ProdComplementoDto> complementos;

    Observable<QString> descricao{QString()};
    Observable<std::shared_ptr<ProdUnidadeStore>> prodUnidade;
    Observable<std::shared_ptr<ProdSubgrupoStore>> prodSubgrupo;
    Observable<std::shared_ptr<ProdGrupoStore>> prodGrupo;
    Observable<double> precoCusto{0};
    Observable<double> outrosCustos{0};
    Observable<double> margem{0};
    Observable<bool> producaoPropria{false};
    Observable<bool> produtoFinanceiro{false};
    Observable<double> precoVenda{0};
    Observable<double> qtdEstoque{0};
    // Stock as it was when loaded, the reference for valorAjusteEstoque. It has no setter: loading
    // and cloning are what write it.
    Observable<double> qtdEstoqueInicial{0};
    Observable<double> qtdEstoqueMinimo{0};
    // Held by pointer so that clone can hand the same list to the copy. The constructor creates
    // both lists, and the code uses them without a null check.
    std::shared_ptr<ObservableList<std::shared_ptr<ProdCodBarrasStore>>> codigosBarras;
    std::shared_ptr<ObservableList<std::shared_ptr<ProdAjusteEstoqueStore>>> ajustesEstoques;
    // Not owned: the entry must outlive the store and any record made from it. The same goes for
    // sitTribPisCofins and origemMercadoria.
    Observable<const SituacaoTributariaIcmsDto*> sitTribIcms{nullptr};
    Observable<double> pRedBcEfetIcms{0};
    Observable<double> pAliqEfetIcms{0};
    Observable<const SituacaoTributariaPisCofinsDto*> sitTribPisCofins{nullptr};
    Observable<std::optional<QString>> ncm;
    Observable<std::optional<QString>> exTipi;
    Observable<std::optional<QString>> cest;
    Observable<const OrigemMercadoriaDto*> origemMercadoria{nullptr};
    Observable<std::optional<int>> codigoProduto;
    Observable<bool> vendidoNoIFood{false};
    Observable<std::optional<QString>> idProdutoIFood;
    Observable<bool> vendidoNoCatalogo{false};
    Observable<bool> exibidoNoMenuDigital{false};
    Observable<std::optional<QString>> descricaoDetalhada;
    // Belongs with multissabor and tipoProdutoComposicao; change it through
    // setMultissaborHabilitado so the three agree.
    Observable<bool> multissaborHabilitado{false};
    Observable<std::shared_ptr<ProdMultissaborDto>> multissabor;
    Observable<EnumTipoProdutoComposicao> tipoProdutoComposicao{EnumTipoProdutoComposicao::normal};
    // The larger of the unit's decimals and those present in the stock, worked out when
    // setProdUnidade runs. valorAjusteEstoque rounds to it.
    Observable<int> numeroCasasDecimaisEstoque{0};
    Observable<std::optional<QString>> ingredientes;
    Observable<std::optional<QString>> modoPreparo;
    ObservableList<std::shared_ptr<ProdPrecoPlataformaStore>> precosPlataformas;
    // Position among the visible photos; -1 means none is selected.
    Observable<int> indexFotoSelecionada{-1};
    Observable<std::shared_ptr<PontoImpressaoConfigDto>> pontoImpressao;
    ObservableList<std::shared_ptr<ProdFotoStore>> fotos;
    Observable<std::optional<int>> codigoProdutoBalancaEtiquetadora;
    Observable<bool> codigoProdutoBalancaEtiquetadoraHabilitado{false};

    // Computed values (they track what they read).
    double custoTotal() const { return precoCusto() * (outrosCustos() / 100 + 1); }
    // The extra costs as an amount instead of a percentage: cost 10 with 20 percent gives 2, and
    // custoTotal is then 12.
    double outrosCustosReais() const { return precoCusto() * (outrosCustos() / 100); }
    double valorAjusteEstoque() const;
    std::vector<std::shared_ptr<ProdFotoStore>> fotosVisiveis() const;
    // False when the photos that exist are all marked deleted.
    bool temFotos() const { return !fotosVisiveis().empty(); }
    std::shared_ptr<ProdFotoStore> fotoSelecionada() const;
    double precoVendaIFood() const { return precoVendaPlataforma(EnumPlataformaVenda::iFood); }
    double precoVendaCatalogoOnline() const { return precoVendaPlataforma(EnumPlataformaVenda::catalogoOnline); }
    double precoVendaMenuDigital() const { return precoVendaPlataforma(EnumPlataformaVenda::menuDigital); }
    double precoVendaPlataforma(EnumPlataformaVenda plataforma) const;

    ProdutoDto toDto() const;
    std::shared_ptr<ProdutoStore> clone() const;
    bool compare(const ProdutoStore& other) const;

    void setDescricao(const QString& v) { descricao = v; }
    void setProdUnidade(std::shared_ptr<ProdUnidadeStore> unidade);
    // Leaves the subgroup as it is. When the group changes, the caller has to deal with the old
    // subgroup, for example with clearProdSubgrupo.
    void setProdGrupo(std::shared_ptr<ProdGrupoStore> grupo) { prodGrupo = std::move(grupo); }
    void setProdSubgrupo(std::shared_ptr<ProdSubgrupoStore> subgrupo) { prodSubgrupo = std::move(subgrupo); }
    void clearProdGrupo();
    std::shared_ptr<ProdSubgrupoStore> clearProdSubgrupo();
    // Does not update price or margin. After changing a cost, call calcularPrecoVenda with the
    // origin that should stay fixed: Margem keeps the margin and moves the price.
    void setPrecoCusto(double v) { precoCusto = v; }
    void setOutrosCustos(double v) { outrosCustos = v; }
    void setMargem(double v) { margem = v; }
    void setPrecoVenda(double v) { precoVenda = v; }
    void calcularPrecoVenda(EnumOrigemCalculoPrecoVenda origem);
    // Leaves qtdEstoqueInicial alone, which is how an edit turns into an adjustment, and does not
    // recalculate the decimals either.
    void setQtdEstoque(double v) { qtdEstoque = v; }
    void setQtdEstoqueMinimo(double v) { qtdEstoqueMinimo = v; }
    void setProducaoPropria(bool v) { producaoPropria = v; }
    void setProdutoFinanceiro(bool v) { produtoFinanceiro = v; }
    // Only "500" keeps the effective ICMS rates.
    void setSitTribIcms(const SituacaoTributariaIcmsDto* v);
    // Accepts a rate under any tax code. Set the code first and the rates afterwards, because
    // setSitTribIcms clears them for codes other than "500".
    void setPRedBcEfetIcms(double v) { pRedBcEfetIcms = v; }
    void setPAliqEfetIcms(double v) { pAliqEfetIcms = v; }
    void setSitTribPisCofins(const SituacaoTributariaPisCofinsDto* v) { sitTribPisCofins = v; }
    void setNcm(const std::optional<QString>& v) { ncm = v; }
    void setExTipi(const std::optional<QString>& v) { exTipi = v; }
    void setCest(const std::optional<QString>& v) { cest = v; }
    void setOrigemMercadoria(const OrigemMercadoriaDto* v) { origemMercadoria = v; }
    void setVendidoNoIFood(bool v) { vendidoNoIFood = v; }
    void setVendidoNoCatalogo(bool v) { vendidoNoCatalogo = v; }
    void setExibidoNoMenuDigital(bool v) { exibidoNoMenuDigital = v; }
    void setDescricaoDetalhada(const std::optional<QString>& v) { descricaoDetalhada = v; }
    // Either way the stock and price figures start again from 0.
    void setMultissaborHabilitado(bool v);
    // Replaces the flavour record only; the switch and the composition type stay as they were.
    void setMultissabor(std::shared_ptr<ProdMultissaborDto> v) { multissabor = std::move(v); }
    void setTipoProdutoComposicao(EnumTipoProdutoComposicao v) { tipoProdutoComposicao = v; }
    void setModoPreparo(const std::optional<QString>& v) { modoPreparo = v; }
    void setIngredientes(const std::optional<QString>& v) { ingredientes = v; }
    void setPontoImpressao(std::shared_ptr<PontoImpressaoConfigDto> v) { pontoImpressao = std::move(v); }
    void setIndexFotoSelecionada(int v) { indexFotoSelecionada = v; }
    // Does not touch codigoProdutoBalancaEtiquetadoraHabilitado, which is assigned separately.
    void setCodigoProdutoBalancaEtiquetadora(std::optional<int> v) { codigoProdutoBalancaEtiquetadora = v; }
};

// novo goes through fromDto with a fresh record, so a new product starts from that record's
// defaults and not just from the member initialisers.
struct ProdutoStoreFactory {
    static std::shared_ptr<ProdutoStore> novo();
    static std::shared_ptr<ProdutoStore> fromDto(const ProdutoDto& dto);
};
