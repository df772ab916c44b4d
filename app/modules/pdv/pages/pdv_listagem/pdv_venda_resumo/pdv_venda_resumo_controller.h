#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/conta_pagar_receber/dtos/conta_pagar_receber_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pdv/components/step_nota_fiscal.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/plugins/share_plugin_response.h"
#include "shared/stores/loading_store.h"
#include "shared/stores/observable.h"

class ClienteService;
class IConectividade;
class IContaPagarReceberService;
class IDadosEmpresaService;
class INfeConfigService;
class IVendaService;
class NotaFiscalService;
class StepStore;
class VendaService;
struct DocumentoClienteResponse;

// What the summary's actions ask of the screen: its dialogs, the customer form and the stepper.
// The page implements it; a test answers it.
class IPdvVendaResumoUi {
public:
    enum class Escolha { cancelar, editar, continuar };
    virtual ~IPdvVendaResumoUi() = default;
    // An empty cancel text means the standard "CANCELAR".
    virtual QCoro::Task<bool> confirmar(QString texto, QString botaoConfirmar, QString botaoCancelar) = 0;
    // "Cliente sem CPF/CNPJ"; none when dismissed.
    virtual QCoro::Task<std::optional<DocumentoClienteResponse>> informarCpfCnpj() = 0;
    // "Venda sem cliente": cancelar or editar ("INSERIR").
    virtual QCoro::Task<Escolha> vendaSemCliente() = 0;
    // "Dados incompletos": cancelar or editar.
    virtual QCoro::Task<Escolha> dadosIncompletos() = 0;
    // "Cliente informado" with the customer's lines.
    virtual QCoro::Task<Escolha> clienteInformado(VendaClienteDto cliente) = 0;
    // The customer form with CPF/CNPJ and address required; none when left without a result.
    // `edicao`: no offer to save in the registry.
    virtual QCoro::Task<std::optional<VendaClienteDto>> formularioCliente(std::optional<VendaClienteDto> inicial, bool edicao) = 0;
    virtual QCoro::Task<bool> confirmarHomologacao() = 0;
    virtual QCoro::Task<bool> confirmarProducao() = 0;
    // The step dialog with its one button "VOLTAR"; completes when it is closed.
    virtual QCoro::Task<void> stepper(std::vector<std::shared_ptr<StepStore>> passos) = 0;
    // The receipt reprint dialog for that copy of the sale.
    virtual QCoro::Task<void> reimpressao(VendaDto venda, DadosEmpresaDto empresa, std::vector<ContaPagarReceberDto> contas,
                                          std::optional<NotaFiscalDto> nota) = 0;
    // The trail of the note step's error actions.
    virtual StepNotaFiscalTrail trailNotaFiscal() = 0;
    // The error dialog of a failure the action shows itself (the offline note).
    virtual void mostrarErro(QString mensagem) = 0;
};

// One entry of the summary's side menu, numbered 1 to 10 in its order (6 is the divider).
struct ItemMenuResumoVenda {
    enum class Acao {
        compartilhar,
        excluir,
        imprimir,
        emitirNotaFiscal,
        danfeNotaFiscal,
        divisor,
        emitirSubstituta,
        consultarLote,
        cancelarSubstituta,
        danfeSubstituta,
        // The sale's NFC-e cancelled at the authority, with the sale (as "Excluir" does).
        cancelarNFCe,
    };
    Acao acao;
    QString label;
    bool visivel = true;
    bool habilitado = true;
    bool vermelho = false;
};

// The summary of one saved sale: the sale, its note and the NF-e that replaces an NFC-e, the
// values the screen and its side menu show, and every action of the menu.
class PdvVendaResumoController {
public:
    struct Servicos {
        std::shared_ptr<IVendaService> vendas;
        // Issuing, building, sending and querying the notes of a sale; none: nothing is issued.
        std::shared_ptr<VendaService> vendaFiscal;
        std::shared_ptr<NotaFiscalService> notas;
        std::shared_ptr<IDadosEmpresaService> dadosEmpresa;
        std::shared_ptr<IContaPagarReceberService> contas;
        std::shared_ptr<ClienteService> clientes;
        std::shared_ptr<INfeConfigService> nfeConfig;
        std::shared_ptr<IConectividade> conectividade;
        std::function<QString()> idDispositivo;
        // The global state: environment, production question, the settings in force, CPF setting.
        std::function<bool()> modoHomologacao;
        std::function<bool()> deveMostrarDialogProducao;
        std::function<std::optional<NfeConfigDto>()> nfeConfigGlobal;
        std::function<bool()> solicitarCpf;
        std::function<QString()> ufEmpresa;
        // The sale screen's deletion (confirmations and steps); never throws.
        std::function<QCoro::Task<VendaDto>(VendaDto venda)> excluirNegociacao;
        // The two shares of a sale's documents.
        std::function<QCoro::Task<std::optional<SharePluginResponse>>(VendaDto venda, DadosEmpresaDto empresa,
                                                                      std::vector<ContaPagarReceberDto> contas)>
            compartilharNFCeOuRecebimento;
        std::function<QCoro::Task<std::optional<SharePluginResponse>>(DadosEmpresaDto empresa, std::vector<ContaPagarReceberDto> contas,
                                                                      VendaDto venda)>
            compartilharVendaNaoFiscal;
        // The DANFE opened in the PDF viewer; the note service's own export when unset.
        std::function<void(const NotaFiscalDto& nota, const std::optional<QString>& observacao, std::optional<int> numeroAtendimento)>
            exportarDanfe;
        // Opens a PDF made here: the system's viewer, or "Salvar como" and where the file lies
        // when there is none. PdfUtils::abrir with the process-wide services when unset.
        std::function<QCoro::Task<void>(QString arquivo, QString nome)> abrirPdf;
        // Prints the DANFE of an NFC-e issued here, as the finishing's automatic prints would;
        // unset: nothing prints.
        std::function<QCoro::Task<void>(NotaFiscalDto nota, VendaDto venda)> imprimirNotaEmitida;
    };

