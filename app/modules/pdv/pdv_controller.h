#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QHash>
#include <QString>
#include <QVarLengthArray>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/operador/log_autenticacao/log_autenticacao_dto.h"
#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/delivery/dtos/enum_delivery.h"
#include "modules/pdv/pdv_finalizacao.h"
#include "modules/pdv/services/chaves_catalogo.h"
#include "modules/pdv/services/pdv_balancas.h"
#include "modules/pdv/submodules/venda/stores/ultima_venda_store.h"
#include "modules/pdv/submodules/venda/dtos/enum_tipo_venda.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/pdv_atendimento_tipos.h"
#include "modules/pdv/pdv_caixa_tipos.h"
#include "modules/pdv/pdv_complementos_tipos.h"
#include "modules/pdv/pdv_menu_tipos.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/stores/observable.h"

class AppConfigService;
class DescontoDto;
class FechamentoCaixaStore;
class IConfigMesasComandasService;
class IDadosEmpresaService;
class IFechamentoCaixaService;
class INfeConfigService;
class IPdvDescontoUi;
class IPdvProdutoService;
class VendaClienteStore;
struct PdvDescontoServicos;

using ProdutoPtr = std::shared_ptr<const ProdutoDto>;
// A product list shared whole between the controller and the views that show it.
using ListaProdutos = std::shared_ptr<const std::vector<ProdutoPtr>>;

// What the controller asks of the sale screen: the dialogs of item entry, the supervisor and
// the error display. The page implements it; tests give one of their own.
class IPdvUi {
public:
    virtual ~IPdvUi() = default;
    // The shared quantity dialog over a copy of the item; nothing when cancelled.
    virtual QCoro::Task<std::optional<double>> informarQuantidade(VendaItemPtr copia, std::function<void(double)> validar) = 0;
    // A quantity above 999 confirmed (and maybe corrected); nothing when cancelled.
    virtual QCoro::Task<std::optional<double>> confirmarQuantidade(int casasDecimais, double quantidade) = 0;
    // The price of a 0-priced item, typed on the keypad; the dialog writes the item's unit price.
    virtual QCoro::Task<std::optional<double>> informarPrecoVenda(VendaItemPtr item) = 0;
    // The weight on the checkout scale, with the operator's fallback; nothing when given up.
    virtual QCoro::Task<std::optional<double>> lerPesoBalanca(BalancaCheckoutConfigDto config, VendaItemPtr item) = 0;
    virtual QCoro::Task<bool> confirmarDeletarItem() = 0;
    // The confirmed note, or nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> informarObservacao(QString titulo, std::optional<QString> atual) = 0;
    virtual QCoro::Task<bool> solicitarPermissaoAdmin(QString detalhes, QString mensagem, EnumTipoAutenticacao tipo) = 0;
    // The cash opening of this device; completes when it closed.
    virtual QCoro::Task<void> abrirCaixa() = 0;
    // "Descartar operação e sair do caixa?": true to discard and leave.
    virtual QCoro::Task<bool> confirmarDescarteSaida() = 0;
    virtual QCoro::Task<void> showError(std::exception_ptr error) = 0;
    // Takes the focus away from the search field when it has it (the page listener takes it).
    virtual void desfocarBusca() = 0;
    virtual void rolarAteUltimoItem() = 0;
};

// What the controller reads of the global state.
class IPdvAmbiente {
public:
    virtual ~IPdvAmbiente() = default;
    virtual QString idDispositivo() = 0;
    virtual bool operadorAtendente() = 0;
    // Reloads the permissions and throws the refusal when the operator may not cancel.
    virtual QCoro::Task<void> verificaOperadorPodeCancelar() = 0;
};

// A pending one-shot timer; the debounce of the search goes through it so tests drive time.
class IPdvTimer {
public:
    virtual ~IPdvTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};
using PdvTimerFactory = std::function<std::unique_ptr<IPdvTimer>(int ms, std::function<void()> onTimeout)>;

// The sale screen's controller: the open sale, the catalogue beside it, the last sale and the
// flags the screen reads. One instance per opening of the sale screen.
class PdvController {
public:
    struct Servicos {
        std::shared_ptr<IDadosEmpresaService> dadosEmpresa;
        std::shared_ptr<IPdvProdutoService> produtos;
        std::shared_ptr<IFechamentoCaixaService> fechamentoCaixa;
        std::shared_ptr<AppConfigService> appConfig;
        std::shared_ptr<IPdvAmbiente> ambiente;
        // Optional: a missing service reads as "no settings row".
        std::shared_ptr<INfeConfigService> nfeConfig;
        std::shared_ptr<IConfigMesasComandasService> configMesasComandas;
        std::shared_ptr<IConfigBalancaEtiquetadoraService> configBalancaEtiquetadora;
        std::shared_ptr<IBalancaCheckoutConfigService> balancaCheckoutConfig;
        PdvTimerFactory timer;  // event-loop timers when empty
    };
    static constexpr int kDebounceMs = 300;

