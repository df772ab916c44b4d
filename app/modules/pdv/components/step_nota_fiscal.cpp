/*
 * Issues a fiscal note as a stepper step and offers ways out when that fails. The emission
 * callback runs as the step's action; after a failure, opcoes and podeHabilitarEmissaoOffline
 * classify the stored exception, looking inside ExcEmissaoNotaFiscal for its cause. The menu and
 * the offline button are refreshed when the status or error message changes. executarOpcao awaits
 * the chosen trail callback and, for options that mend the cause, restarts the stepper through the
 * controller. StepNotaFiscalPaginas builds those callbacks from route, form and save functions,
 * and gives an empty one when a source is missing, which keeps its option out of the menu.
 */
#include "modules/pdv/components/step_nota_fiscal.h"

#include <QDomDocument>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/nota_fiscal/nota_fiscal_exceptions.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/components/dialogs/editar_ncm_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_controller.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/utils/export_utils.h"
#include "utilvano/exceptions/expired_certificate_exception.h"
#include "utilvano/extensions/string_extension.h"

namespace {

template <typename E>
const E* comoNota(const std::exception_ptr& e)
{
    return StepComOpcoesNota::erroComo<E>(e);
}

// False for an empty pointer too, so callers need no null test before asking for a type.
template <typename E>
bool ehNota(const std::exception_ptr& e)
{
    return comoNota<E>(e) != nullptr;
}

// Two classes carry this name, one of them in the utilvano namespace, and either one counts.
bool certificadoVencido(const std::exception_ptr& e)
{
    return ehNota<ExpiredCertificateException>(e) || ehNota<utilvano::ExpiredCertificateException>(e);
}

// Keeps a reaction for as long as the widget it updates.
class ReacaoDoWidget : public QObject {
public:
    // Being a QObject child of the widget, this is deleted with it, and the reaction ends before
    // its effect could touch a dead widget.
    ReacaoDoWidget(QWidget* dono, std::function<QString()> sinal, std::function<void()> efeito) : QObject(dono)
    {
        reacao_ = std::make_unique<Reaction<QString>>(std::move(sinal), [efeito](const QString&) { efeito(); });
        // Draws the starting state at once, without waiting for the first change of the signal.
        efeito();
    }

private:
    std::unique_ptr<Reaction<QString>> reacao_;
};

}  // namespace

// emitir moves into the action lambda and is not kept as a member. emitirOffline is stored,
// because the offline button calls it later and its presence decides whether that button is shown.
StepNotaFiscal::StepNotaFiscal(EnumModelo modelo, Emissao emitir, EmissaoOffline emitirOffline, bool pularPermitido,
                               StepNotaFiscalTrail trail, std::function<QString()> ufEmpresa)
    : StepComOpcoesNota(QStringLiteral("Emitir ") + Modelo::descricao(modelo),
                QStringLiteral("Emitindo ") + Modelo::descricao(modelo) + QStringLiteral("..."),
                [emitir = std::move(emitir)](StepStore&, bool tentarNovamente) -> QCoro::Task<void> {
                    if (!emitir) throw AppException(QStringLiteral("Emissão de nota fiscal indisponível."));
                    QCoro::Task<void> emitindo = emitir(tentarNovamente);
                    co_await std::move(emitindo);
                },
                QStringLiteral("Emitir ") + Modelo::descricao(modelo), true),
      modelo(modelo), pularPermitido(pularPermitido), emissaoOffline_(std::move(emitirOffline)), trail_(std::move(trail)),
      uf_(std::move(ufEmpresa))
{
}

