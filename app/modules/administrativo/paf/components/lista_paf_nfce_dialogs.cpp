/*
 * Shows a printable list in a dialog that knows nothing about the kind of list. A `Lista` of
 * functions supplies loading, state, rows and printing; the two `criar` methods build one each,
 * for open tables and for transfers between tables. `show` starts the load and waits for the
 * dialog, while a reaction on the controller's state calls `atualizar`, which picks one of four
 * pages: progress, error, rows or empty. Printing runs behind its own progress dialog and offers a
 * retry on failure.
 */
#include "modules/administrativo/paf/components/lista_paf_nfce_dialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "modules/administrativo/paf/controllers/lista_paf_nfce_controllers.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// The print action casts the dialog it receives to ListaPAFNFCeDialog without a check, so these
// options may only be given to that class.
DefaultDialog::Options opcoesLista(const QString& titulo)
{
    DefaultDialog::Options o;
    o.title = titulo;
    o.showCancelButton = false;
    o.width = 500;
    o.actions = {DialogAction::text(
                     QStringLiteral("IMPRIMIR"), [](DefaultDialog& d) { detach(static_cast<ListaPAFNFCeDialog&>(d).imprimir()); },
                     QStringLiteral("Btn Imprimir")),
                 DialogAction::text(QStringLiteral("VOLTAR"), [](DefaultDialog& d) { d.dismiss(); }, QStringLiteral("Btn Voltar"))};
    return o;
}

QLabel* textoLinha(const QString& texto, const QString& estilo, QWidget* parent)
{
    auto* l = new QLabel(texto, parent);
    l->setWordWrap(true);
    if (!estilo.isEmpty()) l->setStyleSheet(estilo);
    return l;
}

QFrame* divisor(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    return f;
}

// The retry of a print, apart from the dialog that offered it (which closes before it runs).
QCoro::Task<void> imprimirDe(QPointer<ListaPAFNFCeDialog> dialog)
{
    // The pointer turns null when the dialog is destroyed, and the retry then does nothing.
    if (dialog) co_await dialog->imprimir();
}

// The controller stays alive until its load or print ends, also when the dialog was closed
// meanwhile.
template <typename C>
QCoro::Task<void> carregarMantendo(std::shared_ptr<C> controller)
{
    // The shared pointer is a by-value parameter and so lives in the coroutine's own frame; a
    // reference would not keep the controller alive.
    co_await controller->load();
}
template <typename C>
QCoro::Task<void> imprimirMantendo(std::shared_ptr<C> controller)
{
    co_await controller->imprimir();
}

const QString kSubtitulo = QStringLiteral("font-size: 12px; color: #616161;");

}  // namespace