    explicit PdvController(Servicos servicos);
    ~PdvController();
    PdvController(const PdvController&) = delete;
    PdvController& operator=(const PdvController&) = delete;

    void setUi(IPdvUi* ui) { ui_ = ui; }
    IPdvUi* ui() const { return ui_; }

    // ---- observable state ----
    Observable<int> quantidadeItemAInserir{1};
    Observable<std::optional<ConfigMesasComandasDto>> configMesasComandas;
    Observable<int> pageViewItemActive{0};
    ObservableList<ProdutoPtr> produtosFiltrados;
    Observable<VendaStorePtr> venda;
    UltimaVendaStore ultimaVendaStore;
    Observable<bool> visibleMultissabores{true};
    ObservableList<ProdGrupoDto> grupos;
    Observable<std::optional<ProdGrupoDto>> grupoSelecionado;
    Observable<QString> ultimoTextoPesquisado;
    Observable<QString> textoPesquisa;
    Observable<bool> showTextFieldBuscaProduto{false};
    Observable<bool> isLoading{false};
    Observable<bool> temCaixaAberto{false};
    Observable<bool> filtrando{false};
    Observable<std::optional<int>> qtdVendasCliente;
    Observable<bool> exibirProdutosEmGrid{true};
    Observable<std::optional<NfeConfigDto>> nfeConfig;
    // Bumped on every catalogue load, so views of the product list know it was replaced.
    Observable<int> versaoCatalogo{0};
    // Bumped on every filtering, so views of produtosFiltrados redraw once per result.
    Observable<int> versaoFiltro{0};

    // ---- plain state ----
    std::optional<DadosEmpresaDto> dadosEmpresa;
    std::optional<int> statusMesaComanda;
    bool exibirEstoque = false;
    bool apenasProdutosComEstoque = false;
    bool solicitarCpf = false;
    bool definirLimiteCpf = false;
    double valorLimiteCpf = 0.0;
    const std::vector<ProdutoPtr>& produtos() const { return produtos_; }

    // ---- computed ----
    bool isNegociacao() const { return venda()->tipoVenda() == EnumTipoVenda::negociacao; }
    bool isDelivery() const { return venda()->tipoVenda() == EnumTipoVenda::delivery; }
    bool isAtendimento() const { return venda()->tipoVenda() == EnumTipoVenda::atendimento; }
    bool enableOpcaoImprimir() const;
    bool botaoConcluirVisible() const;
    bool ultimaVendaVisible() const;
    // produtosFiltrados split by kind, made with it: the views take them whole, so a 200,000-row
    // catalogue is not walked again on the UI thread at each reaction.
    const ListaProdutos& produtosNormais() const { return filtradosNormais_; }
    const ListaProdutos& produtosMultissabores() const { return filtradosMultissabores_; }
    bool visibleFinalizarAtendimentos() const;
    bool enabledExcluirNegociacao() const { return enableOpcaoImprimir(); }
    bool visibleCaixaFechadoNegociacao() const { return !temCaixaAberto() && isNegociacao(); }
    bool visibleCaixaFechadoMesasDelivery() const;
    bool visibleCaixaAbertoMesasDelivery() const;
    bool atendimentoComCaixaAberto() const;
    bool showAppBar() const { return true; }
    bool notaFiscalHabilitada() const;
    bool notaFiscalConfigurada() const;
    // Quantity of the product in the open sale, as its tile badge shows it.
    double quantidadeNaVenda(const ProdutoDto& produto) const;

    // ---- loading ----
    QCoro::Task<void> load(EnumTipoVenda tipoVenda, std::optional<int> statusMesaComanda, VendaStorePtr venda,
                           std::shared_ptr<VendaClienteStore> vendaCliente);
    std::optional<NfeConfigDto> carregarNfeConfig();
    void verificarCaixaAberto();
    void validarCaixaAberto();
    // Offers the cash opening when this device's register is closed, then reads its state again.
    QCoro::Task<void> abrirCaixaDialog();
    // A new empty sale of the same kind.
    void limparOperacao();