    explicit PdvVendaResumoController(Servicos servicos);

    Observable<std::optional<NfeConfigDto>> nfeConfigDto;
    LoadingStore loading;
    Observable<VendaDto> venda;
    Observable<std::optional<NotaFiscalDto>> notaFiscal;
    Observable<std::optional<NotaFiscalDto>> notaFiscalSubstituta;
    // The customer chosen for an NF-e of the sale shown.
    std::optional<VendaClienteDto> clienteNFe;

    // ---- derived values (reading them tracks the observables they depend on) ----
    bool vendaDeletada() const;
    bool mostraOpcaoNotaFiscal() const;
    bool temNotaFiscal() const;
    QString modeloNotaFiscalDisplay() const;
    bool notaFiscalCancelada() const;
    bool podeEmitirNotaFiscal() const;
    bool mostrarImprimirDanfeNotaFiscal() const;
    bool podeImprimirDanfeNotaFiscal() const;
    bool mostraOpcoesNotaFiscalSubstituta() const;
    bool temNotaFiscalSubstituta() const;
    bool notaFiscalSubstitutaCancelada() const;
    bool notaFiscalSubstitutaLoteEmProcessamento() const;
    bool podeEmitirNotaFiscalSubstituta() const;
    bool podeCancelarNotaFiscalSubstituta() const;
    bool podeImprimirDanfeNotaFiscalSubstituta() const;
    int qtdItens() const;
    // Menu rules beyond the note: share and print need something sold or settled and the
    // sale query's flag; delete needs a sale not cancelled.
    bool podeCompartilhar() const;
    bool podeImprimir() const;
    bool podeExcluir() const;
    // The ten entries with their rules now (reading tracks them).
    std::vector<ItemMenuResumoVenda> itensMenu() const;
    // The model entry 4 of the menu names.
    EnumModelo modeloEmissao() const;
    // The sale's buyer document: its note document, else its customer's CPF, else CNPJ.
    std::optional<QString> documentoComprador() const;

    QCoro::Task<void> load(QString idVenda);
    void carregarClienteDoCadastro();
    std::optional<NfeConfigDto> carregarNfeConfig();
    QCoro::Task<void> imprimir(IPdvVendaResumoUi& ui);
    QCoro::Task<std::optional<SharePluginResponse>> compartilhar();
    QCoro::Task<VendaDto> excluir();

    // ---- fiscal documents ----
    QCoro::Task<std::optional<VendaClienteDto>> informarCnpjCpfNotaAntesDeFinalizar(IPdvVendaResumoUi& ui);
    QCoro::Task<void> emitirNotaFiscal(IPdvVendaResumoUi& ui);
    // Puts that customer on the sale (none: leaves it as it is) and stores the sale; the note
    // step's customer fixes end here before the retry.
    QCoro::Task<void> trocarClienteVenda(std::optional<VendaClienteDto> cliente);
    QCoro::Task<std::optional<VendaClienteDto>> inserirOuEditarClienteNFe(IPdvVendaResumoUi& ui, std::optional<VendaClienteDto> cliente,
                                                                          bool jaEscolhido);
    void validarEmissaoNotaFiscalSubstituta() const;
    QCoro::Task<void> emitirNotaFiscalSubstituta(IPdvVendaResumoUi& ui);
    void validarCliente() const;
    QCoro::Task<void> consultarLoteNotaFiscalSubstituta(IPdvVendaResumoUi& ui);
    void validarConsultaLoteNotaFiscalSubstituta() const;
    QCoro::Task<void> cancelarNFe();
    QCoro::Task<void> exportarDanfeNotaFiscal();
    QCoro::Task<void> exportarDanfeNotaFiscalSubstituta();
    NotaFiscalDto setNFe(NotaFiscalDto nota);

    // The environment refusal's text for a note of that environment.
    QString mensagemAmbiente(bool notaProducao) const;

private:
    QCoro::Task<void> exportarDanfe(bool substituta);
    bool homologacao() const { return s_.modoHomologacao && s_.modoHomologacao(); }
    std::shared_ptr<StepStore> passoNFe(IPdvVendaResumoUi& ui, bool consulta);
    QCoro::Task<void> editarClienteNFe(IPdvVendaResumoUi& ui);
    void exigirFiscal() const;

    Servicos s_;
};
