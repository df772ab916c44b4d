#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QString>
#include <QVariantMap>
#include <nlohmann/json_fwd.hpp>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_dto.h"
#include "modules/produto/repositories/config_plataformas_produto.h"
#include "modules/produto/services/prod_ajuste_estoque_service.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/services/produto_service.h"
#include "modules/produto/stores/prod_complemento_store.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/classes/page_ui.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/repositories/on_data_changed_controller.h"

class Transaction;

// The product registration form's store: prepares a new product with the defaults, keeps the
// fiscal situation on the company default or on the product's own, and saves the product with
// its stock adjustment, photos, the add-on groups of its subgroup and its flavour links in one
// transaction.
class ProdutoCadastroController : public IFormController {
public:
    struct Servicos {
        std::shared_ptr<ProdutoService> produto;
        std::shared_ptr<IProdAjusteEstoqueService> ajusteEstoque;
        std::shared_ptr<ProdGrupoService> grupo;
        std::shared_ptr<ProdUnidadeService> unidade;
        std::shared_ptr<ProdFotoService> foto;
        // The flavour links of a multi-flavour product: read with it, written in its transaction.
        std::shared_ptr<ProdComposicaoItemService> composicao;
        // The add-on groups of the product's subgroup, edited on the form, written in its transaction.
        std::shared_ptr<ProdComplementoService> complemento;
        // The product list that follows saves and deletions.
        std::shared_ptr<OnDataChangedController<ProdutoDto>> lista;
        // The company record, read by `load`.
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        // Queues a catalogue entity for the marketplace inside the given transaction.
        std::function<void(const QString& entidade, const QString& id, Transaction* txn)> filaIFood;
        // Whether a fiscal-document configuration with a certificate exists.
        std::function<bool()> possuiNFCe;
        // The default tax settings row; none when absent (or not wired).
        std::function<std::optional<ConfiguracaoFiscalDto>()> configFiscal;
        // The platform and label-scale settings; all off when not wired.
        std::function<ConfigPlataformasProduto()> configPlataformas;
        // Whether the centralised base is active (the catalogue and menu need it).
        std::function<bool()> baseCentralizadaAtiva;
        // The automatic registration's first-use tutorial: finished once, and marking it so.
        std::function<bool()> tutorialCadastroAutomaticoConcluido;
        std::function<void()> concluirTutorialCadastroAutomatico;
    };
    explicit ProdutoCadastroController(Servicos servicos);

    Observable<std::shared_ptr<ProdutoStore>> produto;
    std::shared_ptr<ProdAjusteEstoqueStore> ajusteEstoque;
    Observable<bool> possuiNFCe{false};
    Observable<bool> jaFoiClonado{false};
    Observable<bool> icmsConfigPadrao{true};
    Observable<bool> pisCofinsConfigPadrao{true};
    Observable<bool> iFoodConfigurado{false};
    Observable<bool> catalogoOnlineAtivado{false};
    Observable<bool> menuDigitalHabilitado{false};
    // The label scale is enabled in its settings.
    Observable<bool> codigoProdutoBalancaEtiquetadoraHabilitado{false};
    Observable<bool> balancaTileAberto{false};
    void setCodigoProdutoBalancaEtiquetadoraHabilitado(bool v)
    {
        produto.peek()->codigoProdutoBalancaEtiquetadoraHabilitado = v;
        formChanged = true;
    }
    Observable<std::optional<DadosEmpresaDto>> dadosEmpresa;
    // The add-on groups of the product's subgroup, removed ones included (with their time).
    ObservableList<std::shared_ptr<ProdComplementoStore>> complementos;
    // The item whose row was tapped last.
    Observable<int> posicaoComplementoItemSelecionado{0};

    // The record the form was opened with; none for a new product.
    std::optional<ProdutoDto> registroAbertura;
    std::function<void()> onAfterLoad;
    std::shared_ptr<IPageUi> ui;
    // Price texts of the platforms (online catalogue, digital menu, iFood).
    std::map<EnumPlataformaVenda, QString> precoTexto;

