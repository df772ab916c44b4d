/*
 * Puts the questions that come up while a sale is being finished on screen, as dialogs over one
 * page. The object registers itself with the controller on construction and withdraws on
 * destruction, holding the controller only weakly in between. Most methods follow one path: start
 * the matching dialog on the page, wait for its task and return the answer unchanged. Their
 * arguments are taken by value, so they live in the coroutine frame for as long as the dialog is
 * open. Page navigation and leaving go through callbacks in the environment given at construction,
 * which may be unset.
 */
#include "modules/pdv/pages/pdv_finalizacao_ui.h"

#include <QLabel>

#include "modules/cliente/services/cliente_service.h"
#include "modules/operador/services/operador_service.h"
#include "modules/pdv/components/confirmacoes_nota_dialogs.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"
#include "modules/pdv/components/finalizacao_dialogs.h"
#include "modules/pdv/components/pdv_cliente_delivery.h"
#include "modules/pdv/components/stepper_negociacao_dialog.h"
#include "modules/pdv/pdv_controller.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/exceptions/app_exception.h"

// The page becomes the QObject parent and deletes this object with itself. The controller is
// handed a plain pointer to it, which is why the destructor has to withdraw it.
PdvFinalizacaoUi::PdvFinalizacaoUi(QWidget* pagina, std::shared_ptr<PdvController> controller, Ambiente ambiente)
    : QObject(pagina), pagina_(pagina), c_(controller), amb_(std::move(ambiente))
{
    controller->setFinalizacaoUi(this);
}

PdvFinalizacaoUi::~PdvFinalizacaoUi()
{
    // Clears the registration only if it still points here. If a second page registered its own
    // object before this one was destroyed, that newer registration survives. Nothing is done when
    // the controller is already gone.
    if (auto c = c_.lock(); c && c->finalizacaoUi() == this) c->setFinalizacaoUi(nullptr);
}

QWidget* PdvFinalizacaoUi::contexto() const { return pagina_.data(); }

QCoro::Task<void> PdvFinalizacaoUi::abrirPagina(QString nome)
{
    // Thrown inside a coroutine, so the exception reaches whoever awaits the task. With a callback
    // set, the name "pagamento" opens the route "/pdv/pagamento".
    if (!amb_.abrir) throw AppException(QStringLiteral("Página indisponível nesta tela."));
    auto abrindo = amb_.abrir(QStringLiteral("/pdv/") + nome);
    co_await std::move(abrindo);
}

QCoro::Task<std::optional<OperadorDto>> PdvFinalizacaoUi::selecionarAtendente()
{
    std::optional<OperadorDto> logado;
    // Every link is checked: the controller alive, a finalizacao present, its operator callback
    // set. If one is missing the dialog still opens, just with no logged-in operator passed to it.
    if (auto c = c_.lock(); c && c->finalizacao() && c->finalizacao()->ambiente.operador) logado = c->finalizacao()->ambiente.operador();
    auto escolhendo = AdicionarOperadorVendaItemDialog::show(contexto(), amb_.operadores, logado);
    co_return co_await std::move(escolhendo);
}

QCoro::Task<bool> PdvFinalizacaoUi::confirmar(QString titulo, QString mensagem, QString textoConfirmar, QString textoCancelar)
{
    auto perguntando = ConfirmDialog::confirm(contexto(), titulo, mensagem, textoConfirmar, textoCancelar);
    co_return co_await std::move(perguntando);
}

QCoro::Task<bool> PdvFinalizacaoUi::confirmarTroco(QString mensagem)
{
    auto perguntando = ConfirmarTrocoDialog::show(contexto(), mensagem);
    co_return co_await std::move(perguntando);
}

QCoro::Task<std::optional<DocumentoClienteResponse>> PdvFinalizacaoUi::informarCpfCnpjCliente()
{
    auto perguntando = InformarCpfCnpjClienteNotaDialog::show(contexto());
    co_return co_await std::move(perguntando);
}

QCoro::Task<std::optional<bool>> PdvFinalizacaoUi::informarCpfCnpjNota(bool antesDeFinalizar)
{
    // The callbacks below capture this weak pointer instead of the object itself, so they neither
    // keep the controller alive nor depend on this object still existing.
    std::weak_ptr<PdvController> fraco = c_;
    PdvCpfCnpjNota pdv;
    pdv.cpfCnpjNotaFiscal = [fraco] {
        auto c = fraco.lock();
        // Both a controller that is gone and a sale with no document give an empty string.
        return c ? c->venda.peek()->cpfCnpjNotaFiscal.peek().value_or(QString()) : QString();
    };
    pdv.verificarValorLimiteCpf = [fraco] {
        if (auto c = fraco.lock()) c->verificarValorLimiteCpf();
    };
    pdv.adicionarCpfCnpjNota = [fraco](QString documento) -> QCoro::Task<void> {
        auto c = fraco.lock();
        // The outer lambda is a plain function returning a task, so a missing controller still
        // needs a task to await: this one finishes at once. It captures nothing, so it does not
        // matter that the lambda object is temporary.
        if (!c) return []() -> QCoro::Task<void> { co_return; }();
        return c->adicionarCpfCnpjNota(std::move(documento));
    };
    // Before finishing, the dialog gets its own button texts and an extra flag; otherwise it runs
    // on its default arguments.
    auto perguntando = antesDeFinalizar
                           ? InformarCpfCnpjNotaDialog::show(contexto(), pdv, QStringLiteral("CONTINUAR"), QStringLiteral("VOLTAR"), true)
                           : InformarCpfCnpjNotaDialog::show(contexto(), pdv);
    co_return co_await std::move(perguntando);
}

