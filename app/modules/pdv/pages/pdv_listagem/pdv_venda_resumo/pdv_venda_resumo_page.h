#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/pdv/components/menu_lateral_resumo_venda.h"
#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_controller.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"

class LoadWidget;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class VendaStore;
template <typename T>
class Reaction;

// "Negociação Nº ...": one saved sale with its customer, notes, totals, items and note text,
// and the side menu (a panel at the right, or a drawer) with what can be done with it.
class PdvVendaResumoPage : public QWidget, public IMenuResumoVendaPagina {
    Q_OBJECT
public:
    struct Ambiente {
        QString idVenda;
        // Whether the menu may be shown; none: the window's shape decides.
        std::optional<bool> podeExibirMenu;
        // Leaves the page; back to the sales list after a deletion.
        std::function<void()> fechar;
        std::function<void()> voltarBusca;
        // The NF-e settings page, completing when it is closed.
        std::function<QCoro::Task<void>()> abrirNfeConfig;
        // The customer form (CPF/CNPJ and address required).
        std::function<QCoro::Task<std::optional<VendaClienteDto>>(QWidget* context, std::optional<VendaClienteDto> inicial, bool edicao)>
            formularioCliente;
        std::function<QCoro::Task<void>(QWidget* context, VendaDto venda, DadosEmpresaDto empresa, std::vector<ContaPagarReceberDto> contas,
                                        std::optional<NotaFiscalDto> nota)>
            reimpressao;
        StepNotaFiscalTrail trail;
        // Opening: runs the load on the first show (off in tests that drive it).
        bool carregarAoMostrar = true;
    };

    PdvVendaResumoPage(std::shared_ptr<PdvVendaResumoController> controller, Ambiente ambiente, QWidget* parent = nullptr);
    ~PdvVendaResumoPage() override;

    PdvVendaResumoController& controller() const { return *controller_; }
    // The opening: load and the customer refresh; a failure is shown, then the page closes.
    QCoro::Task<void> abrir();

    // Where the menu is now.
    bool menuLateralVisivel() const;
    bool temDrawer() const;
    MenuLateraResumoVendaSelecionadaWidget* menuLateral() const { return painel_; }
    MenuLateraResumoVendaSelecionadaWidget* drawer() const { return drawer_; }
    void abrirDrawer();
    void fecharDrawer() override;
    LoadWidget* carregando() const { return load_; }
    QLabel* titulo() const { return titulo_; }
    bool paisagem() const;
    const Ambiente& ambiente() const { return amb_; }

    // ---- the side menu's ----
    QWidget* widgetPagina() override { return this; }
    std::function<void()> voltarBusca() const override { return amb_.voltarBusca; }
    std::function<QCoro::Task<void>()> abrirNfeConfig() const override { return amb_.abrirNfeConfig; }

    // ---- IPdvVendaResumoUi ----
    QCoro::Task<bool> confirmar(QString texto, QString botaoConfirmar, QString botaoCancelar) override;
    QCoro::Task<std::optional<DocumentoClienteResponse>> informarCpfCnpj() override;
    QCoro::Task<Escolha> vendaSemCliente() override;
    QCoro::Task<Escolha> dadosIncompletos() override;
    QCoro::Task<Escolha> clienteInformado(VendaClienteDto cliente) override;
    QCoro::Task<std::optional<VendaClienteDto>> formularioCliente(std::optional<VendaClienteDto> inicial, bool edicao) override;
    QCoro::Task<bool> confirmarHomologacao() override;
    QCoro::Task<bool> confirmarProducao() override;
    QCoro::Task<void> stepper(std::vector<std::shared_ptr<StepStore>> passos) override;
    QCoro::Task<void> reimpressao(VendaDto venda, DadosEmpresaDto empresa, std::vector<ContaPagarReceberDto> contas,
                                  std::optional<NotaFiscalDto> nota) override;
    StepNotaFiscalTrail trailNotaFiscal() override { return amb_.trail; }
    void mostrarErro(QString mensagem) override;

    // The lines of "Cliente informado".
    static QStringList linhasClienteInformado(const VendaClienteDto& cliente);
    // The access key in groups of four.
    static QString chaveEmGrupos(const QString& chave);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redesenhar();
    void posicionarMenu();
    QWidget* cardCliente();
    QWidget* cardNota(bool substituta);
    QWidget* cardTotais();
    QWidget* listaItens(QScrollArea* area);
    void desenharMaisItens();
    QWidget* cardObservacao();
    QCoro::Task<Escolha> perguntarCliente(QString titulo, QStringList linhas, QList<std::pair<QString, Escolha>> botoes);

    std::shared_ptr<PdvVendaResumoController> controller_;
    Ambiente amb_;
    QLabel* titulo_;
    QToolButton* botaoMenu_;
    QWidget* corpo_;
    QVBoxLayout* corpoLayout_;
    MenuLateraResumoVendaSelecionadaWidget* painel_;
    MenuLateraResumoVendaSelecionadaWidget* drawer_;
    LoadWidget* load_;
    std::unique_ptr<Reaction<QString>> reacao_;
    std::unique_ptr<Reaction<QString>> carregandoReacao_;
    bool aberta_ = false;
    bool paisagemDesenhada_ = false;
    bool desenhada_ = false;
    // The item lines not drawn yet, the next last; drawn a screenful at a time.
    static constexpr int kItensPorVez = 30;
    std::shared_ptr<VendaStore> itensStore_;
    std::vector<VendaItemPtr> itensPendentes_;
    QPointer<QWidget> itensDono_;
};