    QCoro::Task<void> load() override;
    QCoro::Task<void> carregarConfiguracaoPadrao();
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return produto.peek()->base.dataHoraCriado.has_value(); }
    // The saved record of the last successful save.
    std::optional<ProdutoDto> salvo;

    void setIcmsConfigPadrao(bool v);
    void setPisCofinsConfigPadrao(bool v);
    // A product on the default shows the default row's situation (none without a row).
    void atualizarIcmsPadrao();
    void atualizarPisCofinsPadrao();
    std::optional<ConfiguracaoFiscalDto> configuracaoFiscalPadraoDto;
    // Opens the default tax page and, on return, takes its values again.
    QCoro::Task<void> acessarConfiguracaoFiscalPadrao();
    static inline const QString rotaConfiguracaoFiscalPadrao = QStringLiteral("/configuracoes/fiscal/fiscal_saida");
    bool setJaFoiClonado() { return jaFoiClonado = true, true; }

    // Group and subgroup kept consistent with each other; a new subgroup brings its add-ons.
    QCoro::Task<void> setGrupo(std::shared_ptr<ProdGrupoStore> grupo);
    QCoro::Task<void> setSubGrupo(std::shared_ptr<ProdSubgrupoStore> subgrupo);
    // Cleared, the product has no subgroup and so no add-ons to edit.
    void clearProdGrupo();
    void clearProdSubgrupo();

    // The add-on groups: the first selected one is the one the form edits.
    std::shared_ptr<ProdComplementoStore> complementoSelecionado() const;
    void selecionarComplemento(const std::shared_ptr<ProdComplementoStore>& complemento);
    void setComplementoNome(const QString& nome);
    void setTipoComplemento(EnumTipoComplemento tipo);
    void removeItem(size_t posicao);
    // The selected group goes (stamped deleted); the last live one becomes the selected one.
    void removerComplemento();
    double limiteMinimo() const;
    void setLimiteMinimo(double v);
    double limiteMaximo() const;
    void setLimiteMaximo(double v);
    // The multi-flavour switch; switched on, the platforms follow the sale price again.
    void setMultissaborHabilitado(bool v);
    void removerSabor(size_t posicao);
    // The flavours picked on the multi-select page: dropped ones removed, new ones appended
    // with quantity 1, kept ones untouched. Nothing changes when the page is left.
    QCoro::Task<void> selecionarProdutosMultissabor();

    // What the add-on dialogs confirm; a repeated name or kind is refused and changes nothing.
    void adicionarComplemento(const QString& nome, EnumTipoComplemento tipo);
    void alterarComplemento(const QString& nome, EnumTipoComplemento tipo);
    // `item` none: a new item of the selected group.
    void salvarItemComplemento(const std::shared_ptr<ProdComplementoItemStore>& item, const QString& descricao,
                               const QString& precoTexto);
    // The lookups; each answers the store chosen, none when the search closed without one.
    QCoro::Task<std::shared_ptr<ProdUnidadeStore>> selecionarUnidade();
    QCoro::Task<std::shared_ptr<ProdGrupoStore>> selecionarGrupo();
    QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> selecionarSubgrupo();
    // Fills a new product from one picked in the product search.
    QCoro::Task<void> clonarProduto();
    // The route of the product search the clone opens; empty while it does not exist.
    QString rotaBuscaProduto;
    // Given to that search beside the hidden add button.
    QVariantMap argumentosBuscaProduto;

    void setUsarPrecoDiferentePlataforma(bool usar, EnumPlataformaVenda plataforma);
    void setPrecoDiferentePlataforma(const QString& texto, EnumPlataformaVenda plataforma);
    bool usarPrecoDiferente(EnumPlataformaVenda plataforma) const;
    // The product's switch of the platform; off drops its different price.
    void setVendidoNaPlataforma(EnumPlataformaVenda plataforma, bool v);
    bool vendidoNaPlataforma(EnumPlataformaVenda plataforma) const;

    // The barcode the form edits: the first one not deleted.
    QString codigoBarrasPrincipal() const;
    void setCodigoBarrasPrincipal(const QString& codigo);
    // Fails with "Código de barras já cadastrado." when a live product (this one too) carries
    // the code, compared exactly.
    QCoro::Task<void> validarCodigoBarras(QString codigo);
    void adicionarCodigoBarras(const QString& codigo);
    // A stored code stays in the list, stamped deleted, so the save writes its removal.
    void removerProdCodBarras(const std::shared_ptr<ProdCodBarrasStore>& codigo);
    std::vector<std::shared_ptr<ProdCodBarrasStore>> codigosBarrasVivos() const;

    // Automatic registration by barcode. The check time of the looked-up product's tax data,
    // "dd/MM/yyyy HH:mm:ss"; none when the answer had none.
    Observable<std::optional<QString>> dataUltimaVerificacao;
    // Validates the barcode, refuses one of another product and asks the product lookup service
    // for the company's state; the page's product is not touched.
    QCoro::Task<std::shared_ptr<ProdutoStore>> escanearCodigoBarras(QString codigo);
    // The answer as a new product that keeps the page product's identity, prices, stock and
    // options, and its photos (no longer main when a photo came).
    QCoro::Task<std::shared_ptr<ProdutoStore>> produtoFromResponse(const nlohmann::ordered_json& resposta, QString codigo);
    // The lookup's path: state and barcode one percent-encoded segment each.
    static QString caminhoConsulta(const QString& uf, const QString& codigo);
    // The lookup's time-out (connection, sending, receiving), ms.
    int tempoLimiteConsultaMs = 180000;

    const Servicos& servicos() const { return s_; }

private:
    // The add-ons of the product's subgroup, read again.
    QCoro::Task<void> carregarComplementos(bool selecionarPrimeiro);
    std::vector<std::shared_ptr<ProdComplementoStore>> complementosVivos() const;
    // The add-on groups as read, by id: a save writes only those that changed.
    std::map<QString, ProdComplementoDto> complementosLidos_;
    std::shared_ptr<ProdPrecoPlataformaStore> linhaPlataforma(EnumPlataformaVenda plataforma) const;
    struct Gravado {
        ProdutoDto produto;
        std::vector<ProdComplementoDto> complementos;
    };
    QCoro::Task<Gravado> gravar(std::shared_ptr<ProdutoStore> copia);
    Servicos s_;
};
