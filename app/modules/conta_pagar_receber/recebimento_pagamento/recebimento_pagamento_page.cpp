/*
 * Draws the settlement screen, a list of instalments on the left and the totals with the confirm
 * button on the right, from the controller's state. A reaction watches the list size, the current
 * hash and the loading flag, and rebuilds both sides when they change; clicks go back to the
 * stores or the controller. Loading is posted to the event loop after construction. Confirming and
 * leaving are coroutines that may outlive the page, so they check a QPointer after waiting; both
 * set saindo_ before closing, which lets podeSair() agree.
 */
#include "modules/conta_pagar_receber/recebimento_pagamento/recebimento_pagamento_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/bottom_sheet/bottom_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// 5 March 2024 gives "05/03/24"; no date gives an empty text, so the label still takes its place
// in the row.
QString dataCurta(const std::optional<QDateTime>& d) { return d ? d->toString(QStringLiteral("dd/MM/yy")) : QString(); }

}  // namespace

// The values are copied into labels once, so a later change in the store shows when
// redesenharLista() builds a new row.
RecebimentoPagamentoWidget::RecebimentoPagamentoWidget(const RecebimentoPagamentoStore& r, bool exibirDataEmissao, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("recebimento"));
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 4, 0, 4);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(r.contaPagarReceber.documento.value_or(QString())));
    if (r.isVencida()) {
        auto* vencido = new QLabel(QStringLiteral("Vencido"));
        vencido->setObjectName(QStringLiteral("vencido"));
        vencido->setStyleSheet(QStringLiteral("color: #D32F2F; background: #FFEBEE; border-radius: 6px; padding: 1px 6px;"
                                              " font-size: 11px;"));
        topo->addWidget(vencido);
    }
    topo->addStretch();
    col->addLayout(topo);
    auto* datas = new QHBoxLayout;
    datas->setSpacing(0);
    auto* vencimento = new QLabel(dataCurta(r.contaPagarReceber.vencimento));
    // The same width as the header's column, so the dates stand under their titles.
    vencimento->setFixedWidth(RecebimentoPagamentoWidget::kLarguraData);
    datas->addWidget(vencimento);
    if (exibirDataEmissao) {
        auto* emissao = new QLabel(dataCurta(r.dataEmissao()));
        emissao->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
        datas->addWidget(emissao);
    }
    datas->addStretch();
    col->addLayout(datas);
    linha->addLayout(col, 1);
    auto* valor = new QLabel(DoubleExtension::money(r.valorLiquido()));
    valor->setObjectName(QStringLiteral("valor liquido"));
    linha->addWidget(valor);
}