    // ---- search ----
    void setTextoPesquisa(const QString& texto);
    QCoro::Task<void> filtrarProdutos(bool forcarCarregamentoProdutos = false);
    QCoro::Task<void> selecionarGrupo(ProdGrupoDto grupo);
    QCoro::Task<void> enterPressed();
    QCoro::Task<bool> adicionarProdutoFiltrado();
    QCoro::Task<void> adicionarItemCodigoBarras(QString codigo);
    // `precoVenda` stands for the product's price (a price typed for a value label).
    QCoro::Task<void> adicionarProduto(ProdutoPtr produto, std::optional<double> peso = std::nullopt,
                                       std::optional<double> precoVenda = std::nullopt);
    double getQuantidadeProdutoBalancaEtiquetadora(const QString& codigo, const ConfigBalancaEtiquetadoraDto& config) const;
    // Whether a debounced search is pending.
    bool pesquisaPendente() const;

    // ---- quantities and prices on entry ----
    QCoro::Task<std::optional<double>> showDialogInformarQuantidade(VendaItemPtr item);
    QCoro::Task<void> informarQuantidadeComAtalho(QString texto);
    QCoro::Task<std::optional<double>> showDialogConfirmarPrecoVenda(VendaItemPtr item);

    // ---- add-ons and flavours (pdv_controller_complementos.cpp) ----
    void setComplementos(PdvComplementosServicos servicos);
    void setComplementosUi(IPdvComplementosUi* ui) { complementosUi_ = ui; }
    IPdvComplementosUi* complementosUi() const { return complementosUi_; }
    const PdvComplementosServicos& complementos() const { return *complementos_; }
    // New, unselected choices of the subgroup's add-on groups, sorted; none without a subgroup.
    QCoro::Task<std::vector<ComplementoItemPtr>> getComplementoItens(std::optional<QString> idSubgrupo);
    QString getIdSubGrupo(const QString& idProduto) const;
    // The item's chosen add-ons and the other choices, as copies for the dialog.
    QCoro::Task<std::vector<ComplementoItemPtr>> carregarComplementos(VendaItemPtr item);
    QCoro::Task<bool> showDialogInformarComplementos(VendaItemPtr item, std::vector<ComplementoItemPtr> lista);
    QCoro::Task<std::vector<ProdComposicaoItemDto>> buscarProdutosMultissabor(ProdutoPtr produto);
    QCoro::Task<void> adicionarMultissabor(ProdutoPtr produto);
    void recalcularItensMultissabor(VendaItemComposicaoStore& composicao);
    // The item menu's "Complementos".
    QCoro::Task<void> complementosItem(VendaItemPtr item);

    // ---- item menu ----
    // Refuses changes while the attendance is being closed.
    void validarAlteracaoVenda();
    QCoro::Task<void> alterarQuantidadeItem(VendaItemPtr item);
    QCoro::Task<void> observacaoItem(VendaItemPtr item);
    QCoro::Task<void> deletarItem(VendaItemPtr item);

    // ---- discounts and the sale's note (pdv_controller_desconto.cpp) ----
    // Without these services every discount passes unchecked.
    void setDesconto(PdvDescontoServicos servicos);
    void setDescontoUi(IPdvDescontoUi* ui) { descontoUi_ = ui; }
    IPdvDescontoUi* descontoUi() const { return descontoUi_; }
    // The record a discount starts from: of the item (of its composition for a flavour), of the sale.
    static DescontoDto descontoDoItem(const VendaItemStore& item);
    DescontoDto descontoDaVenda() const;
    // The checks change nothing; the setters apply without checking.
    QCoro::Task<bool> verificaDescontoItem(VendaItemPtr item, DescontoDto dto);
    void setDescontoItem(DescontoDto& dto, VendaItemPtr item);
    QCoro::Task<bool> verificaDescontoVenda(DescontoDto dto);
    void setDescontoGlobal(DescontoDto& dto);
    // The item menu's "Desconto": the dialog, the check and, above the limit, the supervisor.
    QCoro::Task<void> descontoItem(VendaItemPtr item);
    // The sale's discount over that screen (the side menu's or the payment page's); true when
    // one was applied. Refusals pass on.
    QCoro::Task<bool> alterarDescontoVenda(IPdvDescontoUi& ui);
    QCoro::Task<void> descontoGlobalOptionMenu();
    QCoro::Task<void> observacaoVendaOptionMenu();
    // A blank text clears the note; another is kept trimmed.
    void adicionarObservacaoVenda(std::optional<QString> texto);