// The title is read while the base is built, which happens before `lista_` takes over the contents
// of `lista`.
ListaPAFNFCeDialog::ListaPAFNFCeDialog(QWidget* context, Lista lista)
    : DefaultDialog(context, new QWidget, opcoesLista(lista.titulo)), lista_(std::move(lista))
{
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    corpo_ = new QStackedWidget(content());
    layout->addWidget(corpo_);

    auto* carregando = new QWidget(corpo_);
    auto* lc = new QVBoxLayout(carregando);
    lc->addWidget(new CircularProgress(36, 4, carregando), 0, Qt::AlignCenter);
    // The order in which the pages are added is their number: 0 progress, 1 error, 2 rows, 3 empty
    // text. `atualizar` and `estado` depend on it.
    corpo_->addWidget(carregando);

    auto* falha = new QWidget(corpo_);
    auto* lf = new QVBoxLayout(falha);
    auto* icone = new QLabel(falha);
    icone->setPixmap(AppIcons::icon(AppIcons::Kind::errorOutline, QColor(0xC62828), 48).pixmap(48, 48));
    lf->addWidget(icone, 0, Qt::AlignCenter);
    erro_ = textoLinha(QString(), QString(), falha);
    erro_->setObjectName(QStringLiteral("textoErro"));
    erro_->setAlignment(Qt::AlignCenter);
    lf->addWidget(erro_);
    tentar_ = new QPushButton(QStringLiteral("Tentar novamente"), falha);
    tentar_->setObjectName(QStringLiteral("Btn Tentar novamente"));
    lf->addWidget(tentar_, 0, Qt::AlignCenter);
    // Repeats the same load; the page changes when the controller's state does, not here.
    connect(tentar_, &QPushButton::clicked, this, [this] { detach(load()); });
    corpo_->addWidget(falha);

    linhas_ = new QWidget(corpo_);
    colunaLinhas_ = new QVBoxLayout(linhas_);
    colunaLinhas_->setContentsMargins(0, 0, 0, 0);
    colunaLinhas_->setSpacing(6);
    corpo_->addWidget(linhas_);

    vazio_ = textoLinha(lista_.vazio, QString(), corpo_);
    vazio_->setObjectName(QStringLiteral("textoVazio"));
    vazio_->setAlignment(Qt::AlignCenter);
    vazio_->setMinimumHeight(80);
    corpo_->addWidget(vazio_);

    // Joins the four states into one text for comparison: three rows, not loading, no error and
    // printable give "0||3|1". Calling the functions here is what makes the reaction follow the
    // controller.
    reacao_ = std::make_unique<Reaction<QString>>(
        [this] {
            const auto e = lista_.error();
            return QStringLiteral("%1|%2|%3|%4")
                .arg(int(lista_.loading()))
                .arg(e.value_or(QString()))
                .arg(lista_.quantidade())
                .arg(int(lista_.podeImprimir()));
        },
        [this](const QString&) { atualizar(); });
    // Sets the first page and the print button from the present state, before any change occurs.
    atualizar();
}

// The reaction's callbacks use `this` and `lista_`, so it has to end first.
ListaPAFNFCeDialog::~ListaPAFNFCeDialog() { reacao_.reset(); }

QPushButton* ListaPAFNFCeDialog::botaoImprimir() const
{
    // Looks among the dialog's actions by caption first and falls back to the object name; the
    // result may be null, which callers must check.
    for (QWidget* w : actionWidgets())
        if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == QLatin1String("IMPRIMIR")) return b;
    return findChild<QPushButton*>(QStringLiteral("Btn Imprimir"));
}

int ListaPAFNFCeDialog::estado() const { return corpo_->currentIndex(); }

