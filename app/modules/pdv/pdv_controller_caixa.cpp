// The sale screen's cash register commands, leaving and clearing the screen, and deleting a
// saved sale.
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/pdv/pdv_controller.h"

#include "imprilo/src/exceptions/printer_exception.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/nota_fiscal/enum_situacao_nota_fiscal.h"
#include "modules/pdv/components/excluir_negociacao.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/fechamento_caixa/stores/fechamento_caixa_store.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/classes/background.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/comprovante/impressao_comprovante_service.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/services/logger.h"
#include "utilvano/extensions/string_extension.h"

// The text carries the enum's own name as a prefix, so Sangria becomes
// "SangriaSuprimentoType.Sangria". Every value other than Sangria takes the Suprimento text.
QString toString(SangriaSuprimentoType tipo)
{
    return tipo == SangriaSuprimentoType::Sangria ? QStringLiteral("SangriaSuprimentoType.Sangria")
                                                  : QStringLiteral("SangriaSuprimentoType.Suprimento");
}

namespace {

// Rethrows the stored exception to learn its type, because an exception_ptr can't be inspected
// directly. AppException is tried before std::exception so that its QString message is used as it
// stands. A null pointer, or something thrown that is neither of the two, ends in "Erro
// desconhecido".
QString textoErroCaixa(std::exception_ptr erro)
{
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Erro desconhecido");
}

}  // namespace

// Replaces the whole set of register services and callbacks at once. The methods below dereference
// caixa_ without testing the pointer, so it has to hold an object before they run. The single
// members may be empty, and each method decides what that means for it.
void PdvController::setCaixa(PdvCaixaServicos servicos) { caixa_ = std::make_shared<PdvCaixaServicos>(std::move(servicos)); }

// Runs a menu action and turns whatever it throws into a message on the screen, or a log entry if
// no screen can show it. The error stops here, so the caller sees a normal end in both cases. acao
// is taken by value because a lambda coroutine reads its captures from the closure, which must
// outlive the wait; here it lives in this coroutine's frame.
QCoro::Task<void> PdvController::comErroMenu(std::function<QCoro::Task<void>()> acao)
{
    // This copy of the shared flag stays readable if the controller is destroyed during the wait.
    // After each suspension it has to be tested before a member is touched.
    auto vivo = vivo_;
    std::exception_ptr erro;
    try {
        auto t = acao();
        co_await std::move(t);
    } catch (...) {
        // C++ doesn't allow co_await inside a catch block, so the exception is only stored here
        // and shown further down.
        erro = std::current_exception();
    }
    if (!erro) co_return;
    // The order of the test matters: with *vivo false, caixaUi_ is not read, since it would belong
    // to a destroyed controller. The log calls use no member, so they work in that case too.
    if (!*vivo || !caixaUi_) {
        Logger::saveLogFile(textoErroCaixa(erro), Logger::currentStackTrace());
        co_return;
    }
    auto mostrando = caixaUi_->mostrarErro(erro);
    co_await std::move(mostrando);
}

// The side menu hides these from attendants; the action refuses them too.
void PdvController::exigirCaixaOuAdmin() const
{
    // If there is no ambiente, nobody can be identified as an attendant and the check passes.
    if (s_.ambiente && s_.ambiente->operadorAtendente())
        throw AppException(QStringLiteral("Operação não permitida para o operador atendente."));
}

// Enabled on the menu only for an unchanged counter or delivery sale: the action says so too.
void PdvController::exigirVendaLivre(const QString& paraQue) const
{
    // paraQue finishes the sentence and brings its own full stop: "fazer uma sangria." gives "...
    // em andamento antes de fazer uma sangria."
    if (isAtendimento() || venda.peek()->alterada())
        throw AppException(QStringLiteral("Conclua ou cancele a operação em andamento antes de ") + paraQue);
}

// ---- opening the register ----

QCoro::Task<void> PdvController::abrirCaixa(QString idDispositivo, double valorAbertura, QDateTime dataAbertura)
{
    // The background work captures the service pointer and plain values instead of this, so it
    // doesn't depend on the screen staying open. A failure to open the register comes out of the
    // co_await and reaches the caller.
    auto servico = s_.fechamentoCaixa;
    auto abrindo = Background::run([servico, idDispositivo, valorAbertura, dataAbertura] {
        servico->abrirCaixa(idDispositivo, valorAbertura, dataAbertura);
    });
    co_await std::move(abrindo);
    auto vivo = vivo_;
    if (!*vivo) co_return;
    // The register is already open in storage by now; this brings the screen's own state into line
    // before the drawer is opened.
    verificarCaixaAberto();
    auto gaveta = abrirGavetaDoCaixa();
    co_await std::move(gaveta);
}

// ---- withdrawals and deposits ----

