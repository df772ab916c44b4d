/*
 * Shows the search field, its suggestions and the list of attendances to close, and serves as the
 * screen the controller calls back for progress, the sale and leaving. A change of the field's
 * text runs a new search, and a change of the controller's list rebuilds the rows and the
 * suggestions. Keys typed while the field has no focus are applied to its text by the page. The
 * page attaches itself to the controller when built and detaches when destroyed, and errors from
 * the controller become dialogs.
 */
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/finalizar_atendimentos_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/mesas_comandas/submodules/finalizar_atendimentos/stores/finalizacao_atendimento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/router.h"

namespace {

// True when the key yields only printable text. Enter and Escape carry control characters and
// fail; Shift is permitted, so "#" can be typed, while Ctrl, Alt and Meta combinations are left to
// shortcuts.
bool produzCaractere(const QKeyEvent* e)
{
    const QString t = e->text();
    if (t.isEmpty()) return false;
    for (const QChar c : t)
        if (!c.isPrint()) return false;
    return !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// Marks attendances without items, both among the suggestions and in the list.
const QString kVermelho = QStringLiteral("#d32f2f");

}  // namespace

FinalizarAtendimentosPage::FinalizarAtendimentosPage(std::shared_ptr<FinalizarAtendimentosController> controller, Ambiente ambiente,
                                                     QWidget* parent)
    : QWidget(parent), c_(std::move(controller)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("FinalizarAtendimentosPage"));
    // The page itself must accept focus, since keyPressEvent collects typing and scanner input
    // when the field is not active.
    setFocusPolicy(Qt::StrongFocus);
    // From here until the destructor, the controller reaches this page through a raw pointer.
    c_->setUi(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppBarWidget(QStringLiteral("Finalizar atendimentos")));