// The order of the tests matters. Missing codes and required fields are looked for on the raw
// error and allow offline at once; anything else must be an ExcEmissaoNotaFiscal, and its cause
// then decides. An emission failure wrapping an expired certificate gives false, while one
// wrapping a cause not named here gives true.
bool StepNotaFiscal::podeHabilitarEmissaoOffline(EnumModelo modelo, std::exception_ptr bruto, const QString& ufEmpresa)
{
    if (modelo != EnumModelo::NFCe) return false;
    // An empty state is not CE, so an unknown state does not block offline emission.
    if (ufEmpresa.toUpper() == QStringLiteral("CE")) return false;
    if (!bruto) return false;
    if (ehNota<NoNcmException>(bruto) || ehNota<NoCestException>(bruto) || ehNota<CampoObrigatorioException>(bruto)) return true;
    if (!ehNota<ExcEmissaoNotaFiscal>(bruto)) return false;
    const std::exception_ptr causa = causaDaEmissao(bruto);
    // A rejection is settled by its code alone; the certificate and company tests below are not
    // reached.
    if (const auto* r = comoNota<ExcRejeicao>(causa)) return ExcRejeicao::podeEmitirOfflineByCodigo(r->codigo());
    if (certificadoVencido(causa) || ehNota<ExcDadosEmpresaInvalido>(causa)) return false;
    return true;
}

bool StepNotaFiscal::podeHabilitarEmissaoOffline() const
{
    return emissaoOffline_ && podeHabilitarEmissaoOffline(modelo, exception.peek(), uf_ ? uf_() : QString());
}

// With skipping permitted, an NFC-e that fails with NoNcmException outside CE cannot be skipped
// while an offline emission is bound. In CE the same failure can be, because offline is refused
// there.
bool StepNotaFiscal::podeHabilitarPularPasso() const
{
    // Where offline emission is possible the operator must retry or emit offline.
    // With no offline emission bound there is nothing else to offer.
    return pularPermitido && !podeHabilitarEmissaoOffline();
}

// The order of the pushes is the order of the menu. Rejection 778 with all callbacks bound gives
// config, editarNcm and compartilharXml, then pularPasso if skipping is allowed.
std::vector<StepNotaFiscal::Opcao> StepNotaFiscal::opcoes() const
{
    std::vector<Opcao> out;
    const std::exception_ptr bruto = exception.peek();
    if (!bruto) return out;
    const std::exception_ptr causa = causaDaEmissao(bruto);
    const auto* rejeicao = comoNota<ExcRejeicao>(causa);
    // Read from the raw error, unlike the product test below, which reads the cause. A missing NCM
    // wrapped in an emission failure therefore offers the product but not the settings.
    const bool semNcmOuCest = ehNota<NoNcmException>(bruto) || ehNota<NoCestException>(bruto);
    if (trail_.configNfe && (rejeicao || certificadoVencido(causa) || semNcmOuCest)) out.push_back(Opcao::config);
    if (trail_.editarProduto && (ehNota<NoNcmException>(causa) || ehNota<NoCestException>(causa))) out.push_back(Opcao::editarProduto);
    if (trail_.noNcmProducts && rejeicao && rejeicao->codigo() == QStringLiteral("778")) out.push_back(Opcao::editarNcm);
    if (rejeicao) out.push_back(Opcao::compartilharXml);
    if (const auto* cliente = comoNota<ClienteVendaNotaFiscalException>(causa)) {
        // Without vendaTemCliente the sale counts as having no customer, and the exception itself
        // decides which of the two options suits that.
        const bool temCliente = trail_.vendaTemCliente ? trail_.vendaTemCliente(*cliente) : false;
        if (trail_.buscarCliente && cliente->ofereceBuscarCliente(temCliente)) out.push_back(Opcao::buscarCliente);
        if (trail_.editarCliente && cliente->ofereceEditarCliente(temCliente)) out.push_back(Opcao::editarCliente);
    }
    if (trail_.dadosEmpresa && ehNota<ExcDadosEmpresaInvalido>(causa)) out.push_back(Opcao::editarDadosEmpresa);
    if (podeHabilitarPularPasso()) out.push_back(Opcao::pularPasso);
    return out;
}