QCoro::Task<bool> PdvController::salvarMovimento(SangriaSuprimentoType tipo, double valor, std::optional<QString> observacao)
{
    // The same flag picks the service, the DTO type and the word written to the log on failure.
    const bool sangria = tipo == SangriaSuprimentoType::Sangria;
    try {
        // This check is inside the try, so a refused attendant also comes back as false, with the
        // reason in the log only. The missing-service errors below take the same path.
        exigirCaixaOuAdmin();
        MovimentoCaixaDto m;
        m.valor = valor;
        m.idDispositivo = s_.ambiente->idDispositivo();
        m.observacao = observacao;
        // Without an idOperador callback the movement is saved with no operator.
        m.idOperador = caixa_->idOperador ? caixa_->idOperador() : std::nullopt;
        if (sangria) {
            auto servico = caixa_->sangria;
            if (!servico) throw AppException(QStringLiteral("O serviço de sangrias não está disponível."));
            SangriaDto dto;
            // Assigns only the base part of the DTO: the fields common to both kinds are copied
            // from m, and those that belong to SangriaDto itself keep their defaults.
            static_cast<MovimentoCaixaDto&>(dto) = m;
            // mutable lets saveOrUpdate receive the lambda's own copy as a non-const object.
            // Whatever it changes there is not seen in this dto.
            auto salvando = Background::run([servico, dto]() mutable { servico->saveOrUpdate(dto); });
            co_await std::move(salvando);
        } else {
            auto servico = caixa_->suprimento;
            if (!servico) throw AppException(QStringLiteral("O serviço de suprimentos não está disponível."));
            SuprimentoDto dto;
            static_cast<MovimentoCaixaDto&>(dto) = m;
            auto salvando = Background::run([servico, dto]() mutable { servico->saveOrUpdate(dto); });
            co_await std::move(salvando);
        }
    } catch (...) {
        // The caller only learns that it failed; the cause goes to the log.
        Logger::saveLogFile(QStringLiteral("Erro ao salvar %1:\n").arg(sangria ? QStringLiteral("sangria") : QStringLiteral("suprimento")) +
                                textoErroCaixa(std::current_exception()),
                            Logger::currentStackTrace());
        // Callers must test the result, as no exception tells them that the movement was not
        // saved.
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> PdvController::realizarSangria(double valor, std::optional<QString> observacao)
{
    auto t = salvarMovimento(SangriaSuprimentoType::Sangria, valor, std::move(observacao));
    co_return co_await std::move(t);
}

QCoro::Task<bool> PdvController::realizarSuprimento(double valor, std::optional<QString> observacao)
{
    auto t = salvarMovimento(SangriaSuprimentoType::Suprimento, valor, std::move(observacao));
    co_return co_await std::move(t);
}

// True only when there is a way to print and the callback says that this kind of movement gets a
// receipt. If either callback is missing the answer is false, so a caller can ask without knowing
// what was set up.
bool PdvController::imprimeComprovanteMovimento(SangriaSuprimentoType tipo) const
{
    return caixa_->imprimirSangriaSuprimento && caixa_->imprimeComprovanteMovimento && caixa_->imprimeComprovanteMovimento(tipo);
}

QCoro::Task<void> PdvController::imprimirSangriaSuprimento(bool sangria, std::optional<QString> observacao, double valor)
{
    // A missing print callback is passed over silently here, whereas reimprimir and the sharing
    // methods throw for theirs.
    if (!caixa_->imprimirSangriaSuprimento) co_return;
    auto imprimindo = caixa_->imprimirSangriaSuprimento(sangria, std::move(observacao), valor);
    co_await std::move(imprimindo);
}

// Works on the last sale kept in ultimaVendaStore, not on the one being typed. A missing callback
// is an error, but having no last sale just ends the call.
QCoro::Task<void> PdvController::reimprimir(QWidget* context)
{
    if (!caixa_->reimprimir) throw AppException(QStringLiteral("Imprimir ainda não disponível nesta tela."));
    // Holding the pointer locally keeps this sale alive even if the store is given another one
    // meanwhile.
    const VendaStorePtr ultima = ultimaVendaStore.venda.peek();
    if (!ultima) co_return;
    QCoro::Task<void> abrindo = caixa_->reimprimir(context, ultima->toDto(), ultimaVendaStore.contasPagarReceber);
    co_await std::move(abrindo);
}

// An empty result means there was no last sale to share, or is the sharing callback's own answer.
// A missing callback or missing company data throws instead.
QCoro::Task<std::optional<SharePluginResponse>> PdvController::compartilharVendaNaoFiscal()
{
    if (!caixa_->compartilharVendaNaoFiscal) throw AppException(QStringLiteral("Compartilhamento indisponível."));
    const VendaStorePtr ultima = ultimaVendaStore.venda.peek();
    if (!ultima) co_return std::nullopt;
    // The copy is made before the wait, so the sale that is shared is the one that was last when
    // the operator asked, even if the store changes during the read.
    VendaDto venda = ultima->toDto();
    auto empresas = s_.dadosEmpresa;
    auto contas = caixa_->contas;
    const std::optional<QString> idVenda = venda.base.id;
    // Both reads share one trip to the background. The accounts are looked up only if the company
    // was found and the sale has an id; otherwise the list stays empty, which is not treated as an
    // error.
    auto lendo = Background::run([empresas, contas, idVenda] {
        std::pair<std::optional<DadosEmpresaDto>, std::vector<ContaPagarReceberDto>> r;
        if (empresas) r.first = empresas->getFirst();
        if (r.first && contas && idVenda) r.second = contas->get(std::nullopt, idVenda);
        return r;
    });
    auto [empresa, abertas] = co_await std::move(lendo);
    if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
    auto compartilhando = caixa_->compartilharVendaNaoFiscal(std::move(*empresa), std::move(abertas), std::move(venda));
    co_return co_await std::move(compartilhando);
}

// Follows the same path as compartilharVendaNaoFiscal, but takes the accounts already kept beside
// the last sale instead of reading them through the service.
QCoro::Task<std::optional<SharePluginResponse>> PdvController::compartilharNFCe()
{
    if (!caixa_->compartilharNFCeOuRecebimento) throw AppException(QStringLiteral("Compartilhamento indisponível."));
    const VendaStorePtr ultima = ultimaVendaStore.venda.peek();
    if (!ultima) co_return std::nullopt;
    VendaDto venda = ultima->toDto();
    auto empresas = s_.dadosEmpresa;
    // A missing service gives the same empty result as a company that isn't registered, so both
    // end in the one message below.
    auto lendo = Background::run([empresas] { return empresas ? empresas->getFirst() : std::nullopt; });
    std::optional<DadosEmpresaDto> empresa = co_await std::move(lendo);
    if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
    auto compartilhando = caixa_->compartilharNFCeOuRecebimento(std::move(venda), std::move(*empresa), ultimaVendaStore.contasPagarReceber);
    co_return co_await std::move(compartilhando);
}

// Opens the drawer as a side effect of something else, such as opening the register or deleting a
// sale. A failure to read the printer settings is logged and swallowed, so it can't make the main
// operation look failed. abrirGavetaOptionMenu is the variant that reports its errors to the
// operator.
QCoro::Task<void> PdvController::abrirGavetaDoCaixa()
{
    auto servico = caixa_->impressoraConfig;
    if (!servico) co_return;
    std::optional<ImpressoraConfigDto> config;
    try {
        auto lendo = Background::run([servico] { return servico->getFirst(); });
        config = co_await std::move(lendo);
    } catch (...) {
        Logger::saveLogFile(QStringLiteral("Erro ao abrir gaveta:\n") + textoErroCaixa(std::current_exception()), Logger::currentStackTrace());
        co_return;
    }
    // Not waited for, and never shown: the operator goes on while the printer answers.
    auto abrindo = abrirGavetaImpressora(std::move(config), caixa_->abrirGaveta, FalhaGaveta::registrar);
    co_await std::move(abrindo);
}

// Reads this device's current register in the background and wraps it in a store. It doesn't
// require the register to be open, and callers should be ready for a null store, as
// abrirSangriaSuprimento is.
QCoro::Task<std::shared_ptr<FechamentoCaixaStore>> PdvController::getCaixa()
{
    auto servico = s_.fechamentoCaixa;
    const QString id = s_.ambiente->idDispositivo();
    auto lendo = Background::run([servico, id] { return servico->getCurrent(id); });
    const std::optional<FechamentoCaixaDto> atual = co_await std::move(lendo);
    co_return FechamentoCaixaStoreFactory::fromDto(atual);
}

// Both guards throw before anything is read or shown, and the menu methods that call this display
// the message through comErroMenu. The cash total is loaded under a progress indicator and then
// handed to the dialog.
QCoro::Task<void> PdvController::abrirSangriaSuprimento(SangriaSuprimentoType tipo)
{
    const bool sangria = tipo == SangriaSuprimentoType::Sangria;
    exigirCaixaOuAdmin();
    exigirVendaLivre(sangria ? QStringLiteral("fazer uma sangria.") : QStringLiteral("fazer um suprimento."));
    if (!caixaUi_) co_return;
    auto vivo = vivo_;
    // The progress task returns no value, so the total comes out through this shared double. It is
    // written inside the task and read once the task has ended.
    auto disponivel = std::make_shared<double>(0.0);
    auto servico = s_.fechamentoCaixa;
    const QString id = s_.ambiente->idDispositivo();
    // One read gives both the open-register check and the totals.
    auto carregando = caixaUi_->emProgresso(QStringLiteral("Carregando totais em caixa..."), [servico, id, disponivel]() -> QCoro::Task<void> {
        // The exception for a closed register is thrown in the background, passes through both
        // waits and ends the method before the dialog opens. A device with no register record
        // counts as closed.
        auto lendo = Background::run([servico, id] {
            std::optional<FechamentoCaixaDto> atual = servico->getCurrent(id);
            if (!atual || !atual->aberto())
                throw AppException(QStringLiteral("Não é possível realizar esta operação com o caixa fechado."));
            return atual;
        });
        const std::optional<FechamentoCaixaDto> atual = co_await std::move(lendo);
        std::shared_ptr<FechamentoCaixaStore> caixa = FechamentoCaixaStoreFactory::fromDto(atual);
        *disponivel = caixa ? caixa->valorEmCaixaDinheiro() : 0.0;
    });
    co_await std::move(carregando);
    // The screen may have gone while the totals were loading, so both are tested again before the
    // dialog.
    if (!*vivo || !caixaUi_) co_return;
    auto dialogo = caixaUi_->abrirSangriaSuprimento(tipo, *disponivel);
    co_await std::move(dialogo);
}

QCoro::Task<void> PdvController::sangriaOptionMenu()
{
    auto t = comErroMenu([this] { return abrirSangriaSuprimento(SangriaSuprimentoType::Sangria); });
    co_await std::move(t);
}

QCoro::Task<void> PdvController::suprimentoOptionMenu()
{
    auto t = comErroMenu([this] { return abrirSangriaSuprimento(SangriaSuprimentoType::Suprimento); });
    co_await std::move(t);
}

// Needs a free sale, like the withdrawals and deposits, but doesn't itself demand an open
// register.
QCoro::Task<void> PdvController::totaisEmCaixaOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        exigirCaixaOuAdmin();
        exigirVendaLivre(QStringLiteral("ver os totais em caixa."));
        if (!caixaUi_) co_return;
        auto vivo = vivo_;
        auto pagina = caixaUi_->abrirTotaisCaixa(s_.ambiente->idDispositivo());
        co_await std::move(pagina);
        // The register's state is checked again once the page closes, so that the sale screen
        // doesn't go on with the answer it had before.
        if (*vivo) verificarCaixaAberto();
    });
    co_await std::move(t);
}