    auto* corpo = new QWidget;
    corpo->setMaximumWidth(640);
    auto* cl = new QVBoxLayout(corpo);
    cl->setContentsMargins(20, 16, 20, 16);
    cl->setSpacing(6);
    auto* rotulo = new QLabel(QStringLiteral("Identificador"));
    rotulo->setStyleSheet(QStringLiteral("font-size: 12px; color: #555;"));
    cl->addWidget(rotulo);
    campo_ = new QLineEdit;
    campo_->setObjectName(QStringLiteral("Identificador"));
    campo_->setMinimumHeight(38);
    // Lets eventFilter see F9 and the loss of focus before the field deals with them.
    campo_->installEventFilter(this);
    cl->addWidget(campo_);
    auto* dica = new QLabel(QStringLiteral("[Identificador] + [Enter]"));
    dica->setStyleSheet(QStringLiteral("font-size: 11px; color: #777;"));
    cl->addWidget(dica);
    sugestoes_ = new QListWidget;
    sugestoes_->setObjectName(QStringLiteral("sugestoesAtendimentos"));
    // A click on a suggestion must not take the keyboard away from the field or the page.
    sugestoes_->setFocusPolicy(Qt::NoFocus);
    sugestoes_->setMaximumHeight(220);
    sugestoes_->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid #d0d0d0; border-radius: 6px; background: white; }"
                                             "QListWidget::item { padding: 8px; }"));
    sugestoes_->hide();
    connect(sugestoes_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { escolherSugestao(sugestoes_->row(item)); });
    cl->addWidget(sugestoes_);

    vazio_ = new QLabel(QStringLiteral("Nenhum atendimento adicionado."));
    vazio_->setObjectName(QStringLiteral("NenhumAtendimentoAdicionado"));
    vazio_->setAlignment(Qt::AlignCenter);
    vazio_->setStyleSheet(QStringLiteral("font-size: 15px; color: #555;"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    lista_ = new QWidget;
    lista_->setObjectName(QStringLiteral("listaAtendimentos"));
    listaLayout_ = new QVBoxLayout(lista_);
    listaLayout_->setContentsMargins(0, 8, 0, 8);
    listaLayout_->setSpacing(4);
    scroll->setWidget(lista_);
    // The empty notice and the scroll area share this place; atualizarLista shows one and hides
    // the other.
    cl->addWidget(vazio_, 1);
    cl->addWidget(scroll, 1);

    finalizar_ = new QPushButton(ShortcutText{QStringLiteral("Finalizar"), QStringLiteral("F9")}.value());
    finalizar_->setObjectName(QStringLiteral("BtnFinalizar"));
    finalizar_->setMinimumHeight(44);
    finalizar_->setFocusPolicy(Qt::NoFocus);
    finalizar_->setCursor(Qt::PointingHandCursor);
    connect(finalizar_, &QPushButton::clicked, this, [this] { detach(rodarFinalizacao()); });
    cl->addWidget(finalizar_);

    auto* centro = new QHBoxLayout;
    // With stretches of 1, 100 and 1 the body takes nearly the whole width until it reaches its
    // 640 maximum, and the rest is split evenly on both sides.
    centro->addStretch(1);
    centro->addWidget(corpo, 100);
    centro->addStretch(1);
    col->addLayout(centro, 1);

    connect(campo_, &QLineEdit::textChanged, this, [this] { atualizarSugestoes(); });
    connect(campo_, &QLineEdit::returnPressed, this, [this] {
        // Inside the field: the exact or the only suggestion, silently nothing otherwise.
        try {
            // The field is cleared only after something was added; otherwise the text stays for
            // further typing.
            if (c_->adicionarPelaBusca(campo_->text())) campo_->clear();
        } catch (...) {
            mostrarErro(std::current_exception());
        }
    });
    reacao_ = std::make_unique<Reaction<std::vector<std::shared_ptr<FinalizacaoAtendimentoStore>>>>(
        [this] { return c_->atendimentos.items(); }, [this](const auto&) { atualizarLista(); });
    // Draws the starting state, which need not be empty because the controller may hold rows from
    // an earlier opening.
    atualizarLista();
}

FinalizarAtendimentosPage::~FinalizarAtendimentosPage()
{
    *vivo_ = false;
    // The reaction's callbacks use this page and its widgets, so it has to end before they do.
    reacao_.reset();
    // From now on the controller's ui() throws instead of calling into a destroyed page.
    c_->setUi(nullptr);
}

void FinalizarAtendimentosPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page is shown again after being covered, for instance by the sale screen; the permission
    // check and the initial focus happen only the first time.
    if (verificado_) return;
    verificado_ = true;
    std::weak_ptr<bool> vivo = vivo_;
    // Deferred to the event loop so that the show event finishes before focus moves or a dialog
    // opens.
    QTimer::singleShot(0, this, [this, vivo] {
        if (vivo.expired()) return;
        setFocus();
        try {
            c_->verificarPermissao();
        } catch (...) {
            // Refused before anything is listed; the screen leaves once the message is read.
            detach([](QPointer<FinalizarAtendimentosPage> self, QString texto) -> QCoro::Task<void> {
                // This lambda captures nothing and receives its data as parameters, which are
                // copied into the coroutine frame. Captures would die with the temporary lambda at
                // the first suspension.
                auto mostrando = ErrorDialog::show(self, texto);
                co_await std::move(mostrando);
                // The page may have been destroyed while the message was open.
                if (self) self->fechar();
            }(QPointer<FinalizarAtendimentosPage>(this), ErrorDialog::textOf(std::current_exception())));
        }
    });
}

void FinalizarAtendimentosPage::mostrarErro(std::exception_ptr erro) { detach(ErrorDialog::show(this, ErrorDialog::textOf(erro))); }

// Rebuilds the suggestions from the current text. The widget and ofertas_ are cleared and filled
// together because escolherSugestao uses the row number as an index into ofertas_.
void FinalizarAtendimentosPage::atualizarSugestoes()
{
    sugestoes_->clear();
    ofertas_.clear();
    const QString texto = campo_->text();
    if (texto.trimmed().isEmpty()) {
        sugestoes_->hide();
        return;
    }
    try {
        ofertas_ = c_->buscarAtendimentos(FinalizarAtendimentosController::trataNumeroFiltrado(texto));
    } catch (...) {
        // The dialog runs detached, so the method goes on with no offers and also shows the row
        // saying nothing was found.
        mostrarErro(std::current_exception());
    }
    if (ofertas_.empty()) {
        auto* item = new QListWidgetItem(QStringLiteral("Nenhum atendimento encontrado."));
        // Without flags the notice can be neither selected nor clicked, so it does not pass for an
        // offer.
        item->setFlags(Qt::NoItemFlags);
        sugestoes_->addItem(item);
    }
    for (const auto& o : ofertas_) {
        auto* item = new QListWidgetItem;
        auto* linha = new QWidget;
        auto* hl = new QHBoxLayout(linha);
        hl->setContentsMargins(8, 4, 8, 4);
        const QString cor = o->possuiItens() ? QStringLiteral("#1d1d1f") : kVermelho;
        auto* nome = new QLabel(o->identificadorDisplay());
        nome->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(cor));
        auto* valor = new QLabel(o->valorTotalLiquidoDisplay());
        valor->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(cor));
        hl->addWidget(nome, 1);
        hl->addWidget(valor);
        // The row height of 36 is the figure the total height below is calculated from.
        item->setSizeHint(QSize(10, 36));
        sugestoes_->addItem(item);
        sugestoes_->setItemWidget(item, linha);
    }
    // Three offers give 36 * 3 + 6 = 114 pixels, and the notice alone gives 42. Six offers would
    // need 222, so the height stops at 220 and the list scrolls.
    sugestoes_->setFixedHeight(std::min(220, 36 * std::max<int>(1, static_cast<int>(ofertas_.size())) + 6));
    sugestoes_->show();
}