QString StepNotaFiscal::textoOpcao(Opcao opcao) const
{
    switch (opcao) {
    case Opcao::config: return QStringLiteral("CONFIG. ") + Modelo::descricao(modelo);
    case Opcao::editarProduto: return QStringLiteral("EDITAR PRODUTO");
    case Opcao::editarNcm: return QStringLiteral("EDITAR NCM");
    case Opcao::compartilharXml: return QStringLiteral("COMPARTILHAR XML");
    case Opcao::buscarCliente: return QStringLiteral("BUSCAR CLIENTE");
    case Opcao::editarCliente: return QStringLiteral("EDITAR CLIENTE");
    case Opcao::editarDadosEmpresa: return QStringLiteral("EDITAR DADOS DA EMPRESA");
    case Opcao::pularPasso: return QStringLiteral("PULAR PASSO");
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return {};
}

// The run is detached, so the caller goes on without waiting for it. A step with no controller is
// left as it is.
void StepNotaFiscal::retomar()
{
    if (controller) detach(controller->init(false));
}

// Two flags decide the ending. retoma restarts the stepper; concluido first marks the step
// successful and clears its error, so the restart goes on without the note. Sharing the XML sets
// neither, and the failed step stays as it was.
QCoro::Task<void> StepNotaFiscal::executarOpcao(Opcao opcao, QWidget* context)
{
    if (statusLoading()) co_return;
    // The step and its panel may be gone when a page or dialog answers: what the option uses is
    // copied here, and the step is touched again only while it lives.
    const std::shared_ptr<const bool> vivo = this->vivo();
    // A coroutine lambda reads its captures from the closure, not from its own frame, so the
    // std::function must outlive the await. This local copy does, even if the step and its trail_
    // are destroyed.
    const StepNotaFiscalTrail trail = trail_;
    const std::exception_ptr bruto = exception.peek();
    const std::exception_ptr causa = causaDaEmissao(bruto);
    // A page opened from the panel goes over it: the panel stays out of sight until it is left.
    QPointer<ModalRoute> painel = this->painel();
    // The remaining options leave the panel in sight.
    const bool abrePagina = opcao == Opcao::config || opcao == Opcao::editarProduto || opcao == Opcao::editarNcm ||
                            opcao == Opcao::buscarCliente || opcao == Opcao::editarDadosEmpresa;
    if (abrePagina && painel) painel->hide();
    bool retoma = true;
    bool concluido = false;
    std::exception_ptr falha;
    try {
        switch (opcao) {
        case Opcao::config: {
            QCoro::Task<bool> abrindo = trail.configNfe(context);
            const bool habilitada = co_await std::move(abrindo);
            if (habilitada) {
                // The note is still to be issued, but no run starts by itself: the step keeps its
                // failure and its options.
                retoma = false;
                break;
            }
            // The note was switched off: nothing to issue, the finishing goes on.
            concluido = true;
            break;
        }
        case Opcao::editarProduto: {
            QCoro::Task<void> editando = trail.editarProduto(context, causa);
            co_await std::move(editando);
            break;
        }
        case Opcao::editarNcm: {
            // Cleared before the await, so a page that throws has its error shown and still causes
            // no restart.
            retoma = false;
            QCoro::Task<void> abrindo = trail.noNcmProducts(context);
            co_await std::move(abrindo);
            break;
        }
        case Opcao::compartilharXml: {
            retoma = false;
            if (const auto* r = comoNota<ExcRejeicao>(causa)) {
                if (trail.compartilharXml) {
                    trail.compartilharXml(*r);
                } else {
                    QDomDocument doc;
                    doc.setContent(r->xml());
                    QCoro::Task<std::optional<SharePluginResponse>> compartilhando = XmlUtils::shareXML(doc.documentElement());
                    co_await std::move(compartilhando);
                }
            }
            break;
        }
        case Opcao::buscarCliente:
        case Opcao::editarCliente: {
            const auto* c = comoNota<ClienteVendaNotaFiscalException>(causa);
            // The cause is read when the option runs, not when the menu was drawn, so it is
            // checked again. If it is no longer a customer error, nothing opens and nothing
            // restarts.
            if (!c) {
                retoma = false;
                break;
            }
            // `causa` holds the error alive across the await, whatever the step stores meanwhile.
            QCoro::Task<void> acao = opcao == Opcao::buscarCliente ? trail.buscarCliente(context, *c) : trail.editarCliente(context, *c);
            co_await std::move(acao);
            break;
        }
        case Opcao::editarDadosEmpresa: {
            QCoro::Task<void> abrindo = trail.dadosEmpresa(context);
            co_await std::move(abrindo);
            break;
        }
        case Opcao::pularPasso: {
            QCoro::Task<bool> perguntando = ConfirmDialog::confirm(
                context, QStringLiteral("Nota fiscal ainda não emitida"),
                QStringLiteral("A nota poderá ser emitida posteriormente no menu \"Buscar negociações\"."),
                QStringLiteral("CONTINUAR SEM EMITIR"), QStringLiteral("VOLTAR"));
            // Leaving here skips the common ending, which is fine because this option never hid
            // the panel.
            if (!co_await std::move(perguntando)) co_return;
            concluido = true;
            break;
        }
        }
    } catch (...) {
        // Kept for later because a handler cannot co_await, and because the panel has to come back
        // whether or not the action failed.
        falha = std::current_exception();
    }
    // Comes before the check on the step: the panel may outlive it and would otherwise stay
    // hidden. The QPointer covers a panel already deleted, isClosed one that is closed but not yet
    // deleted.
    if (abrePagina && painel && !painel->isClosed()) {
        painel->show();
        painel->raise();
    }
    // From here on members are used, so a destroyed step ends the coroutine, and a failure of the
    // action is then not shown.
    if (!*vivo) co_return;
    if (concluido) {
        setStatus(EnumStepStatus::success);
        setException();
    }
    if (falha) {
        // A mending action's own failure is shown; the run resumes as usual.
        QCoro::Task<void> mostrando = ErrorDialog::show(painel && !painel->isClosed() ? static_cast<QWidget*>(painel.data()) : context, falha);
        co_await std::move(mostrando);
        // The dialog was another suspension, during which the step may have been destroyed.
        if (!*vivo) co_return;
    }
    if (retoma) retomar();
}

QCoro::Task<void> StepNotaFiscal::emitirOffline()
{
    if (!emissaoOffline_ || statusLoading()) co_return;
    // Set before the first await, so a second click meets the statusLoading guard and cannot issue
    // the note twice.
    setStatus(EnumStepStatus::loading);
    bool ok = true;
    try {
        QCoro::Task<void> emitindo = emissaoOffline_();
        co_await std::move(emitindo);
    } catch (...) {
        // The offline error itself is dropped. The stored exception is still the one from the
        // normal emission, so the menu keeps offering the ways to mend that.
        ok = false;
    }
    setStatus(ok ? EnumStepStatus::success : EnumStepStatus::error);
    if (!ok) co_return;
    setException();
    retomar();
}

ModalRoute* StepComOpcoesNota::painel() const { return ModalRoute::of(opcoesEm_); }

// An exception_ptr can only be examined by rethrowing it. One level is unwrapped: a wrapper
// without a cause gives itself, another type comes back unchanged, and null gives null.
std::exception_ptr StepComOpcoesNota::causaDaEmissao(std::exception_ptr bruto)
{
    try {
        if (bruto) std::rethrow_exception(bruto);
    } catch (const ExcEmissaoNotaFiscal& e) {
        return e.cause() ? e.cause() : bruto;
    } catch (...) {
    }
    return bruto;
}

QWidget* StepComOpcoesNota::menuOpcoes(QWidget* parent, const QString& nomeBotao, const QString& nomeMenu,
                                       std::function<std::vector<Entrada>()> entradas)
{
    auto* caixa = new QWidget(parent);
    auto* linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(0, 0, 0, 0);
    auto* botao = new QToolButton(caixa);
    botao->setObjectName(nomeBotao);
    botao->setText(QStringLiteral("⋮"));
    botao->setAutoRaise(true);
    botao->setPopupMode(QToolButton::InstantPopup);
    botao->setStyleSheet(QStringLiteral("QToolButton { font-size: 20px; font-weight: 700; padding: 0 6px; }"
                                        "QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(botao);
    if (!nomeMenu.isEmpty()) menu->setObjectName(nomeMenu);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 24px; }"));
    botao->setMenu(menu);
    linha->addWidget(botao);
    // Drawing the options again replaces both pointers, so menu() and painel() refer to the latest
    // drawing.
    menu_ = menu;
    opcoesEm_ = parent;
    // Becomes null when the parent is deleted, and the action then receives a null window instead
    // of a dangling one.
    QPointer<QWidget> contexto = parent;
    // Owned by caixa through the QObject parent, so no pointer is kept. The signal joins status
    // and message into one string, which makes a new message under the same status count as a
    // change.
    new ReacaoDoWidget(
        caixa, [this] { return QString::number(int(status())) + rawMessageError(); },
        [this, botao, menu, contexto, caixa, entradas] {
            // The menu owns its actions, so clearing it deletes the old ones and their connections
            // before the new list is added.
            menu->clear();
            const std::vector<Entrada> lista = entradas();
            for (const Entrada& e : lista) {
                QAction* a = menu->addAction(e.texto);
                a->setObjectName(e.texto);
                a->setEnabled(!statusLoading());
                // executar is copied into the connection because lista dies when this effect
                // returns, long before a click.
                QObject::connect(a, &QAction::triggered, menu, [executar = e.executar, contexto] { executar(contexto ? contexto->window() : nullptr); });
            }
            // Success hides the button even if entries remain.
            const bool tem = !lista.empty() && !statusSuccess();
            botao->setVisible(tem);
            // A width of zero keeps the hidden button from reserving space in the row.
            caixa->setFixedWidth(tem ? botao->sizeHint().width() : 0);
        });
    return caixa;
}

QWidget* StepNotaFiscal::trailOptions(QWidget* parent)
{
    return menuOpcoes(parent, QStringLiteral("btn opcoes nota fiscal"), QStringLiteral("menu opcoes nota fiscal"), [this] {
        std::vector<Entrada> out;
        // A Qt slot cannot await, so the coroutine is detached; executarOpcao catches what the
        // option throws and shows it itself.
        for (Opcao o : opcoes()) out.push_back({textoOpcao(o), [this, o](QWidget* janela) { detach(executarOpcao(o, janela)); }});
        return out;
    });
}

QWidget* StepNotaFiscal::errorDetails(QWidget* parent)
{
    auto* caixa = new QWidget(parent);
    auto* linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(20);
    auto* offline = new QPushButton(QStringLiteral("EMITIR OFFLINE"), caixa);
    offline->setObjectName(QStringLiteral("btn emitir offline"));
    offline->setProperty("variant", "text");
    offline->setCursor(Qt::PointingHandCursor);
    linha->addWidget(offline);
    linha->addStretch();
    // caixa is the context object, so the connection goes away with the box.
    QObject::connect(offline, &QPushButton::clicked, caixa, [this] { detach(emitirOffline()); });
    // Uses the same signal as the menu, so the button and the options change together.
    new ReacaoDoWidget(
        caixa, [this] { return QString::number(int(status())) + rawMessageError(); },
        [this, offline] {
            offline->setVisible(podeHabilitarEmissaoOffline());
            offline->setEnabled(!statusLoading());
        });
    return caixa;
}

std::function<QCoro::Task<void>(QWidget*)> StepNotaFiscalPaginas::dadosEmpresa(Abrir abrir)
{
    // An empty function is what opcoes tests for, so a missing route function removes the option
    // instead of failing on a click.
    if (!abrir) return nullptr;
    return [abrir](QWidget*) -> QCoro::Task<void> {
        QCoro::Task<QVariant> abrindo = abrir(QStringLiteral("/dados_empresa/"), {});
        co_await std::move(abrindo);
    };
}

std::function<QCoro::Task<void>(QWidget*, std::exception_ptr)> StepNotaFiscalPaginas::editarProduto(
    Abrir abrir, std::function<QStringList()> idsVenda, std::function<std::vector<ProdutoDto>(const QStringList& ids)> produtos,
    EdicaoNcm ncm, EdicaoCodigo cest)
{
    if (!abrir || !idsVenda || !produtos) return nullptr;
    // The default dialog is filled in only next to a save function, because pedir is not called
    // without one.
    if (ncm.salvar && !ncm.pedir)
        ncm.pedir = [](QWidget* context, std::optional<QString> atual) { return EditarNcmDialog::show(context, std::move(atual)); };
    if (cest.salvar && !cest.pedir)
        cest.pedir = [](QWidget* context, std::optional<QString> atual) { return EditarCestDialog::show(std::move(atual), context); };
    return [abrir, idsVenda, produtos, ncm, cest](QWidget* context, std::exception_ptr erro) -> QCoro::Task<void> {
        QString descricao;
        const bool semNcm = comoNota<NoNcmException>(erro) != nullptr;
        // An error that is neither of the two types ends the coroutine quietly, and executarOpcao
        // then resumes the run as after an edit.
        if (const auto* e = comoNota<NoNcmException>(erro)) descricao = e->descricaoProduto();
        else if (const auto* e = comoNota<NoCestException>(erro)) descricao = e->descricaoProduto();
        else co_return;
        std::optional<ProdutoDto> produto;
        const QStringList ids = idsVenda();
        // The exception carries only a description, so the product is found by exact text among
        // those of the sale. The first match wins, and a product without a description compares as
        // empty text.
        if (!ids.isEmpty())
            for (ProdutoDto& p : produtos(ids))
                if (p.descricao.value_or(QString()) == descricao) {
                    produto = std::move(p);
                    break;
                }
        // Ends in executarOpcao, which shows the message in the error dialog.
        if (!produto) throw AppException(QStringLiteral("Nenhum produto encontrado com a descrição \"%1\".").arg(descricao));
        if (semNcm && ncm.salvar) {
            QCoro::Task<std::optional<QString>> pedindo = ncm.pedir(context, produto->ncm);
            const std::optional<QString> codigo = co_await std::move(pedindo);
            // A cancelled dialog saves nothing but returns normally, so the caller still restarts
            // the run.
            if (!codigo) co_return;
            produto->ncm = *codigo;
            ncm.salvar(*produto);
            co_return;
        }
        if (!semNcm && cest.salvar) {
            QCoro::Task<std::optional<QString>> pedindo = cest.pedir(context, produto->cest);
            const std::optional<QString> codigo = co_await std::move(pedindo);
            if (!codigo) co_return;
            produto->cest = *codigo;
            cest.salvar(*produto);
            co_return;
        }
        // Reached when the missing code has no save function of its own. A missing NCM with only
        // cest.salvar bound comes here and not to the CEST dialog.
        QCoro::Task<QVariant> abrindo = abrir(QStringLiteral("/produto/atualizar"), {{QStringLiteral("produto"), QVariant::fromValue(*produto)}});
        co_await std::move(abrindo);
    };
}

std::function<QCoro::Task<void>(QWidget*)> StepNotaFiscalPaginas::produtosNcmInvalido(Abrir abrir)
{
    if (!abrir) return nullptr;
    return [abrir](QWidget*) -> QCoro::Task<void> {
        QCoro::Task<QVariant> abrindo = abrir(QStringLiteral("/configuracoes/ncm_produtos_invalidos"), {});
        co_await std::move(abrindo);
    };
}

std::function<QCoro::Task<void>(QWidget*, const ClienteVendaNotaFiscalException&)> StepNotaFiscalPaginas::buscarCliente(Abrir abrir,
                                                                                                                    SalvarCliente salvar)
{
    if (!abrir || !salvar) return nullptr;
    return [abrir, salvar](QWidget*, const ClienteVendaNotaFiscalException& erro) -> QCoro::Task<void> {
        // Read before the await: the error need not outlive the page.
        const bool precisaEmpresa = dynamic_cast<const NFeSemAIdentificacaoDoDestinatarioException*>(&erro) != nullptr;
        QCoro::Task<QVariant> abrindo = abrir(QStringLiteral("/cliente/buscar"), {});
        const QVariant escolha = co_await std::move(abrindo);
        std::optional<VendaClienteDto> cliente;
        // A page left without a choice gives another type or an empty value. cliente then stays
        // empty, and salvar is still called with none.
        if (escolha.metaType() == QMetaType::fromType<ClienteDto>()) {
            const ClienteDto c = escolha.value<ClienteDto>();
            // A company is recognised by the lack of digits in the CPF: a missing or blank one
            // passes, while one holding any digit is refused before anything is saved.
            if (precisaEmpresa && !StringExtension::extractNumbers(c.cpf.value_or(QString())).isEmpty())
                throw AppException(QStringLiteral("Cliente inválido para emissão de NF-e.\nO destinatário da nota fiscal deve ser uma pessoa jurídica."));
            cliente = VendaClienteStoreFactory::fromClienteDto(c)->toDto();
        }
        QCoro::Task<void> salvando = salvar(std::move(cliente));
        co_await std::move(salvando);
    };
}

std::function<QCoro::Task<void>(QWidget*, const ClienteVendaNotaFiscalException&)> StepNotaFiscalPaginas::editarCliente(
    FormularioCliente formulario, std::function<std::optional<VendaClienteDto>()> atual, SalvarCliente salvar)
{
    if (!formulario || !atual || !salvar) return nullptr;
    return [formulario, atual, salvar](QWidget* context, const ClienteVendaNotaFiscalException&) -> QCoro::Task<void> {
        // atual is called when the form opens, not when the trail is built, so the form starts
        // from the sale's present customer.
        QCoro::Task<std::optional<VendaClienteDto>> editando = formulario(context, atual());
        std::optional<VendaClienteDto> cliente = co_await std::move(editando);
        // Unlike the search, a cancelled form does not call salvar.
        if (!cliente) co_return;
        QCoro::Task<void> salvando = salvar(std::move(cliente));
        co_await std::move(salvando);
    };
}

StepNotaFiscalTrail StepNotaFiscalPaginas::trail(const Fontes& fontes, std::function<VendaDto()> venda, SalvarCliente salvar)
{
    // compartilharXml is left unset here, so executarOpcao takes its own path through XmlUtils.
    StepNotaFiscalTrail t;
    t.configNfe = fontes.configNfe;
    t.dadosEmpresa = dadosEmpresa(fontes.abrir);
    // Without a sale to read, editing the product or the customer is not offered, and the missing
    // vendaTemCliente makes opcoes assume a sale without a customer.
    if (venda) {
        t.editarProduto = editarProduto(
            fontes.abrir,
            [venda] {
                QStringList ids;
                // Items without a product are skipped and repeats are dropped: products 7, none, 7
                // and 9 give 7 and 9.
                for (const VendaItemDto& i : venda().vendaItens)
                    if (i.idProduto && !ids.contains(*i.idProduto)) ids << *i.idProduto;
                return ids;
            },
            fontes.produtos, {nullptr, fontes.salvarNcm}, {nullptr, fontes.salvarCest});
        // The lambdas call venda on each use, so they see a customer changed after the trail was
        // built.
        t.editarCliente = editarCliente(fontes.formulario, [venda] { return venda().cliente; }, salvar);
        t.vendaTemCliente = [venda](const ClienteVendaNotaFiscalException&) { return venda().cliente.has_value(); };
    }
    t.noNcmProducts = produtosNcmInvalido(fontes.abrir);
    t.buscarCliente = buscarCliente(fontes.abrir, salvar);
    return t;
}