// Unlike the entries that create a movement, this one has no exigirVendaLivre, so the list can be
// opened in the middle of a sale.
QCoro::Task<void> PdvController::buscarSangriaSuprimentoOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        exigirCaixaOuAdmin();
        if (!caixaUi_) co_return;
        auto pagina = caixaUi_->abrirSangriasSuprimentos();
        co_await std::move(pagina);
    });
    co_await std::move(t);
}

// This and the bodies that follow are the defaults for screens a UI doesn't provide. They finish
// at once and show nothing, so the menu action that awaits them simply ends.
QCoro::Task<void> IPdvCaixaUi::abrirSangriasSuprimentos() { co_return; }
QCoro::Task<void> IPdvCaixaUi::abrirBuscaVendas() { co_return; }
QCoro::Task<void> IPdvCaixaUi::abrirNfeConfig() { co_return; }
// The callback is not called, so with this default the settings are left as they were.
QCoro::Task<void> IPdvCaixaUi::numeroAtendimento(ConfigComprovantesDto&, std::function<QCoro::Task<void>(ConfigComprovantesDto&)>) { co_return; }
QCoro::Task<std::shared_ptr<IDispositivoPOSVinculado>> IPdvCaixaUi::escolherTerminalOrdemPagamento(
    std::vector<std::shared_ptr<IDispositivoPOSVinculado>>)
{
    // A null terminal stands for no choice made.
    co_return std::shared_ptr<IDispositivoPOSVinculado>();
}
QCoro::Task<void> IPdvCaixaUi::abrirMenuFiscal() { co_return; }
QCoro::Task<void> IPdvCaixaUi::abrirTaxasServico(std::shared_ptr<VendaStore>) { co_return; }
// The null store is what ultimasNegociacoesOptionMenu takes as "no order picked", so with this
// default nothing is copied.
QCoro::Task<std::shared_ptr<VendaStore>> IPdvCaixaUi::abrirPedidosCliente(QString) { co_return std::shared_ptr<VendaStore>(); }

