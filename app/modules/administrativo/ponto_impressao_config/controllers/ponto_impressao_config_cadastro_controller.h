#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "modules/administrativo/ponto_impressao_config/services/i_ponto_impressao_config_service.h"
#include "modules/administrativo/ponto_impressao_config/stores/ponto_impressao_config_store.h"
#include "modules/produto/stores/produto_selecionar_store.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/repositories/on_data_changed_controller.h"

class IComprovanteService;
class IConfigComprovantesService;
class PontoImpressaoConfigService;

// The print point registration: the point, the products that print there and the kitchen
// display link.
class PontoImpressaoConfigCadastroController : public IFormController {
public:
    struct Dependencias {
        std::shared_ptr<PontoImpressaoConfigService> service;
        // Told of every point saved, deleted or linked.
        std::shared_ptr<OnDataChangedController<PontoImpressaoConfigDto>> lista;
        std::shared_ptr<IComprovanteService> comprovantes;
        std::shared_ptr<IConfigComprovantesService> configComprovantes;
        // The usage event of a save with the number of products; failures are ignored.
        std::function<void(const PontoImpressaoConfigDto&, int)> coletaDados;
        // Asks whether products bound to other points move here ("SUBSTITUIR").
        std::function<QCoro::Task<bool>(std::vector<ProdutoDto>)> confirmarSubstituicao;
        // Read on the UI thread when linking.
        std::function<ContextoVinculacaoMonitorKds()> contextoVinculacao;
        std::function<void()> fechar;
        // Every live product, of any composition kind, for the product choice; run on a worker.
        std::function<std::vector<ProdutoDto>()> listarProdutos;
    };
    explicit PontoImpressaoConfigCadastroController(Dependencias d);

    // Takes the record the page was opened with.
    void abrir(const std::optional<PontoImpressaoConfigDto>& dto, bool podeDeletar);

    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override;

    void setDescricao(const std::optional<QString>& v);
    void setServidor(const std::optional<QString>& v);
    void setPorta(const std::optional<QString>& v);
    void setImpressaoHabilitada(bool v);
    void setAumentarFonteImpressao(std::optional<bool> v);
    void setTamanhoBobina(std::optional<EnumTamanhoBobinaImpressora> v);
    void setNumeroColunas(std::optional<double> v);
    // The rows the product selection returned; none changes nothing.
    void selecionarProdutos(const std::optional<ProdutoSelecionarLista>& linhas);
    // The selection page's check: nothing when no chosen product is bound elsewhere, else the
    // answer of the question (true lets the page close).
    QCoro::Task<std::optional<bool>> verificarProdutosOutroPonto(ProdutoSelecionarLista linhas);
    // The products offered by the product choice, and the rows chosen now.
    QCoro::Task<std::vector<ProdutoDto>> produtosParaSelecao();
    ProdutoSelecionarLista preSelecionados() const;
    bool podeEscolherProdutos() const { return static_cast<bool>(d_.listarProdutos); }
    // Prints the test page with the values on the screen.
    QCoro::Task<void> imprimirTeste();

    // Refused for a point never saved.
    void setMonitorKdsHabilitado(bool v);
    QCoro::Task<void> vincularMonitorKds(std::optional<QString> codigo);
    QCoro::Task<void> desvincularMonitorKds();

    bool isNovo() const { return !pontoImpressaoConfig->base.dataHoraCriado.has_value(); }
    int quantidadeProdutosSelecionados() const;
    bool monitorKdsHabilitado() const { return pontoImpressaoConfig->monitorKdsHabilitado(); }
    bool baseCentralizadaAtiva() const { return d_.contextoVinculacao && d_.contextoVinculacao().baseCentralizadaAtiva; }
    // The "Produtos" entry: disabled only for a saved point opened without deleting.
    bool produtosHabilitado() const { return canDelete() || isNovo(); }
    QString produtosSubtitulo() const;

    std::unique_ptr<PontoImpressaoConfigStore> pontoImpressaoConfig;
    ProdutoSelecionarLista produtosSelecionadosSalvos;
    Observable<ProdutoSelecionarLista> produtosSelecionadosAgora;
    std::vector<ProdutoDto> produtosOutroPontoImpressao;
    bool podeDeletar = true;
    // Bumped by every change the page draws from (store fields are observable themselves).
    Observable<int> versao{0};

private:
    void mudou();
    void avisarLista(const PontoImpressaoConfigDto& r);
    Dependencias d_;
};