RecebimentoPagamentoPage::RecebimentoPagamentoPage(std::shared_ptr<RecebimentoPagamentoController> controller, Options options,
                                                   QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), options_(std::move(options))
{
    setObjectName(QStringLiteral("recebimento_pagamento"));
    // Must be set before the load() posted below, so the controller knows the sale's customer and
    // settlements by then.
    controller_->parent = options_.parent;
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto* bar = new AppBarWidget(QStringLiteral("Recebimentos"));
    connect(bar->backButton(), &QToolButton::clicked, this, [this] { detach(sair()); });
    raiz->addWidget(bar);
    auto* corpo = new QHBoxLayout;
    corpo->setContentsMargins(15, 15, 15, 15);
    corpo->setSpacing(15);
    raiz->addLayout(corpo, 1);

    auto* esquerda = new QVBoxLayout;
    auto* cabecalho = new QHBoxLayout;
    // The wider left margin takes up the room the check box has in the rows, keeping titles above
    // their columns.
    cabecalho->setContentsMargins(28, 0, 10, 0);
    cabecalho->setSpacing(0);
    for (const char* t : {"Vencimento", "Emissão"}) {
        auto* l = new QLabel(QString::fromUtf8(t));
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
        l->setFixedWidth(RecebimentoPagamentoWidget::kLarguraData);
        cabecalho->addWidget(l);
    }
    cabecalho->addStretch();
    auto* v = new QLabel(QStringLiteral("Valor"));
    v->setStyleSheet(QStringLiteral("font-weight: bold;"));
    cabecalho->addWidget(v);
    esquerda->addLayout(cabecalho);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget;
    lista_ = new QVBoxLayout(conteudo);
    lista_->setAlignment(Qt::AlignTop);
    scroll->setWidget(conteudo);
    esquerda->addWidget(scroll, 1);
    auto* esqW = new QWidget;
    esqW->setLayout(esquerda);
    esqW->setMinimumWidth(320);
    corpo->addWidget(esqW, 1);

    auto* direita = new QVBoxLayout;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("totais"));
    card->setStyleSheet(QStringLiteral("QFrame#totais { background: white; border-radius: 10px; }"));
    auto* grade = new QGridLayout(card);
    // Fills the label member passed by reference and names it after its caption, so the value
    // label of the first row is found as "Subtotal:".
    auto linhaTotal = [&](int row, const QString& rotulo, QLabel*& valor, bool negrito) {
        auto* l = new QLabel(rotulo);
        valor = new QLabel;
        valor->setObjectName(rotulo);
        if (negrito) {
            l->setStyleSheet(QStringLiteral("font-weight: bold;"));
            valor->setStyleSheet(QStringLiteral("font-weight: bold;"));
        }
        grade->addWidget(l, row, 0);
        grade->addWidget(valor, row, 1, Qt::AlignRight);
    };
    linhaTotal(0, QStringLiteral("Subtotal:"), subtotal_, false);
    linhaTotal(1, QStringLiteral("Juros:"), juros_, false);
    linhaTotal(2, QStringLiteral("Multa:"), multa_, false);
    linhaTotal(3, QStringLiteral("Total:"), total_, true);
    direita->addWidget(card);
    direita->addStretch();
    ButtonOptions bo;
    bo.key = QStringLiteral("Btn Confirmar");
    confirmar_ = new ButtonWidget([this] { detach(confirmar()); }, QStringLiteral("Confirmar"), bo);
    confirmar_->setObjectName(QStringLiteral("Btn Confirmar"));
    confirmar_->setMinimumHeight(48);
    direita->addWidget(confirmar_);
    corpo->addLayout(direita, 1);

    load_ = new LoadWidget(false, QStringLiteral("Carregando recebimentos"), false, this);

    // The key joins what the drawing depends on: three items, no hash yet and loading in progress
    // give "3|0L", and the end of loading turns it into "3|0-". State left out of this key does
    // not trigger a redraw.
    reacao_ = std::make_unique<Reaction<QString>>(
        [this] {
            return QString::number(controller_->recebimentosPagamentos.size()) + QLatin1Char('|') +
                   QString::number(controller_->hashAtual().value_or(0)) + (controller_->isLoading() ? u'L' : u'-');
        },
        [this](const QString&) {
            load_->setShown(controller_->isLoading());
            redesenharLista();
            redesenharTotais();
        });
    QPointer<RecebimentoPagamentoPage> self(this);
    // Runs once control is back in the event loop, when the constructor has finished. With this as
    // context the timer is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        try {
            self->controller_->load();
        } catch (...) {
            // The exception is captured inside the handler and shown without waiting, so the
            // redraw below also runs after a failed load.
            detach(ErrorDialog::show(self, std::current_exception()));
        }
        // Repeated here because the reaction does not fire when loading leaves its key as it was,
        // for instance after an early failure.
        self->load_->setShown(false);
        self->redesenharLista();
        self->redesenharTotais();
    });
    redesenharLista();
    redesenharTotais();
}

// Stops the reaction while the members its callbacks use still exist.
RecebimentoPagamentoPage::~RecebimentoPagamentoPage() { reacao_.reset(); }