// Copies the items of one of the customer's earlier orders into the current sale. The steps go
// from the checks to the customer, the order page and the copy, and leaving any of them
// empty-handed ends the action without a message.
QCoro::Task<void> PdvController::ultimasNegociacoesOptionMenu()
{
    auto vivo = vivo_;
    auto t = comErroMenu([this, vivo]() -> QCoro::Task<void> {
        validarCaixaAberto();
        exigirCaixaOuAdmin();
        // The order page needs a customer, so one is asked for if the sale has none. The sale is
        // read again afterwards, because the choice is stored there and not returned.
        if (!venda.peek()->cliente()) {
            auto escolhendo = selecionarCliente();
            co_await std::move(escolhendo);
            if (!*vivo || !venda.peek()->cliente()) co_return;
        }
        if (!caixaUi_) co_return;
        // A customer without an id is passed on as an empty string.
        const QString idCliente = venda.peek()->cliente()->id.value_or(QString());
        auto pagina = caixaUi_->abrirPedidosCliente(idCliente);
        const VendaStorePtr pedido = co_await std::move(pagina);
        if (!*vivo || !pedido) co_return;
        // Called after the page closes and before the first item is copied, so if it throws, the
        // current sale has received nothing.
        validarAlteracaoVenda();
        preencherComPedidoCliente(pedido);
        // One more back step: the menu closes over the sale with the copied items.
        if (caixaUi_) caixaUi_->voltarPara(PdvDestino::pdv);
    });
    co_await std::move(t);
}

// Hands the order's items over to the sale being typed. The order's store is changed on the way,
// so it should not be used afterwards as a picture of the saved order.
void PdvController::preencherComPedidoCliente(const VendaStorePtr& pedido)
{
    const VendaStorePtr v = venda.peek();
    // In portrait the copied items are seen on the summary page.
    if (layoutPortrait) setPageViewItemActive(1);
    // Has to come before the loop, otherwise the items would enter the sale still carrying the ids
    // of the old order.
    pedido->recriarIds(v->base.peek());
    // The whole list is added inside one action instead of one action for each item.
    action([&] {
        for (const VendaItemPtr& item : pedido->listaItens()) v->adicionarItem(item);
    });
}