void FinalizarAtendimentosPage::escolherSugestao(int linha)
{
    // With no offers the only row is the notice, whose index 0 is already out of range here.
    if (linha < 0 || linha >= static_cast<int>(ofertas_.size())) return;
    try {
        // The pointer is passed by value, which matters: adding changes the list, and the
        // resulting refresh clears ofertas_ while the call is still running.
        c_->adicionar(ofertas_[static_cast<std::size_t>(linha)]);
        campo_->clear();
    } catch (...) {
        mostrarErro(std::current_exception());
    }
}

// Discards all rows and builds them again from the controller's list, then brings everything that
// depends on it up to date: the empty notice, the scroll area, the button and the suggestions.
void FinalizarAtendimentosPage::atualizarLista()
{
    while (QLayoutItem* item = listaLayout_->takeAt(0)) {
        // The rebuild can be started by a click on a row's own Remover button, so the row is
        // deleted later, once that click has been handled. The final stretch has no widget, hence
        // the check.
        if (item->widget()) item->widget()->deleteLater();
        // takeAt hands the layout item over to the caller, so it has to be freed here.
        delete item;
    }
    const auto& itens = c_->atendimentos.items();
    for (const auto& a : itens) {
        auto* linha = new QFrame;
        // Identifiers such as "#B" cannot name a style selector: the frame is styled by a fixed name.
        linha->setObjectName(QStringLiteral("linhaAtendimento"));
        // Carries the identifier that the fixed object name cannot.
        linha->setProperty("identificador", a->identificador());
        linha->setStyleSheet(QStringLiteral("QFrame#linhaAtendimento { background: white; border: 1px solid #e3e3e3; border-radius: 8px; }"));
        auto* hl = new QHBoxLayout(linha);
        hl->setContentsMargins(12, 6, 6, 6);
        const QString cor = a->possuiItens() ? QStringLiteral("#1d1d1f") : kVermelho;
        auto* nome = new QLabel(a->identificadorDisplay());
        nome->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 500;").arg(cor));
        auto* valor = new QLabel(a->valorTotalLiquidoDisplay());
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valor->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(cor));
        auto* remover = new QToolButton;
        remover->setObjectName(QStringLiteral("Remover"));
        remover->setToolTip(QStringLiteral("Remover"));
        remover->setIcon(AppIcons::icon(AppIcons::Kind::close, QColor(0x55, 0x55, 0x55), 20));
        remover->setAutoRaise(true);
        remover->setFocusPolicy(Qt::NoFocus);
        // Held weakly so the button does not keep a removed attendance alive. While the row is
        // listed, lock returns the same pointer that removerAtendimento looks for.
        std::weak_ptr<FinalizacaoAtendimentoStore> fraco = a;
        connect(remover, &QToolButton::clicked, this, [this, fraco] {
            if (auto a = fraco.lock()) c_->removerAtendimento(a);
        });
        hl->addWidget(nome, 1);
        hl->addWidget(valor);
        hl->addWidget(remover);
        listaLayout_->addWidget(linha);
    }
    // Takes up the remaining height so that a few rows stay at the top.
    listaLayout_->addStretch(1);
    const bool vazia = itens.empty();
    vazio_->setVisible(vazia);
    // The list's parent is the scroll area's viewport, and the viewport's parent is the scroll
    // area itself, which is what must be hidden.
    lista_->parentWidget()->parentWidget()->setVisible(!vazia);
    finalizar_->setEnabled(!vazia);
    // Listed attendances are left out of the offers, so adding or removing one changes what the
    // current text should suggest.
    atualizarSugestoes();
}

