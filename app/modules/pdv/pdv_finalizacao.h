#pragma once

// What paying and finishing on the sale screen need around the controller: the sale and
// customer services, the fiscal emitter, the receipts, the charging of linked payment apps, the
// drawer, the global state and the screen's dialogs. Each optional collaborator may be absent:
// then its step does not appear.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/impressora_config/impressora_config_dto.h"
#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "modules/operador/dtos/operador_dto.h"

class ClienteService;
class IVendaService;
class StepStore;
class VendaClienteStore;
class VendaFormaPagamentoStore;
class QWidget;

struct ClienteDto;
struct ContaPagarReceberDto;
struct DocumentoClienteResponse;
struct ProdutoDto;
struct VendaClienteDto;
struct VendaDto;

// The commands of the sale screen that the operator's role decides. Every guarded action asks
// this one table, so hiding a button is never the only barrier.
enum class AcaoPdv { pagamento, finalizarVenda, salvarAtendimento, abrirCaixa, sangria, suprimento, fecharCaixa, abrirGaveta };

namespace PdvPapeis {
// Nobody logged in (a device without operators) may do everything.
bool permitido(AcaoPdv acao, std::optional<EnumFuncaoOperador> funcao);
// Throws "Usuário atendente não tem permissão para esta operação." when not allowed.
void exigir(AcaoPdv acao, std::optional<EnumFuncaoOperador> funcao);
}  // namespace PdvPapeis

// Issues the fiscal note of a stored sale; gives the note's id. The record is left as the sale
// row now stands, also after a failure: the note a failed transmission left (which a retry
// sends again) or none after a rejection, and the raised version.
class IPdvEmissorNota {
public:
    virtual ~IPdvEmissorNota() = default;
    virtual QCoro::Task<QString> emitir(std::shared_ptr<VendaDto> venda, EnumModelo modelo, bool tentarNovamente, bool offline) = 0;
};

// The automatic receipts of a finished sale.
class IPdvComprovantes {
public:
    virtual ~IPdvComprovantes() = default;
    // Whether anything prints by itself for this sale.
    virtual bool temImpressoesAutomaticas(EnumModelo modelo, bool emitirNota, const VendaDto& venda) = 0;
    // Prints them; its failure is the printer's.
    virtual QCoro::Task<void> impressoesAutomaticas(std::optional<QString> idNotaFiscal, std::vector<ContaPagarReceberDto> contas,
                                                    VendaDto salva, VendaDto finalizada) = 0;
};

// Charging card and PIX payments on the payment apps linked to this device.
class IPdvCobrancaPos {
public:
    virtual ~IPdvCobrancaPos() = default;
    virtual bool temAplicativosVinculados() = 0;
    // Charges one payment (position `i` of `n`) and sets its transaction on it; `venda` gives the
    // sale as it stands, kept beside the charge until the sale is stored.
    virtual QCoro::Task<void> cobrar(std::shared_ptr<VendaFormaPagamentoStore> pagamento, int i, int n, std::function<VendaDto()> venda) = 0;
    // Asks the running charge to stop; it then fails with "Ação cancelada pelo usuário.".
    virtual void cancelar() {}
};

// Sends the drawer command to the printer (the receipt service's by default).
using EnvioGaveta = std::function<QCoro::Task<void>(ImpressoraConfigDto config, std::optional<QString> comando)>;
// What a drawer that cannot open does: on its own (after a sale, a cash movement) it stays shut
// without a word, a failure only logged; asked for, the refusal reaches the caller.
enum class FalhaGaveta { registrar, propagar };

// The drawer command of the settings: its own only for the custom model.
std::optional<QString> comandoGaveta(const ImpressoraConfigDto& c);
// The drawer of the printer `config` describes, with the configured command for the custom
// drawer model. With `registrar` only with the printer enabled, started and left; with
// `propagar` awaited.
QCoro::Task<void> abrirGavetaImpressora(std::optional<ImpressoraConfigDto> config, EnvioGaveta enviar, FalhaGaveta falha);

// Opens the cash drawer without waiting for it and without ever failing.
class IPdvGaveta {
public:
    virtual ~IPdvGaveta() = default;
    virtual void abrir() = 0;
};

// The drawer of this device's printer: only with the printer enabled, with the configured
// command for the custom drawer model.
class PdvGavetaImpressora : public IPdvGaveta {
public:
    explicit PdvGavetaImpressora(std::function<std::optional<ImpressoraConfigDto>()> config);
    void abrir() override;

private:
    std::function<std::optional<ImpressoraConfigDto>()> config_;
};

// The settings rows that finishing reads when it runs.
struct PdvLimiteConsumo {
    bool habilitado = false;
    double valor = 0;
};
struct PdvNumeroAtendimento {
    bool habilitado = false;
    std::optional<int> proximo;
};

// The global state that finishing reads.
struct PdvFinalizacaoAmbiente {
    std::function<std::optional<OperadorDto>()> operador;
    // True when nobody is logged in or the operator is an administrator.
    std::function<bool()> operadorAdmin;
    std::function<bool()> modoHomologacao;
    std::function<bool()> deveMostrarDialogProducao;
    std::function<std::optional<int>()> codigoDispositivo;
    std::function<bool()> emitirNFeParaPessoaJuridica;
    // Started, never awaited.
    std::function<void()> carregarDiasEmContingencia;
    // The "Venda" usage event of a finished sale; `emGrid`: the screen shows products as a grid.
    std::function<void(bool emGrid, const VendaDto&)> coletaVenda;
};