QCoro::Task<void> PdvController::buscarVendasOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        exigirCaixaOuAdmin();
        if (!caixaUi_) co_return;
        auto pagina = caixaUi_->abrirBuscaVendas();
        co_await std::move(pagina);
    });
    co_await std::move(t);
}

// The sale doesn't have to be free for this entry; only attendants are refused.
QCoro::Task<void> PdvController::configuracoesNfceOptionMenu()
{
    auto vivo = vivo_;
    auto t = comErroMenu([this, vivo]() -> QCoro::Task<void> {
        exigirCaixaOuAdmin();
        if (!caixaUi_) co_return;
        auto pagina = caixaUi_->abrirNfeConfig();
        co_await std::move(pagina);
        // Whatever the page did, the sale uses what is stored now (none included).
        if (*vivo) carregarNfeConfig();
    });
    co_await std::move(t);
}

// The drawer command chosen by the operator. Its failures are shown, in contrast with
// abrirGavetaDoCaixa. The checks run in the order open register, operator, printer, permission,
// and the first that fails decides the message.
QCoro::Task<void> PdvController::abrirGavetaOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        validarCaixaAberto();
        exigirCaixaOuAdmin();
        auto servico = caixa_->impressoraConfig;
        std::optional<ImpressoraConfigDto> config;
        if (servico) {
            auto lendo = Background::run([servico] { return servico->getFirst(); });
            config = co_await std::move(lendo);
        }
        // A missing settings service and a missing settings record both end here, since config
        // stays empty in either case.
        if (!config) throw PrinterNotConfiguredException();
        if (!caixaUi_) co_return;
        const ImpressoraConfigDto c = *config;
        auto abrindo = caixaUi_->emProgresso(QStringLiteral("Abrindo gaveta..."), [this, c]() -> QCoro::Task<void> {
            // With no operadorAdmin callback the operator counts as an administrator and no
            // permission is asked.
            const bool admin = caixa_->operadorAdmin ? caixa_->operadorAdmin() : true;
            if (!admin) {
                if (!ui_) co_return;
                auto pedindo = ui_->solicitarPermissaoAdmin(QStringLiteral("Permissão concedida para abrir a gaveta de dinheiro"),
                                                            QStringLiteral("Usuário sem permissão para abrir a gaveta."),
                                                            EnumTipoAutenticacao::abrirGaveta);
                // A denied permission ends the task without an error and the drawer isn't opened.
                if (!co_await std::move(pedindo)) co_return;
            }
            // propagar is passed here, where abrirGavetaDoCaixa passes registrar: a printer
            // failure has to reach comErroMenu to be shown.
            auto abrindo = abrirGavetaImpressora(c, caixa_->abrirGaveta, FalhaGaveta::propagar);
            co_await std::move(abrindo);
        });
        co_await std::move(abrindo);
    });
    co_await std::move(t);
}

// ---- leaving, abandoning, clearing ----

QCoro::Task<bool> PdvController::autorizarCancelamento()
{
    // Returns true if the operator may cancel, or if an administrator grants it on the spot. A
    // closed screen or a missing ui_ gives false, so doubt counts as a refusal.
    auto vivo = vivo_;
    std::optional<QString> recusa;
    try {
        auto verificacao = s_.ambiente->verificaOperadorPodeCancelar();
        co_await std::move(verificacao);
    } catch (const OperadorNaoPodeCancelarException& e) {
        // Only this exception means "not allowed"; its text is kept to be shown with the request
        // for permission, which can't be awaited inside the catch. Any other error goes on to the
        // caller.
        recusa = e.message();
    }
    if (!*vivo) co_return false;
    if (!recusa) co_return true;
    if (!ui_) co_return false;
    auto pedido = ui_->solicitarPermissaoAdmin(QStringLiteral("Permissão concedida para cancelar a venda."), *recusa,
                                               EnumTipoAutenticacao::cancelamentoVenda);
    co_return co_await std::move(pedido);
}

QCoro::Task<void> PdvController::cancelarOperacaoOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        // Nothing to cancel on an unchanged sale (the entry is disabled then).
        if (!caixaUi_ || !venda.peek()->alterada()) co_return;
        auto vivo = vivo_;
        // The permission check is handed over as a callback, so the dialog decides when to run it
        // and only its final answer comes back here.
        auto pergunta = caixaUi_->confirmarCancelarOperacao([this] { return autorizarCancelamento(); });
        const bool cancelar = co_await std::move(pergunta);
        if (!*vivo || !cancelar) co_return;
        // Both facts are read before limparOperacao, because they describe the sale that is about
        // to be cleared.
        const bool finalizacao = venda.peek()->finalizacaoAtendimentos;
        const bool atendimento = isAtendimento();
        limparOperacao();
        if (!caixaUi_) co_return;
        // Finishing tabs is tested first, as such a sale may also be an atendimento. A counter or
        // delivery sale matches neither and the operator stays on the cleared screen.
        if (finalizacao) caixaUi_->voltarPara(PdvDestino::finalizarComandas);
        else if (atendimento) caixaUi_->voltarPara(PdvDestino::mesasComandas);
    });
    co_await std::move(t);
}

