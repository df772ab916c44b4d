/*
 * Shows the fiscal menu as a list of five rows and opens a dialog for the chosen one. A click or
 * an activation passes the row number to abrirLinha, which awaits the matching method; that method
 * asks its factory in c_ for a controller and hands it to the dialog. The same methods are public,
 * so a dialog can also be opened without going through the list.
 */
#include "modules/administrativo/paf/pages/menu_fiscal_page.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "modules/administrativo/paf/components/identificacao_paf_nfce_dialog.h"
#include "modules/administrativo/paf/components/lista_paf_nfce_dialogs.h"
#include "modules/administrativo/paf/components/registro_paf_nfce_dialog.h"
#include "modules/administrativo/paf/components/vendas_identificadas_pelo_cpf_cnpj_paf_nfce_dialog.h"
#include "modules/administrativo/paf/controllers/identificacao_paf_nfce_controller.h"
#include "modules/administrativo/paf/controllers/lista_paf_nfce_controllers.h"
#include "modules/administrativo/paf/controllers/registro_paf_nfce_controller.h"
#include "modules/administrativo/paf/controllers/vendas_identificadas_pelo_cpf_cnpj_paf_nfce_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/scaffolds/page_body.h"

MenuFiscalPage::MenuFiscalPage(Controladores controladores, QWidget* parent) : QWidget(parent), c_(std::move(controladores))
{
    setObjectName(QStringLiteral("MenuFiscalPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBarWidget(QStringLiteral("Menu fiscal"), {}, this));
    // Null until PageBody::scrollable fills it through the reference, so the list, which takes it
    // as parent, has to be built after that call.
    QWidget* coluna = nullptr;
    outer->addWidget(PageBody::scrollable(this, coluna, 800, false), 1);
    lista_ = new QListWidget(coluna);
    lista_->setObjectName(QStringLiteral("menuFiscal"));
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setStyleSheet(QStringLiteral("QListWidget::item { padding: 14px 8px; border-bottom: 1px solid #e0e0e0; }"
                                         "QListWidget::item:selected { background: #ece9f7; color: black; }"));
    lista_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row's index is its case number in abrirLinha, so a label that is moved or added needs the
    // same change there.
    for (const char* t : {"Identificação do PAF-NFC-e", "Registros do PAF-NFC-e", "Saídas identificadas pelo CPF/CNPJ", "Mesas abertas",
                          "Transferências entre mesas"})
        new QListWidgetItem(QString::fromUtf8(t), lista_);
    // Five rows at 50 pixels give 250; with the list's own scroll bar off, a sixth label needs a
    // larger height to be seen.
    lista_->setFixedHeight(5 * 50);
    lista_->setCurrentRow(0);
    coluna->layout()->addWidget(lista_);
    static_cast<QVBoxLayout*>(coluna->layout())->addStretch(1);
    // The row number is read before the coroutine starts, so the coroutine holds an int and not
    // the item pointer.
    connect(lista_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { detach(abrirLinha(lista_->row(item))); });
    connect(lista_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { detach(abrirLinha(lista_->row(item))); });
    setFocusProxy(lista_);
}

QCoro::Task<void> MenuFiscalPage::abrirLinha(int linha)
{
    // A number outside 0 to 4, such as the -1 that QListWidget::row gives for an item it doesn't
    // hold, opens nothing.
    switch (linha) {
    case 0: co_await identificacaoPaf(); break;
    case 1: co_await registroPaf(); break;
    case 2: co_await vendasIdentificadasPeloCpfCnpj(); break;
    case 3: co_await mesasAbertas(); break;
    case 4: co_await transferenciaEntreMesas(); break;
    default: break;
    }
}

QCoro::Task<void> MenuFiscalPage::identificacaoPaf()
{
    // This local shared_ptr stays in the coroutine frame until the dialog's task ends, so the
    // controller outlives the wait. The four methods below rely on the same thing.
    auto c = c_.identificacao();
    co_await IdentificacaoPAFNFCeDialog::show(this, c);
}

QCoro::Task<void> MenuFiscalPage::registroPaf()
{
    auto c = c_.registro();
    co_await RegistroPAFNFCeDialog::show(this, c);
}

QCoro::Task<void> MenuFiscalPage::vendasIdentificadasPeloCpfCnpj()
{
    auto c = c_.vendasIdentificadas();
    co_await VendasIdentificadasPeloCpfCnpjPAFNFCeDialog::show(this, c);
}

QCoro::Task<void> MenuFiscalPage::mesasAbertas()
{
    auto c = c_.mesasAbertas();
    co_await MesasAbertasPAFNFCeDialog::show(this, c);
}

QCoro::Task<void> MenuFiscalPage::transferenciaEntreMesas()
{
    auto c = c_.transferenciaEntreMesas();
    co_await TransferenciaEntreMesasPAFNFCeDialog::show(this, c);
}