void RecebimentoPagamentoPage::redesenharLista()
{
    // Taking an item from the layout does not free its widget. deleteLater() is needed because a
    // click on one of these check boxes can lead here through the reaction, and deleting the box
    // at once would destroy the sender inside its own signal.
    while (QLayoutItem* it = lista_->takeAt(0)) {
        if (QWidget* w = it->widget()) w->deleteLater();
        delete it;
    }
    linhas_.clear();
    // The old box is already queued for deletion, so the pointer is cleared; it stays null when
    // the empty message is shown.
    todos_ = nullptr;
    const auto& itens = controller_->recebimentosPagamentos.items();
    // An empty list during loading skips the message, since the records may still arrive.
    if (!controller_->isLoading.peek() && itens.empty()) {
        lista_->addWidget(new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado.")));
        return;
    }
    todos_ = new QCheckBox(QStringLiteral("Selecionar todos"));
    todos_->setObjectName(QStringLiteral("selecionar todos"));
    todos_->setChecked(controller_->selecionarTodos());
    // clicked comes from the user and not from setChecked(), so redrawing the box does not write
    // back to the controller.
    connect(todos_, &QCheckBox::clicked, this, [this](bool v) { controller_->setSelecionarTodos(v); });
    lista_->addWidget(todos_);
    for (const auto& s : itens) {
        auto* div = new QFrame;
        div->setFrameShape(QFrame::HLine);
        lista_->addWidget(div);
        auto* linha = new QWidget;
        auto* hl = new QHBoxLayout(linha);
        hl->setContentsMargins(0, 0, 0, 0);
        auto* check = new QCheckBox;
        check->setChecked(s->selecionado.peek());
        // A weak pointer keeps the row from extending the store's life; if the list has been
        // replaced, a late click does nothing.
        std::weak_ptr<RecebimentoPagamentoStore> fraco = s;
        connect(check, &QCheckBox::clicked, this, [fraco](bool v) {
            if (auto r = fraco.lock()) r->setSelecionado(v);
        });
        hl->addWidget(check);
        hl->addWidget(new RecebimentoPagamentoWidget(*s, true), 1);
        linhas_ << check;
        lista_->addWidget(linha);
    }
}

void RecebimentoPagamentoPage::redesenharTotais()
{
    subtotal_->setText(DoubleExtension::money(controller_->totalRecebimentos()));
    juros_->setText(DoubleExtension::money(controller_->totalJuros()));
    multa_->setText(DoubleExtension::money(controller_->totalMulta()));
    total_->setText(DoubleExtension::money(controller_->totalRecebimentosComJurosMulta()));
    // Confirming needs at least one listed instalment and a selection whose hash differs from the
    // initial one; undoing a change so that the hashes match disables the button again.
    const bool pode = !controller_->recebimentosPagamentos.items().empty() && controller_->temAlteracao();
    confirmar_->setEnabled(pode);
    confirmar_->setProperty("buttonStyle", static_cast<int>(pode ? ButtonDefaultStyle::primary : ButtonDefaultStyle::disabled));
    confirmar_->update();
}

QCoro::Task<void> RecebimentoPagamentoPage::confirmar()
{
    // The method is public, so the button's state is checked here too and not left to the click.
    if (!confirmar_->isEnabled()) co_return;
    QPointer<RecebimentoPagamentoPage> self(this);
    // This copy keeps the controller alive during the wait, even if the page is destroyed.
    auto c = controller_;
    try {
        std::function<RecebimentosEscolhidos(LoadingDialogController&)> validar = [c](LoadingDialogController&) {
            return c->confirmar();
        };
        // Local reads only: validated on this thread behind the progress dialog.
        std::function<QCoro::Task<RecebimentosEscolhidos>(LoadingDialogController&)> op =
            [validar](LoadingDialogController& l) -> QCoro::Task<RecebimentosEscolhidos> { co_return validar(l); };
        // The lambda coroutine reads its captures through its closure; op stays in this frame
        // until the await ends. An exception from the controller's confirmar() comes out of the
        // co_await and reaches the handler below.
        QCoro::Task<RecebimentosEscolhidos> rodando =
            LoadingDialog::inProgress<RecebimentosEscolhidos>(this, QStringLiteral("Validando recebimentos..."), op);
        RecebimentosEscolhidos escolhidos = co_await std::move(rodando);
        if (!self) co_return;
        // Set before closing, so that a podeSair() call made during the close gets true and does
        // not start sair() again.
        self->saindo_ = true;
        self->fechar(QVariant::fromValue(escolhidos));
    } catch (...) {
        // A handler cannot contain co_await, so the dialog is detached; with the page gone there
        // is nothing to show it on.
        if (self) detach(ErrorDialog::show(self, std::current_exception()));
    }
}

// The answer is needed at once but the question to the user takes time, so the first call refuses
// and starts sair(), which closes the page itself if the user agrees.
bool RecebimentoPagamentoPage::podeSair()
{
    if (saindo_) return true;
    detach(sair());
    return false;
}

QCoro::Task<void> RecebimentoPagamentoPage::sair()
{
    QPointer<RecebimentoPagamentoPage> self(this);
    if (controller_->temAlteracao()) {
        auto* titulo = new QLabel(QStringLiteral("Descartar alterações e voltar?"));
        titulo->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 500;"));
        QList<QWidget*> acoes{ModalBottomSheetConfiguration::textAction(QStringLiteral("Cancelar"), false),
                              ModalBottomSheetConfiguration::textAction(QStringLiteral("Descartar e voltar"), true)};
        QCoro::Task<QVariant> perguntando = ModalBottomSheetConfiguration::show(this, titulo, acoes);
        const QVariant r = co_await std::move(perguntando);
        // An invalid QVariant also converts to false, so closing the sheet without an answer that
        // means true keeps the page open.
        if (!self || !r.toBool()) co_return;
    }
    self->saindo_ = true;
    // An invalid QVariant means nothing was confirmed; confirmar() sends a list instead, which may
    // be empty when the user cleared the selection.
    self->fechar(QVariant());
}

void RecebimentoPagamentoPage::fechar(const QVariant& resultado)
{
    if (options_.fechar) {
        options_.fechar(resultado);
        return;
    }
    // The router may be gone, or another page may be on top; popping then would close the wrong
    // page.
    if (auto router = options_.router.lock(); router && router->currentPage() == this) router->pop(resultado);
}