QCoro::Task<void> PdvController::sairCaixaMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        auto vivo = vivo_;
        // sairCaixaOptionMenu decides whether the screen may be left; this method only picks where
        // to go when the answer is true.
        auto pergunta = sairCaixaOptionMenu(true);
        const bool sair = co_await std::move(pergunta);
        if (!*vivo || !sair || !caixaUi_) co_return;
        // The dashboard is the target for a plain counter sale. Delivery goes back to its own
        // page, and an atendimento to the tabs being finished or to the tables.
        PdvDestino destino = PdvDestino::dashboard;
        if (isDelivery()) destino = PdvDestino::delivery;
        else if (isAtendimento()) destino = venda.peek()->finalizacaoAtendimentos ? PdvDestino::finalizarComandas : PdvDestino::mesasComandas;
        caixaUi_->voltarPara(destino);
    });
    co_await std::move(t);
}

// Clears the sale straight away, with no question, even if it was altered. Callers that need a
// confirmation must ask for it first.
QCoro::Task<void> PdvController::voltarAoCaixa()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        struct Carregando {
            Observable<bool>& flag;
            explicit Carregando(Observable<bool>& f) : flag(f) { flag = true; }
            ~Carregando() { flag = false; }
        };
        // The flag comes back also when a step fails.
        Carregando carregando(isLoading);
        limparOperacao();
        if (caixaUi_) caixaUi_->voltarPara(isDelivery() ? PdvDestino::delivery : PdvDestino::paginaAnterior);
        co_return;
    });
    co_await std::move(t);
}

// ---- deleting a saved sale ----