    // ---- display actions ----
    bool setShowTextFieldBuscaProduto(bool v);
    int setQuantidadeItemAInserir(int v);
    void alterarLayoutProdutos(bool emGrid);
    bool setVisibleMultissabores();
    void setPageViewItemActive(int index);

    // ---- paying and finishing (pdv_controller_finalizar.cpp) ----
    void setFinalizacao(PdvFinalizacaoServicos servicos);
    void setFinalizacaoUi(IPdvFinalizacaoUi* ui) { finUi_ = ui; }
    IPdvFinalizacaoUi* finalizacaoUi() const { return finUi_; }
    const PdvFinalizacaoServicos* finalizacao() const { return fin_.get(); }
    QString idDispositivoAtual() const;
    // Refuses what the logged operator's role may not do.
    void verificarPapel(AcaoPdv acao) const;
    QCoro::Task<void> pagamento(bool emitirNFCe = false, bool irDiretoAoPagamento = false);
    // True when the sale was stored; its own failures from the limit check on are shown by it.
    QCoro::Task<bool> finalizarVenda(bool finalizarVenda);
    QCoro::Task<void> salvarAtendimento();
    QCoro::Task<bool> showDialogConfirmarTroco();
    QCoro::Task<bool> finalizarNegociacaoStepper(bool finalizarVenda, EnumModelo modelo, bool emitirNota, VendaDto registro);
    void abrirGavetaSemExibirErro();
    // After a finish from the payment page: a new empty sale of the same kind.
    void aposFinalizar();
    // The model of the note for the sale's document.
    EnumModelo modeloNota(const VendaDto& registro) const;
    // ---- customer, attendant and delivery ----
    QCoro::Task<void> adicionarOperadorNosItens();
    QCoro::Task<void> selecionarCliente();
    void limparCliente();
    // The customer entry: the search when the sale has none, else "Buscar" and "Limpar".
    QCoro::Task<void> clienteOptionMenu(QPoint posicao);
    QCoro::Task<void> statusDeliveryOptionMenu(QPoint posicao);
    QCoro::Task<ClienteDto> salvarCliente(ClienteDto cliente);
    std::optional<int> setQtdVendasCliente(std::optional<int> qtd);
    QCoro::Task<void> selecionarTaxaDelivery();
    // The entries of the delivery status menu, in order, by the kind of delivery.
    std::vector<std::pair<QString, EnumDeliveryPedidoStatus>> opcoesStatusDelivery() const;
    void setStatusDelivery(EnumDeliveryPedidoStatus status);
    // ---- CPF/CNPJ on the note ----
    QCoro::Task<bool> informarCnpjCpfNotaAntesDeFinalizar();
    void validarEmitenteEDestinatario(const QString& documento) const;
    QCoro::Task<void> adicionarCpfCnpjNota(QString documento);
    void verificarValorLimiteCpf() const;
    QCoro::Task<void> cpfCnpjNotaOptionMenu();
    // Whether the operator may leave: asks before dropping unsaved changes, with the cancel
    // right or a supervisor. Nothing is written.
    QCoro::Task<bool> sairCaixaOptionMenu(bool requestConfirmation = true);