bool FinalizarAtendimentosPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == campo_ && event->type() == QEvent::FocusOut) {
        std::weak_ptr<bool> vivo = vivo_;
        // Waits until the focus change is complete, since only then is the new focus widget known.
        QTimer::singleShot(0, this, [this, vivo] {
            // Nothing is taken back while a dialog is open, the page is hidden or the field has
            // regained focus.
            if (vivo.expired() || campo_->hasFocus() || ModalRoute::top() || !isVisible()) return;
            QWidget* f = QApplication::focusWidget();
            // If focus left the page altogether, the page takes it so that typing and scanning
            // keep arriving. Focus on another widget inside the page is respected.
            if (!f || !isAncestorOf(f)) setFocus();
        });
    }
    // F9 is handled here and consumed. If it went on, the field would ignore it and Qt would pass
    // it up to the page, starting the closing twice.
    if (watched == campo_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F9) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FinalizarAtendimentosPage::keyPressEvent(QKeyEvent* event)
{
    // A held key counts once, so F9 cannot start several closings and a character is not repeated.
    if (event->isAutoRepeat()) return;
    const int k = event->key();
    if (k == Qt::Key_F9) {
        // The same condition that enables the button, as the shortcut does not go through it.
        if (c_->temAtendimentos()) detach(rodarFinalizacao());
        event->accept();
        return;
    }
    // Keys that reach this point with the field focused were already seen by it. QLineEdit emits
    // returnPressed for Enter and still passes the key on, so without this the text would be
    // submitted a second time.
    if (campo_->hasFocus()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // Stricter than Enter inside the field: submeter needs the exact identifier and reports an
        // error when it is not found.
        detach(submeter());
    } else if (k == Qt::Key_Backspace) {
        const QString t = campo_->text();
        // "123" becomes "12". Blank text is left as it is, but the key still counts as handled.
        if (!t.trimmed().isEmpty()) campo_->setText(t.left(t.size() - 1));
    } else if (produzCaractere(event)) {
        // Appends at the end whatever the cursor position; the text change then refreshes the
        // suggestions.
        campo_->setText(campo_->text() + event->text());
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

QCoro::Task<void> FinalizarAtendimentosPage::submeter()
{
    const QString texto = campo_->text();
    if (texto.trimmed().isEmpty()) co_return;
    // The exception is kept for later because co_await is not allowed inside a catch block.
    std::exception_ptr falha;
    try {
        c_->adicionarAtendimento(texto);
        campo_->clear();
    } catch (...) {
        falha = std::current_exception();
    }
    // A failed submit keeps the text in the field.
    if (falha) {
        auto mostrando = ErrorDialog::show(this, ErrorDialog::textOf(falha));
        co_await std::move(mostrando);
    }
}

QCoro::Task<void> FinalizarAtendimentosPage::rodarFinalizacao()
{
    // The coroutine holds its own reference to the controller, and the page only through a
    // QPointer, because a successful closing may remove the page before control returns here.
    auto c = c_;
    QPointer<FinalizarAtendimentosPage> self(this);
    std::exception_ptr falha;
    try {
        auto rodando = c->finalizarAtendimentos();
        co_await std::move(rodando);
    } catch (...) {
        falha = std::current_exception();
    }
    // With the page gone there is nothing to show the dialog on, and the failure is dropped.
    if (falha && self) {
        auto mostrando = ErrorDialog::show(self, falha);
        co_await std::move(mostrando);
    }
}

QCoro::Task<void> FinalizarAtendimentosPage::emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao)
{
    // The lambda holds its own copy of the operation and ignores the dialog's controller, so the
    // message stays unchanged while it runs.
    auto rodando = LoadingDialog::inProgress<void>(this, mensagem, [operacao](LoadingDialogController&) { return operacao(); });
    co_await std::move(rodando);
}

QCoro::Task<void> FinalizarAtendimentosPage::abrirPdv(std::shared_ptr<VendaStore> venda)
{
    auto r = amb_.router.lock();
    // Without a router this returns at once, and the controller carries on as if the sale screen
    // had been closed.
    if (!r) co_return;
    // The sale travels as a shared pointer inside the route arguments, so the sale screen works on
    // the same object the closing produced.
    auto aberta = r->push(QStringLiteral("/pdv/"), {{QStringLiteral("tipoVenda"), static_cast<int>(EnumTipoVenda::atendimento)},
                                                    {QStringLiteral("venda"), QVariant::fromValue(venda)}});
    co_await std::move(aberta);
}

void FinalizarAtendimentosPage::fechar()
{
    auto r = amb_.router.lock();
    // Pops only while this page is the current one; otherwise the screen on top of it would be
    // closed instead.
    if (r && r->currentPage() == this) r->pop();
}