std::vector<std::shared_ptr<StepStore>> PdvController::passosExclusao(const std::shared_ptr<VendaDto>& venda)
{
    const QString palavra = QStringLiteral("Negociação");
    std::vector<std::shared_ptr<StepStore>> passos;
    // The steps run later, so they capture shared pointers to the services and to the sale, not
    // the controller. They can therefore still finish after the screen closes.
    auto servico = caixa_->venda;
    passos.push_back(std::make_shared<StepStore>(
        QStringLiteral("Excluir ") + palavra.toLower(), QStringLiteral("Excluindo ") + palavra.toLower() + QStringLiteral("..."),
        [venda, servico](StepStore&, bool) -> QCoro::Task<void> {
            // Set before the copy below, so the sale given to cancelar already carries the mark.
            venda->vendaCancelada = true;
            try {
                if (!servico) throw AppException(QStringLiteral("O serviço de vendas não está disponível."));
                const VendaDto copia = *venda;
                auto cancelando = Background::run([servico, copia] { servico->cancelar(copia); });
                co_await std::move(cancelando);
            } catch (...) {
                // excluirNegociacao reads this mark to know whether the sale is gone, so a failed
                // cancellation has to take it back before the error goes on.
                venda->vendaCancelada = false;
                throw;
            }
        },
        palavra + QStringLiteral(" excluída"), false));
    // Only a delivery that came with a catalogue id gets this step; an id made of blanks counts as
    // none.
    if (venda->tipoVenda == EnumTipoVenda::delivery && venda->delivery && venda->delivery->idCatalogoOnline &&
        !isNullOrWhiteSpace(*venda->delivery->idCatalogoOnline))
        passos.push_back(std::make_shared<StepStore>(
            QStringLiteral("Cancelar pedido"), QStringLiteral("Cancelando pedido..."),
            [venda, servico](StepStore&, bool) -> QCoro::Task<void> {
                if (!servico) throw AppException(QStringLiteral("O serviço de vendas não está disponível."));
                // Copied when the step runs, not when the list is built, so it includes the mark
                // set by the first step.
                const VendaDto copia = *venda;
                auto cancelando = Background::run([servico, copia] { servico->cancelarPedidoCatalogoOnline(copia); });
                co_await std::move(cancelando);
            },
            QStringLiteral("Pedido cancelado"), true));
    // The cancellation receipt (and the PIX one) when the printer is on and the settings ask for it.
    auto comprovantes = caixa_->comprovantes;
    auto config = caixa_->configComprovantes;
    if (comprovantes && config && comprovantes->temImpressoraHabilitada()) {
        const ConfigComprovantesDto atual = config->getConfig();
        // A deleted PIX payment doesn't count. With habilitadoCancelamento off and habilitadoPix
        // on, a sale with a live PIX payment gets the receipt, while one whose only PIX was
        // deleted gets none.
        bool temPix = false;
        for (const auto& p : venda->pagamento.formasPagamento)
            temPix = temPix || (p.formaPagamento == EnumFormaPagamento::pix && !p.base.dataHoraDeletado);
        if (atual.habilitadoCancelamento || (atual.habilitadoPix && temPix))
            passos.push_back(std::make_shared<StepImpressora>([venda, comprovantes, config]() -> QCoro::Task<void> {
                venda->vendaCancelada = true;
                std::optional<NotaFiscalDto> nota;
                if (venda->idNotaFiscal && !isNullOrWhiteSpace(*venda->idNotaFiscal)) nota = NotaFiscalLeitura::getById(*venda->idNotaFiscal);
                // The logo setting is read again at printing time instead of taken from the copy
                // used to decide on the step.
                const bool logo = config->getConfig().habilitadoLogoEmpresa;
                QCoro::Task<void> imprimindo = comprovantes->imprimirCancelamento(*venda, std::move(nota), logo);
                co_await std::move(imprimindo);
            }));
    }
    // The card reversals on the terminals that charged them, after the deletion: PIX and payment
    // orders never, an already cancelled one not again (a retry skips the ones done).
    std::vector<int> aReverter;
    // Positions are kept, and the step looks the payments up in venda, so the list must not be
    // reordered before it runs. With cash, card, PIX and card, and both cards active, aReverter is
    // {1, 3} and the texts count 1/2 and 2/2.
    for (int i = 0; i < venda->pagamento.formasPagamento.size(); ++i) {
        const auto& p = venda->pagamento.formasPagamento[i];
        if (p.transacaoAtiva() && p.formaPagamento != EnumFormaPagamento::pix && !p.serialOrdemPagamentoAplicativo) aReverter.push_back(i);
    }
    if (!aReverter.empty()) {
        // Shared between the step's body, which writes the text, and the step store built with it.
        auto status = std::make_shared<StatusCancelamentoTransacaoPos>();
        auto reverter = caixa_->cancelarTransacaoPos;
        passos.push_back(std::make_shared<StepCancelarTransacaoPosStore>(
            [venda, aReverter, status, reverter](StepStore&, bool) -> QCoro::Task<void> {
                const int n = static_cast<int>(aReverter.size());
                for (int k = 0; k < n; ++k) {
                    auto& p = venda->pagamento.formasPagamento[aReverter[size_t(k)]];
                    // Tested again at each run, because an earlier attempt may have reversed this
                    // one. The count still uses the full list: if the first of two was done, the
                    // retry starts at "Parcela: 2/2".
                    if (!p.transacaoAtiva()) continue;
                    QString texto = QStringLiteral("Parcela: %1/%2 - %3").arg(k + 1).arg(n).arg((p.formaPagamento ? FormaPagamento::descricao(*p.formaPagamento) : QString()));
                    const QString bandeira = p.bandeiraCartao ? BandeiraCartao::descricao(*p.bandeiraCartao) : QString();
                    if (!bandeira.trimmed().isEmpty()) texto += QStringLiteral(" - ") + bandeira;
                    status->setStatusText(texto);
                    std::exception_ptr falha;
                    try {
                        // p.transacao is dereferenced on the strength of the transacaoAtiva() test
                        // above. A payment without a terminal configuration can't be sent
                        // anywhere, so it fails with the same general message.
                        if (!reverter || !p.transacao->idConfigPagamentoIntegradoPos || p.transacao->idConfigPagamentoIntegradoPos->trimmed().isEmpty())
                            throw AppException(QStringLiteral("Não foi possível cancelar a transação."));
                        QCoro::Task<QDateTime> cancelando = reverter(p);
                        const QDateTime quando = co_await std::move(cancelando);
                        // Recorded before the next payment is tried, so if the second reversal
                        // fails the first is already marked and is not repeated.
                        p.transacao->base.dataHoraDeletado = quando;
                    } catch (...) {
                        falha = std::current_exception();
                    }
                    // The first failure stops the loop and leaves the remaining payments untouched
                    // for a retry. The cause is appended to the general message.
                    if (falha)
                        throw AppException(QStringLiteral("Não foi possível cancelar a transação.\n") + ErrorDialog::textOf(falha));
                }
            },
            status));
    }
    return passos;
}