struct PdvFinalizacaoServicos {
    std::shared_ptr<IVendaService> vendas;
    std::shared_ptr<ClienteService> clientes;
    std::shared_ptr<IPdvEmissorNota> emissor;
    std::shared_ptr<IPdvComprovantes> comprovantes;
    std::shared_ptr<IPdvCobrancaPos> cobranca;
    std::shared_ptr<IPdvGaveta> gaveta;
    PdvFinalizacaoAmbiente ambiente;
    std::function<PdvLimiteConsumo()> limiteConsumo;
    std::function<PdvNumeroAtendimento()> numeroAtendimento;
    std::function<std::optional<int>(const QString& idCliente)> qtdVendasCliente;
    std::function<QDateTime()> agora;
    // Opens the NF-e settings from a failed note; answers whether issuing is still on.
    std::function<QCoro::Task<bool>(QWidget* context)> configNfe;
    // Pushes a route of the application and gives what its page returns (the note's trail).
    std::function<QCoro::Task<QVariant>(const QString& rota, const QVariantMap& argumentos)> abrirPagina;
    // The products of those ids, in one read.
    std::function<std::vector<ProdutoDto>(const QStringList& ids)> produtos;
    // Stores the NCM of that product.
    std::function<void(const ProdutoDto& produto)> salvarNcm;
    // Stores the CEST of that product.
    std::function<void(const ProdutoDto& produto)> salvarCest;
    // The recipient form of a failed note (CPF/CNPJ and address required); none when left.
    std::function<QCoro::Task<std::optional<VendaClienteDto>>(QWidget* context, std::optional<VendaClienteDto> inicial)> formularioCliente;
};

namespace PdvConfigLeitura {
// The single rows of the local database, read where they are needed.
PdvLimiteConsumo limiteConsumo();
PdvNumeroAtendimento numeroAtendimento();
}  // namespace PdvConfigLeitura

// One entry of a pop-up menu of the sale screen.
struct PdvOpcaoMenu {
    QString texto;
    bool habilitado = true;
    bool vermelho = false;
};

// The dialogs and pages that paying and finishing open. The sale page gives them; tests script
// their answers.
class IPdvFinalizacaoUi {
public:
    virtual ~IPdvFinalizacaoUi() = default;
    // Opens a page of the sale screen's module by its name; completes when it closes.
    virtual QCoro::Task<void> abrirPagina(QString nome) = 0;
    // The attendant dialog: the chosen operator, or none.
    virtual QCoro::Task<std::optional<OperadorDto>> selecionarAtendente() = 0;
    virtual QCoro::Task<bool> confirmar(QString titulo, QString mensagem, QString textoConfirmar, QString textoCancelar) = 0;
    virtual QCoro::Task<bool> confirmarTroco(QString mensagem) = 0;
    // "Cliente sem CPF/CNPJ".
    virtual QCoro::Task<std::optional<DocumentoClienteResponse>> informarCpfCnpjCliente() = 0;
    // "CPF/CNPJ na nota" with "CONTINUAR" and "VOLTAR"; true when stored.
    virtual QCoro::Task<std::optional<bool>> informarCpfCnpjNota(bool antesDeFinalizar) = 0;
    virtual QCoro::Task<bool> confirmarHomologacao(EnumModelo modelo) = 0;
    virtual QCoro::Task<bool> confirmarProducao(EnumModelo modelo) = 0;
    // "Cliente não cadastrado": true for "BUSCAR".
    virtual QCoro::Task<bool> clienteBuscarCadastrar(std::shared_ptr<VendaClienteStore> cliente) = 0;
    // The customer search; none when closed without a choice.
    virtual QCoro::Task<std::optional<ClienteDto>> buscarCliente() = 0;
    // The delivery customer panel over the sale's customer; none when left without a choice.
    virtual QCoro::Task<std::shared_ptr<VendaClienteStore>> clienteDelivery(std::shared_ptr<VendaClienteStore> atual,
                                                                              bool enderecoObrigatorio) = 0;
    // Runs the operation behind the progress dialog with that message.
    virtual QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) = 0;
    // The finishing stepper; completes when it closed.
    virtual QCoro::Task<void> stepper(std::vector<std::shared_ptr<StepStore>> steps) = 0;
    // The charging stepper; true when every charge stands (a failed receipt print accepted).
    virtual QCoro::Task<bool> stepperCobranca(std::vector<std::shared_ptr<StepStore>> steps, std::function<void()> cancelar) = 0;
    virtual QCoro::Task<void> showError(std::exception_ptr erro) = 0;
    // A pop-up menu at that position of the window; the chosen entry's index, none when dismissed.
    virtual QCoro::Task<std::optional<int>> menu(std::vector<PdvOpcaoMenu> opcoes, QPoint posicao) = 0;
    // Leaves the sale screen for the tables and tabs after an attendance was saved.
    virtual void voltarAosAtendimentos() = 0;
};
