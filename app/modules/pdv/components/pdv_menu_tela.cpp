/*
 * Opens the dialogs and pages that the sale screen's controller asks for and hands back what the
 * user chose. The object registers itself with the controller on construction and withdraws on
 * destruction, holding it only weakly. Dialogs open over the topmost layer, while the two full
 * pages go through the amb_.abrir callback after the open layers are dismissed. Without that
 * callback, the page methods answer as if nothing had been chosen.
 */
#include "modules/pdv/components/pdv_menu_tela.h"

#include <QWidget>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/conta_pagar_receber/recebimento_pagamento/recebimento_pagamento_controller.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/components/confirmacoes_nota_dialogs.h"
#include "modules/pdv/components/finalizacao_dialogs.h"
#include "modules/pdv/components/impressao_comprovantes_dialog.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/services/reimpressao_comprovantes.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/exceptions/app_exception.h"

// Lets the parameter object travel inside a QVariant to the receipts page.
Q_DECLARE_METATYPE(RecebimentoPagamentoParent)

PdvMenuTela::PdvMenuTela(QWidget* pagina, std::shared_ptr<PdvController> controller, Ambiente ambiente)
    : QObject(pagina), pagina_(pagina), c_(controller), amb_(std::move(ambiente))
{
    if (controller) controller->setMenuUi(this);
}

PdvMenuTela::~PdvMenuTela()
{
    // Withdraws only if the controller still points here, so a menu registered later is not
    // cleared by the end of this one.
    if (auto c = c_.lock(); c && c->menuUi() == this) c->setMenuUi(nullptr);
}

QWidget* PdvMenuTela::contexto() const
{
    // Over the layer on top (the side menu), so the dialogs stay in front of it.
    if (ModalRoute* topo = ModalRoute::top()) return topo;
    return pagina_.data();
}

QCoro::Task<void> PdvMenuTela::imprimirComprovantes(VendaDto venda, DadosEmpresaDto)
{
    // Being inside a coroutine, this exception reaches the caller when the task is awaited, not at
    // the call itself.
    if (!amb_.comprovantes || !amb_.configComprovantes)
        throw AppException(QStringLiteral("A impressão de comprovantes não está disponível nesta tela."));
    auto impressao = std::make_shared<ReimpressaoComprovantes>(amb_.comprovantes, amb_.configComprovantes, std::move(venda), std::nullopt,
                                                               std::vector<ContaPagarReceberDto>{});
    ImpressaoComprovantesDialog::Dependencias deps;
    deps.comprovantes = impressao;
    deps.autorizacao = amb_.supervisor;
    deps.verificaReimpressaoTicket = amb_.verificaReimpressaoTicket;
    QCoro::Task<void> dialogo = ImpressaoComprovantesDialog::show(contexto(), impressao->aplicaveis(true), deps);
    co_await std::move(dialogo);
}

QCoro::Task<void> PdvMenuTela::visualizarConferencia(std::shared_ptr<VendaStore> venda)
{
    auto dialogo = AtendenteConferenciaDialog::show(contexto(), std::move(venda));
    co_await std::move(dialogo);
}

QCoro::Task<std::optional<QString>> PdvMenuTela::informarJustificativaOffline(QString inicial)
{
    auto dialogo = InformarJustificativaNfceOfflineDialog::show(contexto(), inicial);
    co_return co_await std::move(dialogo);
}

QCoro::Task<bool> PdvMenuTela::confirmarDesabilitarOffline()
{
    auto pergunta = ConfirmDialog::confirm(contexto(), QString(), QStringLiteral("Desabilitar contingência offline?"), QStringLiteral("DESABILITAR"));
    co_return co_await std::move(pergunta);
}

QCoro::Task<std::optional<std::vector<RecebimentoPagamentoDto>>> PdvMenuTela::selecionarRecebimentos(VendaDto venda)
{
    // Leaves before the dismissals below, so the open layers stay as they are when there is no
    // page to open.
    if (!amb_.abrir) co_return std::nullopt;
    RecebimentoPagamentoParent parent;
    if (venda.cliente) parent.idCliente = venda.cliente->idCliente;
    parent.recebimentosPagamentos = venda.recebimentosPagamentos;
    // The page is a route of its own: the layers over the sale close under it.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    auto pagina = amb_.abrir(QStringLiteral("/recebimento_pagamento/"), {{QStringLiteral("venda"), QVariant::fromValue(parent)}});
    const QVariant r = co_await std::move(pagina);
    // A page left without a list gives nullopt, while an empty list still counts as a choice and
    // is returned.
    if (!r.canConvert<RecebimentosEscolhidos>()) co_return std::nullopt;
    co_return r.value<RecebimentosEscolhidos>();
}

QCoro::Task<bool> PdvMenuTela::abrirCustomizacao()
{
    if (!amb_.abrir) co_return false;
    // As for the receipts page, the layers are dismissed before the new page opens.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    auto pagina = amb_.abrir(QStringLiteral("/pdv/customizacao_pdv"), {});
    const QVariant r = co_await std::move(pagina);
    // Tests that some value came back, not what it says: a returned false also gives true.
    co_return r.isValid() && !r.isNull();
}