// Deletes a saved sale after its checks, questions and steps. Refusals and errors don't come out
// as exceptions: they are handled here and the sale is returned, so the caller must look at
// vendaCancelada to know whether it was deleted.
QCoro::Task<VendaDto> PdvController::excluirNegociacao(VendaDto vendaArg)
{
    // One shared object for this method and the steps, so the marks they set are seen here and in
    // the returned copy.
    auto venda = std::make_shared<VendaDto>(std::move(vendaArg));
    auto vivo = vivo_;
    std::exception_ptr erro;
    try {
        // One payment already in a register closing is enough to refuse the deletion. This comes
        // before any question, while nothing has been changed yet.
        for (const auto& p : venda->pagamento.formasPagamento)
            if (p.fechadoEmCaixa)
                throw AppException(QStringLiteral(
                    "Não é possível excluir uma negociação que possua um pagamento já incluído em um fechamento de caixa."));
        if (venda->idNotaFiscal && !isNullOrWhiteSpace(*venda->idNotaFiscal) && caixa_->situacaoNotaReferenciando) {
            auto consulta = caixa_->situacaoNotaReferenciando;
            const QString id = *venda->idNotaFiscal;
            auto lendo = Background::run([consulta, id] { return consulta(id); });
            const std::optional<int> situacao = co_await std::move(lendo);
            // Any known status other than cancelled blocks the deletion. If the lookup finds no
            // status, the sale may go on.
            if (situacao && *situacao != static_cast<int>(EnumSituacaoNotaFiscal::cancelada))
                throw AppException(QStringLiteral("É necessário cancelar a NF-e antes de excluir a venda."));
        }
        if (!*vivo || !caixaUi_) co_return *venda;
        // The question checks the cancel right on the permissions in memory: read them again first.
        try {
            // A refusal is ignored at this point because the confirmation deals with it; other
            // errors go to the outer catch and stop the deletion.
            auto recarga = s_.ambiente->verificaOperadorPodeCancelar();
            co_await std::move(recarga);
        } catch (const OperadorNaoPodeCancelarException&) {
        }
        if (!*vivo || !caixaUi_) co_return *venda;
        auto confirmando = caixaUi_->confirmarExclusaoNegociacao(ExclusaoNegociacaoResumo::de(*venda));
        if (!co_await std::move(confirmando) || !*vivo) co_return *venda;

        // Only pending orders matter, and only for an atendimento: a counter sale with a pending
        // order goes on without this second question.
        bool temPendente = false;
        for (const auto& o : venda->ordensPagamento) temPendente = temPendente || o.status == EnumStatusOrdemPagamento::pendente;
        if (venda->tipoVenda == EnumTipoVenda::atendimento && temPendente) {
            auto perguntando = caixaUi_->confirmar(
                QStringLiteral("Excluir ordem de pagamento"),
                QStringLiteral("O atendimento possui uma ordem de pagamento pendente. Deseja excluir a ordem de pagamento?"),
                QStringLiteral("Excluir"));
            if (!co_await std::move(perguntando) || !*vivo) co_return *venda;
            auto cancelar = caixa_->cancelarOrdemPagamento;
            if (!cancelar) throw AppException(QStringLiteral("O serviço de ordens de pagamento não está disponível."));
            // The orders are cancelled one by one, and each is marked only after its call returns.
            // If the second fails, the first stays cancelled and the sale is not deleted. The loop
            // uses locals only, so it needs no check of *vivo until it ends.
            for (auto& o : venda->ordensPagamento) {
                if (o.status != EnumStatusOrdemPagamento::pendente) continue;
                const int id = o.idOrdemPagamento;
                auto cancelando = Background::run([cancelar, id] { cancelar(id); });
                co_await std::move(cancelando);
                o.status = EnumStatusOrdemPagamento::cancelada;
            }
            if (!*vivo || !caixaUi_) co_return *venda;
        }

        // Built only now, after the last question, so the steps and receipts reflect the sale and
        // the settings as they are at this point.
        auto passos = passosExclusao(venda);
        auto stepper = caixaUi_->stepperExclusao(std::move(passos));
        co_await std::move(stepper);
        if (!*vivo) co_return *venda;
        // Only a sale that is gone gives its money back through the drawer.
        if (venda->vendaCancelada == true) {
            auto gaveta = abrirGavetaDoCaixa();
            co_await std::move(gaveta);
        }
        const VendaStorePtr ultima = ultimaVendaStore.venda.peek();
        // Forgets the last sale if it is the one just deleted, so it can't be reprinted or shared.
        // The test for an id is needed because two empty optionals compare equal, and an unsaved
        // last sale would otherwise match a sale without an id.
        if (venda->vendaCancelada == true && ultima && ultima->base.peek().id && ultima->base.peek().id == venda->base.id)
            ultimaVendaStore.setVenda(nullptr);
        // The product list is loaded again only when it shows stock or filters by it; otherwise
        // the deletion makes no difference to what is displayed.
        if (venda->vendaCancelada == true && (exibirEstoque || apenasProdutosComEstoque)) {
            auto recarga = filtrarProdutos(true);
            co_await std::move(recarga);
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && *vivo) {
        // Shown when there is a UI for it, otherwise written to the log.
        if (caixaUi_) {
            auto mostrando = caixaUi_->mostrarErro(erro);
            co_await std::move(mostrando);
        } else {
            Logger::saveLogFile(textoErroCaixa(erro), Logger::currentStackTrace());
        }
    }
    co_return *venda;
}

QCoro::Task<void> PdvController::excluirNegociacaoOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        exigirCaixaOuAdmin();
        // Checked here as well as by the menu's enabled state, so calling the action directly
        // gives a message.
        if (!enabledExcluirNegociacao()) throw AppException(QStringLiteral("Somente um atendimento salvo pode ser excluído."));
        auto vivo = vivo_;
        // The deletion works on a copy, so the sale on the screen isn't marked as cancelled by it.
        auto excluindo = excluirNegociacao(venda.peek()->toDto());
        const VendaDto resultado = co_await std::move(excluindo);
        // Leaves for the tables only if the sale was really deleted. After a refusal or a failure
        // the operator stays on the sale.
        if (*vivo && resultado.vendaCancelada == true && caixaUi_) caixaUi_->voltarPara(PdvDestino::mesasComandas);
    });
    co_await std::move(t);
}
