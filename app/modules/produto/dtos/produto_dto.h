#pragma once

#include <memory>
#include <optional>

#include <QMetaType>
#include <QString>

#include "modules/administrativo/fiscal/dtos/situacao_tributaria_dto.h"
#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "modules/produto/dtos/enum_tipo_produto_composicao.h"
#include "modules/produto/dtos/origem_mercadoria_dto.h"
#include "modules/produto/dtos/prod_ajuste_estoque_dto.h"
#include "modules/produto/dtos/prod_cod_barras_dto.h"
#include "modules/produto/dtos/prod_complemento_dto.h"
#include "modules/produto/dtos/prod_grupo_dto.h"
#include "modules/produto/dtos/prod_multissabor_dto.h"
#include "modules/produto/dtos/prod_preco_plataforma_dto.h"
#include "modules/produto/dtos/prod_unidade_dto.h"
#include "shared/dtos/base_dto_fields.h"
#include "shared/dtos/shared_ref.h"
#include "shared/exceptions/shared_exceptions.h"

// One product of the catalogue with its satellites. A copy shares the nested records and lists
// with its source (as `clone` does); the fixed-list entries (tax situations, origin) are pointers
// to the lists' own entries, null for none.
struct ProdutoDto {
    BaseDtoFields base;
    std::optional<QString> descricao = std::nullopt;
    SharedRef<ProdUnidadeDto> prodUnidade;
    SharedRef<ProdGrupoDto> prodGrupo;
    SharedRef<ProdSubgrupoDto> prodSubgrupo;
    double precoCusto = 0;
    double outrosCustos = 0;  // percent of the cost price
    double margem = 0;        // percent over the total cost
    double precoVenda = 0;
    // Kept by the database's triggers; a product save never writes it.
    double qtdEstoque = 0;
    double qtdEstoqueMinimo = 0;
    SharedList<ProdCodBarrasDto> codigosBarras;
    bool producaoPropria = false;
    bool produtoFinanceiro = false;
    // Travel with the record to the centralised base; never filled by a read.
    SharedList<ProdAjusteEstoqueDto> ajustesEstoques;
    const SituacaoTributariaIcmsDto* sitTribIcms = nullptr;
    double pRedBcEfetIcms = 0;
    double pAliqEfetIcms = 0;
    const SituacaoTributariaPisCofinsDto* sitTribPisCofins = nullptr;
    std::optional<QString> ncm;
    std::optional<QString> exTipi;
    std::optional<QString> cest;
    const OrigemMercadoriaDto* origemMercadoria = nullptr;
    // Carried by the synchronisation contract; never filled by a read.
    SharedList<ProdComplementoDto> complementos;
    std::optional<int> codigoProduto;  // given on the first save
    bool vendidoNoIFood = false;
    std::optional<QString> idProdutoIFood;
    bool vendidoNoCatalogo = false;
    bool exibidoNoMenuDigital = false;
    std::optional<QString> descricaoDetalhada;
    std::shared_ptr<ProdMultissaborDto> prodMultissabor;  // only for multi-flavour products
    EnumTipoProdutoComposicao tipoProdutoComposicao = EnumTipoProdutoComposicao::normal;
    // Decimal places the stock is shown and compared with; computed when the record is built
    // (novo, clone, a read) and not after.
    int numeroCasasDecimaisEstoque = 0;
    SharedList<ProdPrecoPlataformaDto> precosPlataforma;
    std::shared_ptr<PontoImpressaoConfigDto> pontoImpressao;
    std::optional<int> codigoProdutoBalancaEtiquetadora;  // at most 6 digits
    bool codigoProdutoBalancaEtiquetadoraHabilitado = false;
    std::optional<QString> ingredientes;
    std::optional<QString> modoPreparo;

    // A blank new product: description "", an empty unit, the default group and subgroup.
    static ProdutoDto novo();
    // Same id and times in a new common-fields object; everything else shared with this one.
    ProdutoDto clone() const;

    // The larger of the quantity's decimals and the unit's, at most 4.
    int calcularNumeroCasasDecimaisEstoque(double quantidade) const
    {
        return casasDecimaisEstoque(quantidade, prodUnidade->numeroCasasDecimais);
    }
    static int casasDecimaisEstoque(double quantidade, std::optional<int> casasUnidade);
    // Sets numeroCasasDecimaisEstoque from the current stock and unit.
    void calcularCasasDecimais() { numeroCasasDecimaisEstoque = calcularNumeroCasasDecimaisEstoque(qtdEstoque); }

    // The platform's own price (the first row of that platform, deleted or not), else precoVenda.
    double precoIFood() const { return precoPlataforma(EnumPlataformaVenda::iFood); }
    double precoCatalogoOnline() const { return precoPlataforma(EnumPlataformaVenda::catalogoOnline); }
    double precoMenuDigital() const { return precoPlataforma(EnumPlataformaVenda::menuDigital); }
    double precoPlataforma(EnumPlataformaVenda plataforma) const;
    // Whether the product is offered on the platform (its flag).
    bool ofereceNaPlataforma(EnumPlataformaVenda plataforma) const;
};

// Raised by the automatic registration by barcode when the lookup knows no product.
class CadastroAutomaticoProdutoNaoEncontradoException : public AppException {
public:
    explicit CadastroAutomaticoProdutoNaoEncontradoException(const QString& message) : AppException(message) {}
};