void ListaPAFNFCeDialog::atualizar()
{
    const std::optional<QString> e = lista_.error();
    // Starts from the empty page and lets the first match win: loading hides an old error, and an
    // error hides rows that are still there. A blank error text counts as none, so with two rows
    // it leads to page 2.
    int estado = 3;
    if (lista_.loading()) estado = 0;
    else if (e && !e->trimmed().isEmpty()) estado = 1;
    else if (lista_.quantidade() > 0) estado = 2;
    if (estado == 1) erro_->setText(ErrorDialog::shownText(*e));
    if (estado == 2) {
        // `takeAt` only removes the item from the layout, so the widget and the item must each be
        // deleted. The widget goes later, through the event loop; the stretch at the end has no
        // widget, hence the check.
        while (QLayoutItem* item = colunaLinhas_->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        lista_.preencher(colunaLinhas_);
        // The stretch was removed along with the old rows and has to be added anew, to keep the
        // rows at the top.
        colunaLinhas_->addStretch(1);
    }
    // The stack takes the height of the page shown, not of its tallest page.
    for (int i = 0; i < corpo_->count(); ++i)
        corpo_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == estado ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    corpo_->setCurrentIndex(estado);
    corpo_->adjustSize();
    // Set on every update, whichever page is shown, since being printable is a separate state of
    // the controller.
    if (QPushButton* b = botaoImprimir()) b->setEnabled(lista_.podeImprimir());
    layoutPanel();
}

QCoro::Task<void> ListaPAFNFCeDialog::load()
{
    QCoro::Task<void> t = lista_.load();
    co_await std::move(t);
}

QCoro::Task<void> ListaPAFNFCeDialog::imprimir()
{
    // Ignores a second click while a print is running, a call after closing and a list that cannot
    // be printed.
    if (imprimindo_ || isClosed() || !lista_.podeImprimir()) co_return;
    // Set before the first suspension, so a click that arrives during the wait already finds it.
    imprimindo_ = true;
    QPointer<ListaPAFNFCeDialog> self(this);
    // A copy of the function, so that the operation does not reach into a dialog that may be
    // destroyed while printing.
    auto imprimirLista = lista_.imprimir;
    std::function<QCoro::Task<void>(LoadingDialogController&)> operacao = [imprimirLista](LoadingDialogController&) -> QCoro::Task<void> {
        QCoro::Task<void> t = imprimirLista();
        co_await std::move(t);
    };
    // The failure is kept and handled below, because awaiting the error dialog inside the catch
    // block is not allowed.
    std::exception_ptr falha;
    try {
        QCoro::Task<void> t = LoadingDialog::inProgress<void>(this, QStringLiteral("Imprimindo..."), operacao);
        co_await std::move(t);
    } catch (...) {
        falha = std::current_exception();
    }
    // Comes before the members are touched; after the wait `this` may no longer exist, and a
    // failure is then dropped.
    if (!self) co_return;
    // Cleared before the error dialog opens, otherwise the retry would be turned away by the check
    // at the top.
    imprimindo_ = false;
    if (!falha) co_return;
    // Holds the guarded pointer and not `this`, as the dialog may be gone when the user chooses to
    // retry.
    PrinterErrorDialog::Retry novamente = [self] { return imprimirDe(self); };
    co_await PrinterErrorDialog::show(this, falha, novamente);
}

ListaPAFNFCeDialog* MesasAbertasPAFNFCeDialog::criar(QWidget* context, std::shared_ptr<MesasAbertasPAFNFCeController> controller)
{
    // The state functions use this raw pointer. It stays valid because `load` and `imprimir` in
    // the same `Lista` hold the shared one, and the dialog stores them together.
    MesasAbertasPAFNFCeController* c = controller.get();
    ListaPAFNFCeDialog::Lista l;
    l.titulo = QStringLiteral("Mesas abertas");
    l.vazio = QStringLiteral("Nenhuma mesa aberta.");
    l.load = [controller] { return carregarMantendo(controller); };
    l.imprimir = [controller] { return imprimirMantendo(controller); };
    l.loading = [c] { return c->loading.value(); };
    l.error = [c] { return c->error.value(); };
    l.podeImprimir = [c] { return c->podeImprimir.value(); };
    // Read with `value`, so the reaction follows the list itself; `preencher` uses `peek`, as it
    // only draws what the reaction has already announced.
    l.quantidade = [c] { return c->mesasAbertas.value().size(); };
    l.preencher = [c](QVBoxLayout* coluna) {
        bool primeira = true;
        for (const auto& mesa : c->mesasAbertas.peek()) {
            // The divider goes before each row except the first: three tables give two dividers,
            // with none at either end.
            if (!primeira) coluna->addWidget(divisor(coluna->parentWidget()));
            primeira = false;
            coluna->addWidget(textoLinha(mesa.numeroDaMesaOuContaClienteDisplay(), QStringLiteral("font-weight: 500;"), coluna->parentWidget()));
            coluna->addWidget(
                textoLinha(QStringLiteral("Abertura: ") + DateTimeExtension::formatted(mesa.dataHoraCriado), kSubtitulo, coluna->parentWidget()));
        }
    };
    auto* d = new ListaPAFNFCeDialog(context, std::move(l));
    d->setObjectName(QStringLiteral("mesas abertas paf nfce"));
    return d;
}

QCoro::Task<void> MesasAbertasPAFNFCeDialog::show(QWidget* context, std::shared_ptr<MesasAbertasPAFNFCeController> controller)
{
    ListaPAFNFCeDialog* d = criar(context, std::move(controller));
    // The load runs detached so the dialog can open on its progress page; awaiting it here would
    // delay the opening until the data is there.
    detach(d->load());
    co_await d->showAndWait();
}

ListaPAFNFCeDialog* TransferenciaEntreMesasPAFNFCeDialog::criar(QWidget* context,
                                                               std::shared_ptr<TransferenciaEntreMesasPAFNFCeController> controller)
{
    // Kept alive in the same way as for the open tables, through the shared pointers inside the
    // `Lista`.
    TransferenciaEntreMesasPAFNFCeController* c = controller.get();
    ListaPAFNFCeDialog::Lista l;
    // The title keeps its circumflex as a combining mark, as the fiscal menu writes it.
    l.titulo = QStringLiteral("Transfere\u0302ncias entre mesas");
    l.vazio = QStringLiteral("Nenhuma transferência entre mesas realizada.");
    l.load = [controller] { return carregarMantendo(controller); };
    l.imprimir = [controller] { return imprimirMantendo(controller); };
    l.loading = [c] { return c->loading.value(); };
    l.error = [c] { return c->error.value(); };
    l.podeImprimir = [c] { return c->podeImprimir.value(); };
    // Counts the groups, not the items in them, so one destination that received five items counts
    // as 1.
    l.quantidade = [c] { return c->transferenciaEntreMesas.value().size(); };
    l.preencher = [c](QVBoxLayout* coluna) {
        QWidget* pai = coluna->parentWidget();
        bool primeiro = true;
        for (const auto& grupo : c->transferenciaEntreMesas.peek()) {
            // Dividers separate destinations, not items: two groups with three items each give one
            // divider.
            if (!primeiro) coluna->addWidget(divisor(pai));
            primeiro = false;
            coluna->addWidget(textoLinha(grupo.mesaContaClienteDestinoDisplay, QStringLiteral("font-weight: 500;"), pai));
            for (const auto& item : grupo.itens) {
                // Each item is a widget of its own, so the clean-up in `atualizar` removes the
                // whole line, texts and price, by deleting that one widget.
                auto* linha = new QWidget(pai);
                auto* h = new QHBoxLayout(linha);
                h->setContentsMargins(8, 0, 0, 0);
                auto* textos = new QVBoxLayout;
                textos->setSpacing(0);
                // The number of decimals comes from the item, so products sold by piece and by
                // weight can stand in the same list.
                textos->addWidget(textoLinha(DoubleExtension::numberFormat(item.quantidade, item.casasDecimaisQuantidade) + QLatin1Char(' ') +
                                                 item.unidadeProduto + QLatin1Char(' ') + item.descricaoProduto,
                                             QString(), linha));
                textos->addWidget(textoLinha(QStringLiteral("Origem: ") + item.mesaContaClienteOrigemDisplay(), kSubtitulo, linha));
                // The stretch of 1 gives the texts the spare width and pushes the price to the
                // right edge.
                h->addLayout(textos, 1);
                h->addWidget(textoLinha(DoubleExtension::money(item.valorUnitario), QString(), linha), 0, Qt::AlignRight | Qt::AlignTop);
                coluna->addWidget(linha);
            }
        }
    };
    auto* d = new ListaPAFNFCeDialog(context, std::move(l));
    d->setObjectName(QStringLiteral("transferencias entre mesas paf nfce"));
    return d;
}

QCoro::Task<void> TransferenciaEntreMesasPAFNFCeDialog::show(QWidget* context,
                                                            std::shared_ptr<TransferenciaEntreMesasPAFNFCeController> controller)
{
    ListaPAFNFCeDialog* d = criar(context, std::move(controller));
    // Started before the wait, which lasts until the dialog is closed.
    detach(d->load());
    co_await d->showAndWait();
}