    // ---- cash register, leaving and deleting (pdv_controller_caixa.cpp) ----
    void setCaixa(PdvCaixaServicos servicos);
    void setCaixaUi(IPdvCaixaUi* ui) { caixaUi_ = ui; }
    IPdvCaixaUi* caixaUi() const { return caixaUi_; }
    // Opens the register with its float (stored as a deposit), then the drawer without errors.
    QCoro::Task<void> abrirCaixa(QString idDispositivo, double valorAbertura, QDateTime dataAbertura);
    // Stores the signed movement of this device and operator; false (and logged) on failure.
    QCoro::Task<bool> realizarSangria(double valor, std::optional<QString> observacao);
    QCoro::Task<bool> realizarSuprimento(double valor, std::optional<QString> observacao);
    // Whether the movement's receipt prints, and the printing (errors pass on).
    bool imprimeComprovanteMovimento(SangriaSuprimentoType tipo) const;
    QCoro::Task<void> imprimirSangriaSuprimento(bool sangria, std::optional<QString> observacao, double valor);
    // The drawer after a cash operation; failures are only logged.
    QCoro::Task<void> abrirGavetaDoCaixa();
    // The last-sale banner's print: the reprint dialog for the last sale; its errors reach the caller.
    QCoro::Task<void> reimprimir(QWidget* context);
    // The last-sale banner's share (with a note, the NFC-e files; else the non-fiscal receipt);
    // none when nothing was shared. Errors reach the caller.
    QCoro::Task<std::optional<SharePluginResponse>> compartilharVendaNaoFiscal();
    QCoro::Task<std::optional<SharePluginResponse>> compartilharNFCe();
    // This device's current register with its totals, read off the UI thread; none without one.
    QCoro::Task<std::shared_ptr<FechamentoCaixaStore>> getCaixa();
    QCoro::Task<void> sangriaOptionMenu();
    // "Buscar negociações" and "Configurações de nota fiscal" (then `nfeConfig` is read again).
    QCoro::Task<void> buscarVendasOptionMenu();
    QCoro::Task<void> configuracoesNfceOptionMenu();
    // "Últimas negociações": the customer's last orders (a customer chosen first when the sale has
    // none); the chosen order's items join the open sale.
    QCoro::Task<void> ultimasNegociacoesOptionMenu();
    // The copied order, with new ids tied to the open sale, its items appended to the open sale's.
    void preencherComPedidoCliente(const std::shared_ptr<VendaStore>& pedido);
    QCoro::Task<void> suprimentoOptionMenu();
    QCoro::Task<void> totaisEmCaixaOptionMenu();
    QCoro::Task<void> buscarSangriaSuprimentoOptionMenu();
    QCoro::Task<void> abrirGavetaOptionMenu();
    QCoro::Task<void> cancelarOperacaoOptionMenu();
    QCoro::Task<void> sairCaixaMenu();
    QCoro::Task<void> voltarAoCaixa();
    // Deletes a saved sale through its refusals, confirmations and the deleting stepper; never
    // throws. `vendaCancelada` of the result tells whether the deletion step went through.
    QCoro::Task<VendaDto> excluirNegociacao(VendaDto venda);
    // The side menu's entry: the open sale, then back to the tables when it was deleted.
    QCoro::Task<void> excluirNegociacaoOptionMenu();
    // The steps of a deletion, in their order; only those that apply.
    std::vector<std::shared_ptr<StepStore>> passosExclusao(const std::shared_ptr<VendaDto>& venda);

    // ---- attendances (pdv_controller_atendimento.cpp) ----
    void setAtendimento(PdvAtendimentoServicos servicos);
    // What the screen offers: each needs its seam bound.
    bool podeEditarIdentificador() const;  // a walk-in attendance
    bool temTransferenciaProdutos() const;
    bool temFechamentoConta() const;
    bool temFinalizarAtendimentos() const;
    // The walk-in's new identifier, checked when it differs from the title; kept in memory until
    // the next save. Errors reach the caller.
    QCoro::Task<void> editarIdentificadorComanda(QString tituloAtual);
    QCoro::Task<void> numeroAtendimentoOptionMenu();
    QCoro::Task<void> transferirProdutosOptionMenu();
    // Closes or reopens the bill (F7); the flag comes back on every path without a stored record.
    QCoro::Task<void> fecharContaOptionMenu();
    QCoro::Task<void> finalizarAtendimentosOptionMenu();
    // "Taxas de serviço": the sale's fees page, refused with a pending payment order.
    QCoro::Task<void> taxasServicoOptionMenu();
    QCoro::Task<void> menuFiscal();

    // ---- printing, contingency, receivables, customisation (pdv_controller_menu.cpp) ----
    void setMenu(PdvMenuServicos servicos);
    void setMenuUi(IPdvMenuUi* ui) { menuUi_ = ui; }
    IPdvMenuUi* menuUi() const { return menuUi_; }
    // The receipts of the saved, unchanged sale (an attendance needs an item or a fee).
    QCoro::Task<void> imprimirOptionMenu();
    QCoro::Task<void> visualizarConferenciaOptionMenu();
    // Enters contingency with a justification, or leaves it after a confirmation.
    QCoro::Task<void> contingenciaOfflineOptionMenu();
    // Writes the three contingency columns, then the same values in `nfeConfig` and the global
    // state; a failure changes nothing in memory and reaches the caller.
    QCoro::Task<void> atualizarNfcConfingenciaOffline(std::optional<QDateTime> entrada, QString justificativa);
    // "Recebimentos": the customer's instalments to settle with the sale.
    QCoro::Task<void> recebimentosOptionMenu();
    QCoro::Task<void> customizacaoPDVOptionMenu();
    // Reads the device's customisation again; the catalogue reloads when its stock filter changed.
    QCoro::Task<void> carregarCustomizacaoPDV();
    // Set by the page while its portrait layout (products and summary pages) is shown.
    bool layoutPortrait = false;