QCoro::Task<bool> PdvFinalizacaoUi::confirmarHomologacao(EnumModelo modelo)
{
    auto perguntando = DialogConfirmarHomologacao::show(contexto(), modelo);
    co_return co_await std::move(perguntando);
}

QCoro::Task<bool> PdvFinalizacaoUi::confirmarProducao(EnumModelo modelo)
{
    auto perguntando = DialogConfirmarProducao::show(contexto(), modelo);
    co_return co_await std::move(perguntando);
}

QCoro::Task<bool> PdvFinalizacaoUi::clienteBuscarCadastrar(std::shared_ptr<VendaClienteStore> cliente)
{
    auto perguntando = ClienteBuscarCadastrarDialog::show(contexto(), std::move(cliente));
    co_return co_await std::move(perguntando);
}

QCoro::Task<std::optional<ClienteDto>> PdvFinalizacaoUi::buscarCliente()
{
    auto buscando = ClienteBuscaDialog::show(contexto(), amb_.clientes);
    co_return co_await std::move(buscando);
}

QCoro::Task<std::shared_ptr<VendaClienteStore>> PdvFinalizacaoUi::clienteDelivery(std::shared_ptr<VendaClienteStore> atual,
                                                                                     bool enderecoObrigatorio)
{
    PdvClienteDeliveryController::Entrada e;
    e.clientes = amb_.clientes;
    // The address is added to the required fields only on request; otherwise the list keeps its
    // default.
    if (enderecoObrigatorio) e.camposRequeridos.push_back(CampoRequerido::endereco);
    e.vendaCliente = std::move(atual);
    auto abrindo = PdvClienteDeliveryWidget::show(contexto(), std::move(e));
    co_return co_await std::move(abrindo);
}

QCoro::Task<void> PdvFinalizacaoUi::emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao)
{
    // Adapts an operation without parameters to the callback the loading dialog expects; the
    // dialog's controller is not used. The operation is captured by copy, so the callback does not
    // depend on a reference to the parameter.
    auto rodando = LoadingDialog::inProgress<void>(contexto(), mensagem, [operacao](LoadingDialogController&) { return operacao(); });
    co_await std::move(rodando);
}

QCoro::Task<void> PdvFinalizacaoUi::stepper(std::vector<std::shared_ptr<StepStore>> steps)
{
    auto mostrando = StepperFinalizarNegociacaoDialog::show(contexto(), std::move(steps));
    co_await std::move(mostrando);
}

QCoro::Task<void> PdvFinalizacaoUi::showError(std::exception_ptr erro)
{
    auto mostrando = ErrorDialog::show(contexto(), erro);
    co_await std::move(mostrando);
}

void PdvFinalizacaoUi::voltarAosAtendimentos()
{
    // With no leave callback this does nothing, unlike opening a page, which throws.
    if (amb_.sair) amb_.sair();
}

// Returns the position of the tapped option in opcoes, so two options with the same text can still
// be told apart.
QCoro::Task<std::optional<int>> PdvFinalizacaoUi::menu(std::vector<PdvOpcaoMenu> opcoes, QPoint posicao)
{
    QList<DefaultPopupMenuItem> itens;
    for (size_t i = 0; i < opcoes.size(); ++i) {
        DefaultPopupMenuItem item;
        item.text = opcoes[i].texto;
        item.enabled = opcoes[i].habilitado;
        item.key = opcoes[i].texto;
        // A red option supplies its own label as the item's content, with the colour set on that
        // label.
        if (opcoes[i].vermelho) {
            auto* rotulo = new QLabel(opcoes[i].texto);
            rotulo->setStyleSheet(QStringLiteral("color: #d32f2f; font-size: 15px; padding-left: 12px;"));
            item.content = rotulo;
        }
        // Each item captures its own copy of the index, which becomes the menu's result when it is
        // tapped.
        const int indice = static_cast<int>(i);
        item.onTap = [indice]() -> QCoro::Task<QVariant> { co_return QVariant(indice); };
        itens.append(item);
    }
    auto mostrando = showPopupMenu(contexto(), std::move(itens), posicao);
    const QVariant r = co_await std::move(mostrando);
    // Checked before toInt(), which would turn an invalid result into 0, the first option. Tapping
    // the second option gives 1; a menu that closes with no result gives nullopt.
    if (!r.isValid()) co_return std::nullopt;
    co_return r.toInt();
}

// Hands both the steps and the cancel callback over to the dialog, and its bool comes back
// unchanged.
QCoro::Task<bool> PdvFinalizacaoUi::stepperCobranca(std::vector<std::shared_ptr<StepStore>> steps, std::function<void()> cancelar)
{
    auto mostrando = StepperCobrancaDialog::show(contexto(), std::move(steps), std::move(cancelar));
    co_return co_await std::move(mostrando);
}
