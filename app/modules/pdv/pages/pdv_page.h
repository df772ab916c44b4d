#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "modules/pdv/pdv_controller.h"
#include "shared/module/router.h"

class BalancaConfig;
class BuscaProdutosPdv;
class ISolicitarPermissaoAdmin;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class PdvBottomWidget;
class ProdutosView;
class ResumoItemWidget;

// The four arguments of the sale screen, handed to `load`.
struct PdvPageArgs {
    EnumTipoVenda tipoVenda = EnumTipoVenda::negociacao;
    std::optional<int> statusMesaComanda;
    VendaStorePtr venda;
    std::shared_ptr<VendaClienteStore> vendaCliente;
};

// What the page needs of the application around it.
struct PdvPageAmbiente {
    std::shared_ptr<ISolicitarPermissaoAdmin> supervisor;
    // Leaves the sale screen for the screen it serves.
    std::function<void()> sair;
    // Opens a page over the sale screen; completes when it closes.
    std::function<QCoro::Task<void>(const QString& path)> abrir;
    // The cash opening of this device; absent, the page does not offer it on opening and its
    // "ABRIR CAIXA" shows the opening dialog itself.
    std::function<QCoro::Task<void>()> aberturaCaixa;
    // The side menu over the page; completes when it closed.
    std::function<QCoro::Task<void>(QWidget* context)> menuLateral;
    // The checkout scale's reading; the scale library's own when none is given.
    std::function<QCoro::Task<double>(BalancaConfig)> lerPeso;
};

// The products pane: search bar, group chips and the product area.
class PdvProdutosPage : public QWidget {
public:
    PdvProdutosPage(std::shared_ptr<PdvController> controller, bool portrait, QWidget* appBar, QWidget* parent = nullptr);
    bool isPortrait() const { return portrait_; }
    BuscaProdutosPdv* busca() const { return busca_; }
    ProdutosView* viewNormais() const { return normais_; }
    ProdutosView* viewMultissabores() const { return multissabores_; }
    std::function<void(ProdutoPtr)> onProduto;
    std::function<void()> onCadastrarProduto;

private:
    void atualizarArea();
    std::shared_ptr<PdvController> c_;
    bool portrait_;
    BuscaProdutosPdv* busca_;
    QStackedWidget* area_;
    QWidget* conteudo_;
    QWidget* cabecalhoMultissabores_;
    QWidget* cabecalhoProdutos_;
    ProdutosView* multissabores_;
    ProdutosView* normais_;
    QWidget* rodape_ = nullptr;
    QWidget* ultimaVenda_ = nullptr;
    QWidget* rodapeBarra_ = nullptr;
    std::vector<std::unique_ptr<Reaction<QString>>> reactions_;
    // What the product views were last filled from: refilling 50,000 tiles for a change of the
    // busy mark or of the footer would lay them all out again.
    QString listasCarregadas_;
};

// The summary pane: the sale's item list, its totals and the bottom bar.
class PdvResumoPage : public QWidget {
public:
    explicit PdvResumoPage(std::shared_ptr<PdvController> controller, QWidget* parent = nullptr);
    // The lines shown now, one per item or composition.
    QList<ResumoItemWidget*> linhas() const;
    std::function<void(VendaItemPtr, QPoint)> onItem;

private:
    void montarLista();
    void atualizarPartes();
    std::shared_ptr<PdvController> c_;
    QScrollArea* scroll_;
    QWidget* lista_;
    QVBoxLayout* listaLayout_;
    // The lines drawn, kept while their item and its text stay the same.
    struct LinhaDesenhada {
        VendaItemPtr item;
        std::string texto;
        bool salvo = false;
        ResumoItemWidget* widget = nullptr;
    };
    std::vector<LinhaDesenhada> desenhadas_;
    QLabel* vazio_;
    QWidget* valores_;
    QWidget* ultimaVendaHost_;
    QWidget* rodape_;
    std::vector<std::unique_ptr<Reaction<QString>>> reactions_;
};

// The sale screen: keyboard and scanner, the layout by orientation, the item menu, and the
// dialogs the controller asks for.
class PdvPage : public QWidget, public IPdvUi, public IPopGuard {
public:
    PdvPage(std::shared_ptr<PdvController> controller, PdvPageArgs args, PdvPageAmbiente ambiente, QWidget* parent = nullptr);
    ~PdvPage() override;

    // Runs `load`, then the catalogue and, for a counter sale, the cash opening.
    QCoro::Task<void> init();
    const std::shared_ptr<PdvController>& controller() const { return c_; }
    bool landscape() const { return landscape_.value_or(false); }
    PdvProdutosPage* produtos() const { return produtosPage_; }
    PdvResumoPage* resumo() const { return resumoPage_; }
    QTabBar* abas() const { return abas_; }
    BuscaProdutosPdv* busca() const;
    bool buscaComFoco() const;
    // The item menu of a line of the summary.
    QCoro::Task<void> abrirMenuItem(VendaItemPtr item, QPoint global);
    QCoro::Task<void> abrirMenuLateral();

    // IPdvUi
    QCoro::Task<std::optional<double>> informarQuantidade(VendaItemPtr copia, std::function<void(double)> validar) override;
    QCoro::Task<std::optional<double>> confirmarQuantidade(int casasDecimais, double quantidade) override;
    QCoro::Task<std::optional<double>> informarPrecoVenda(VendaItemPtr item) override;
    QCoro::Task<std::optional<double>> lerPesoBalanca(BalancaCheckoutConfigDto config, VendaItemPtr item) override;
    QCoro::Task<bool> confirmarDeletarItem() override;
    QCoro::Task<std::optional<QString>> informarObservacao(QString titulo, std::optional<QString> atual) override;
    QCoro::Task<bool> solicitarPermissaoAdmin(QString detalhes, QString mensagem, EnumTipoAutenticacao tipo) override;
    QCoro::Task<void> abrirCaixa() override;
    QCoro::Task<bool> confirmarDescarteSaida() override;
    QCoro::Task<void> showError(std::exception_ptr error) override;
    void desfocarBusca() override;
    void rolarAteUltimoItem() override;

    // IPopGuard: the back action never pops the page; it asks to leave the register.
    bool podeSair() override;
    QCoro::Task<void> sair();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void escolherLayout();
    void montarLandscape();
    void montarPortrait();
    QWidget* novaAppBar(const QString& chaveMenu);
    // The bar's title and the walk-in's edit button follow the open sale.
    void atualizarTitulo();
    QPointer<QWidget> appBar_;
    QPointer<QWidget> editarTitulo_;
    void recuperarFoco();
    QCoro::Task<void> comErro(std::function<QCoro::Task<void>()> acao);
    QCoro::Task<void> enterDaPagina();

    std::shared_ptr<PdvController> c_;
    PdvPageArgs args_;
    PdvPageAmbiente amb_;
    QStackedWidget* stack_;
    QWidget* carregando_;
    QWidget* corpo_;
    QWidget* layoutAtual_ = nullptr;
    std::optional<bool> landscape_;
    PdvProdutosPage* produtosPage_ = nullptr;
    PdvResumoPage* resumoPage_ = nullptr;
    QTabBar* abas_ = nullptr;
    QStackedWidget* paginas_ = nullptr;
    QWidget* overlay_ = nullptr;
    bool saindo_ = false;
    std::vector<std::unique_ptr<Reaction<QString>>> reactions_;
    std::unique_ptr<Reaction<int>> reacaoAbas_;
    // The portrait pages follow the controller's page (a copied order shows the summary).
    std::unique_ptr<Reaction<int>> reacaoPagina_;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