    // The add-on group hint of the add-on dialog.
    static QString setSubtitulo(double minimo, double maximo);
    // The lines of the observable fields and computed values.
    QString toString() const;

private:
    QCoro::Task<void> pesquisarTexto();
    // The loaded catalogue, ready to search: built on the worker that reads the rows, so the
    // UI thread only takes it over.
    struct Catalogo {
        std::vector<ProdutoPtr> produtos;
        ChavesCatalogo chaves;
        // A code's product, or kVariosProdutos for a code of more than one.
        QHash<QString, int> porCodigoBarras;
        // The groups of the products, sorted by description, without "Todos".
        std::vector<ProdGrupoDto> grupos;
        // The unfiltered list split by kind, and one copy of the list for the first filtering.
        ListaProdutos normais;
        ListaProdutos multissabores;
        std::vector<ProdutoPtr> primeiraLista;
    };
    static constexpr int kVariosProdutos = -1;
    static Catalogo indexarCatalogo(std::vector<ProdutoPtr> lista);
    static std::pair<ListaProdutos, ListaProdutos> dividirPorTipo(const std::vector<ProdutoPtr>& lista);
    // Puts a filtering's result up, with its split (made here when not given).
    void mostrarFiltrados(std::vector<ProdutoPtr> lista, std::optional<std::pair<ListaProdutos, ListaProdutos>> divididos = std::nullopt);
    void atualizaGrupos(std::vector<ProdGrupoDto> lista);
    void aplicarFiltro();
    std::unique_ptr<IPdvTimer> iniciarTimer(int ms, std::function<void()> onTimeout);

    QCoro::Task<void> comErroMenu(std::function<QCoro::Task<void>()> acao);
    void exigirCaixaOuAdmin() const;
    void exigirVendaLivre(const QString& paraQue) const;
    QCoro::Task<void> abrirSangriaSuprimento(SangriaSuprimentoType tipo);
    QCoro::Task<bool> salvarMovimento(SangriaSuprimentoType tipo, double valor, std::optional<QString> observacao);
    QCoro::Task<bool> autorizarCancelamento();

    Servicos s_;
    IPdvUi* ui_ = nullptr;
    std::shared_ptr<PdvDescontoServicos> desconto_;
    IPdvDescontoUi* descontoUi_ = nullptr;
    IPdvCaixaUi* caixaUi_ = nullptr;
    std::shared_ptr<PdvAtendimentoServicos> atendimento_ = std::make_shared<PdvAtendimentoServicos>();
    std::shared_ptr<PdvCaixaServicos> caixa_ = std::make_shared<PdvCaixaServicos>();
    std::shared_ptr<PdvMenuServicos> menu_ = std::make_shared<PdvMenuServicos>();
    IPdvMenuUi* menuUi_ = nullptr;
    std::vector<ProdutoPtr> produtos_;
    ListaProdutos catalogoNormais_ = std::make_shared<const std::vector<ProdutoPtr>>();
    ListaProdutos catalogoMultissabores_ = catalogoNormais_;
    std::vector<ProdutoPtr> primeiraLista_;
    ListaProdutos filtradosNormais_ = catalogoNormais_;
    ListaProdutos filtradosMultissabores_ = catalogoNormais_;
    // Parallel to produtos_: the description without accents, lower-cased, made once per load.
    ChavesCatalogo chaves_;
    QHash<QString, int> porCodigoBarras_;
    std::unique_ptr<IPdvTimer> debounceTimer_;
    bool carregando_ = false;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
    Computed<bool> ultimaVendaVisible_;
    Computed<bool> botaoConcluirVisible_;
    ProdutoPtr produtoMultissabor(const std::optional<QString>& idProduto) const;
    std::shared_ptr<PdvComplementosServicos> complementos_ = std::make_shared<PdvComplementosServicos>();
    IPdvComplementosUi* complementosUi_ = nullptr;
    // paying and finishing
    QCoro::Task<bool> etapasFinalizacao(VendaStorePtr venda, bool finalizarVenda);
    QCoro::Task<bool> cobrarPagamentosPos();
    QCoro::Task<void> buscarVendasPorCliente();
    std::shared_ptr<PdvFinalizacaoServicos> fin_;
    IPdvFinalizacaoUi* finUi_ = nullptr;
};
