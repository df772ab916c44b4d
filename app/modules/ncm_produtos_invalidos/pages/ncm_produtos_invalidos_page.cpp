/*
 * Shows the products with an invalid NCM as a searchable, tickable list, and lets the user give
 * the ticked ones a new code and save. User input goes to the controller's stores, and reactions
 * on those stores redraw the widgets: one rebuilds the rows, one refreshes ticks and codes, one
 * switches between spinner, list and empty notice. Row i of the list widget stands for entry i of
 * the displayed products, which the handlers depend on. Dialogs and saving run as detached
 * coroutines that check whether the page still exists after each wait.
 */
#include "modules/ncm_produtos_invalidos/pages/ncm_produtos_invalidos_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/ncm_produtos_invalidos/controllers/ncm_produtos_invalidos_controller.h"
#include "modules/ncm_produtos_invalidos/stores/produto_alteracao_ncm_store.h"
#include "shared/stores/reactions.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/editar_ncm_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"

namespace {

// Item data roles, starting past Qt::UserRole to stay clear of Qt's own. Each text is stored apart
// because the delegate draws it at its own place.
enum Papel { kTitulo = Qt::UserRole + 1, kGrupo, kSubgrupo, kNcm, kCodigos };
constexpr int kMargem = 12;
constexpr int kMaxLinhasTitulo = 3;

QString textoNcm(const std::optional<QString>& ncm)
{
    // A code made only of blanks counts as missing.
    return ncm && !ncm->trimmed().isEmpty() ? QStringLiteral("NCM: ") + *ncm + QLatin1Char(' ') : QStringLiteral("Sem NCM");
}

QString textoCodigos(const ProdutoDto& p)
{
    QStringList codigos;
    for (const ProdCodBarrasDto& c : p.codigosBarras) codigos << QLatin1Char(' ') + c.codigoBarra.value_or(QString());
    return codigos.isEmpty() ? QStringLiteral("Sem cód. de barras") : QStringLiteral("Cód. barras:") + codigos.join(QStringLiteral(", "));
}

// The description in at most three lines, the last cut with an ellipsis.
QStringList linhasTitulo(const QString& texto, const QFont& fonte, int largura)
{
    QStringList linhas;
    QTextLayout layout(texto, fonte);
    QTextOption o;
    // Prefers breaking between words, but splits a single word that is wider than the row.
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(o);
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        // The width must be set before the line's length is read, since it decides how much text
        // the line takes.
        l.setLineWidth(largura);
        // With two lines already stored, the third takes all the text left, not just its own
        // share, so the ellipsis appears when that rest does not fit. Line breaks inside it are
        // collapsed to spaces.
        if (linhas.size() == kMaxLinhasTitulo - 1) {
            linhas << QFontMetrics(fonte).elidedText(texto.mid(l.textStart()).simplified(), Qt::ElideRight, largura);
            break;
        }
        linhas << texto.mid(l.textStart(), l.textLength()).trimmed();
    }
    layout.endLayout();
    return linhas;
}

class LinhaDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text cleared, the style draws only the background, the selection and the check
        // box; the texts are painted by hand below.
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* st = w ? w->style() : QApplication::style();
        st->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        const QRect r = textoRect(opt);
        p->save();
        p->setPen(QColor(0x21, 0x21, 0x21));
        QFont titulo = opt.font;
        titulo.setPixelSize(15);
        p->setFont(titulo);
        const QFontMetrics mt(titulo);
        int y = r.top();
        for (const QString& l : linhasTitulo(index.data(kTitulo).toString(), titulo, r.width())) {
            p->drawText(QRect(r.left(), y, r.width(), mt.height()), Qt::AlignLeft | Qt::AlignVCenter, l);
            y += mt.height();
        }
        QFont menor = opt.font;
        menor.setPixelSize(13);
        p->setFont(menor);
        p->setPen(QColor(0x61, 0x61, 0x61));
        const QFontMetrics mm(menor);
        // Draws one line with a left and a right text and moves y down, so the calls must follow
        // the order on screen.
        auto linha = [&](const QString& esquerda, const QString& direita) {
            const QRect lr(r.left(), y + 2, r.width(), mm.height());
            // The right text gets the width it needs, up to two thirds of the row. In a row 300
            // wide, a right text of 250 asks for 254 and gets 200, leaving the left one 300 - 200
            // - 8 = 92.
            const int dw = qMin(mm.horizontalAdvance(direita) + 4, r.width() * 2 / 3);
            p->drawText(lr.adjusted(0, 0, -dw - 8, 0), Qt::AlignLeft | Qt::AlignVCenter, mm.elidedText(esquerda, Qt::ElideRight, r.width() - dw - 8));
            p->drawText(lr, Qt::AlignRight | Qt::AlignVCenter, mm.elidedText(direita, Qt::ElideRight, dw));
            y += mm.height() + 2;
        };
        linha(index.data(kGrupo).toString(), index.data(kNcm).toString());
        linha(index.data(kSubgrupo).toString(), index.data(kCodigos).toString());
        p->restore();
    }

    // Must use the same fonts, text width and spacing as paint(), or rows are cut off or leave
    // gaps.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QFont titulo = opt.font;
        titulo.setPixelSize(15);
        QFont menor = opt.font;
        menor.setPixelSize(13);
        const int largura = textoRect(opt).width();
        const auto n = linhasTitulo(index.data(kTitulo).toString(), titulo, largura).size();
        // At least one title line is reserved. With two title lines of 18 pixels and a small font
        // of 15, this gives 36 + 2 * 17 = 70, and the margins bring the row to 94.
        const int h = static_cast<int>(qMax<qsizetype>(1, n)) * QFontMetrics(titulo).height() + 2 * (QFontMetrics(menor).height() + 2);
        return {0, h + 2 * kMargem};
    }

private:
    // Area left for the texts, shared by painting and measuring so that both wrap the title at the
    // same width.
    static QRect textoRect(const QStyleOptionViewItem& opt)
    {
        const QWidget* w = opt.widget;
        QStyle* st = w ? w->style() : QApplication::style();
        const QRect check = st->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        QRect r = opt.rect;
        // The rows take the viewport's width: a description wraps instead of scrolling sideways.
        if (const auto* v = qobject_cast<const QAbstractScrollArea*>(w)) r.setWidth(v->viewport()->width());
        // The text starts after the check box with a margin on either side of it: a box 16 wide
        // shifts it by 16 + 24 = 40.
        return r.adjusted(check.width() + 2 * kMargem, kMargem, -kMargem, -kMargem);
    }
};

}  // namespace

NcmProdutosInvalidosPage::NcmProdutosInvalidosPage(std::shared_ptr<NcmProdutosInvalidosController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), reacoes_(std::make_unique<Reactions<QString>>())
{
    setObjectName(QStringLiteral("ncmProdutosInvalidosPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    salvar_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Btn salvar"));
    salvar_->setFocusPolicy(Qt::StrongFocus);
    // The click handler cannot wait for a coroutine, so the save is started and left to run by
    // itself.
    connect(salvar_, &QToolButton::clicked, this, [this] { detach(salvarDaBarra()); });
    NcmProdutosInvalidosController* c = controller_.get();
    // A null string means no search and becomes nullopt, for which the controller shows the whole
    // list.
    bar_ = new SearchBarWidget(QStringLiteral("Verificação de NCM"), QStringLiteral("Digite para buscar"),
                               [c](const QString& t) { c->search(t.isNull() ? std::nullopt : std::optional<QString>(t)); }, {salvar_});
    col->addWidget(bar_);

    corpo_ = new QStackedWidget;
    carregando_ = new QWidget;
    auto* cl = new QVBoxLayout(carregando_);
    cl->addStretch(1);
    cl->addWidget(new CircularProgress, 0, Qt::AlignHCenter);
    cl->addStretch(1);
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum produto encontrado"));
    listaPane_ = new QWidget;
    auto* lv = new QVBoxLayout(listaPane_);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    auto* titulo = new QLabel(QStringLiteral("Lista de produtos com NCM inválido"));
    titulo->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px; color: black; padding: 12px 12px 4px 12px;"));
    todos_ = new QCheckBox(QStringLiteral("Selecionar todos"));
    todos_->setStyleSheet(QStringLiteral("QCheckBox { padding: 10px 12px; } QCheckBox:focus { background: #E8E6F4; }"));
    // Uses clicked, which setChecked() does not emit, so updating this box from the rows cannot
    // tick or untick them in return.
    connect(todos_, &QCheckBox::clicked, this, [c](bool marcado) {
        action([&] {
            // Only the displayed products change; those hidden by a search keep their ticks.
            for (const auto& s : c->produtosDisplayed.peek()) s->setSelecionado(marcado);
        });
    });
    lista_ = new QListWidget;
    lista_->setObjectName(QStringLiteral("produtosNcmInvalido"));
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setItemDelegate(new LinhaDelegate(lista_));
    lista_->setUniformItemSizes(false);
    lista_->setResizeMode(QListView::Adjust);
    lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid #E0E0E0; } "
                                         "QListWidget::item:selected { background: #E8E6F4; }"));
    // Carries a tick made in the list over to its store. The refresh methods block the list's
    // signals, so their own writes do not come back here.
    connect(lista_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const auto& exibidos = controller_->produtosDisplayed.peek();
        const int i = lista_->row(item);
        // The row number is the index into the displayed products, checked in case the two lengths
        // differ.
        if (i >= 0 && static_cast<size_t>(i) < exibidos.size()) exibidos[static_cast<size_t>(i)]->setSelecionado(item->checkState() == Qt::Checked);
    });
    lv->addWidget(titulo);
    lv->addWidget(todos_);
    lv->addWidget(lista_, 1);
    corpo_->addWidget(carregando_);
    corpo_->addWidget(listaPane_);
    corpo_->addWidget(vazio_);
    col->addWidget(corpo_, 1);

    // Belongs to the page but to no layout, so it floats over the list and resizeEvent() has to
    // place it.
    editar_ = new QToolButton(this);
    editar_->setObjectName(QStringLiteral("FAB"));
    editar_->setToolTip(QStringLiteral("Alterar NCM"));
    editar_->setAccessibleName(QStringLiteral("Alterar NCM"));
    editar_->setIcon(AppIcons::icon(AppIcons::Kind::edit, QColor::fromRgba(AppTheme::current().fontInSecondaryColor), 26));
    editar_->setIconSize(QSize(26, 26));
    editar_->setFixedSize(56, 56);
    editar_->setCursor(Qt::PointingHandCursor);
    editar_->hide();
    connect(editar_, &QToolButton::clicked, this, [this] { detach(editarSelecionados()); });

    // The key joins the store addresses in display order. It changes when products enter, leave or
    // move, but not on a tick or a new code, which need no rebuild.
    reacoes_->add(
        [c] {
            QString ids;
            for (const auto& s : c->produtosDisplayed()) ids += QString::number(reinterpret_cast<quintptr>(s.get()), 16) + u',';
            return ids;
        },
        [this](const QString&) { reconstruir(); });
    // The key holds each product's tick and code: a ticked one with code 123 followed by an
    // unticked one without a code gives "1123|0|". A change here only refreshes the existing rows,
    // keeping the current row and scroll position.
    reacoes_->add(
        [c] {
            QString estado;
            for (const auto& s : c->produtosDisplayed()) estado += (s->selecionado() ? u'1' : u'0') + s->ncm().value_or(QString()) + u'|';
            return estado;
        },
        [this](const QString&) { atualizarLinhas(); });
    reacoes_->add([c] { return c->loading() ? QStringLiteral("1") : QStringLiteral("0"); }, [this](const QString&) { atualizarEstado(); });
    // Brings the widgets in line with the controller's present state, before anything is loaded.
    reconstruir();
    atualizarEstado();
}

NcmProdutosInvalidosPage::~NcmProdutosInvalidosPage() = default;

QString NcmProdutosInvalidosPage::estado() const
{
    if (corpo_->currentWidget() == carregando_) return QStringLiteral("loading");
    return corpo_->currentWidget() == listaPane_ ? QStringLiteral("rows") : QStringLiteral("empty");
}

void NcmProdutosInvalidosPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing loads. Showing the page again must not reload, as that would replace
    // the stores and lose unsaved codes.
    if (aberta_) return;
    aberta_ = true;
    recarregar();
}

void NcmProdutosInvalidosPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the button 24 pixels from the bottom right corner: on a page of 800 by 600, its 56
    // pixel square goes to 720, 520.
    editar_->move(width() - editar_->width() - 24, height() - editar_->height() - 24);
    editar_->raise();
}

void NcmProdutosInvalidosPage::recarregar()
{
    // The page and controller are passed as parameters, which are copied into the coroutine frame;
    // captures would die with this temporary lambda. The shared pointer keeps the controller alive
    // if the page closes during the load.
    detach([](QPointer<NcmProdutosInvalidosPage> self, std::shared_ptr<NcmProdutosInvalidosController> c) -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            co_await c->load();
        } catch (...) {
            // The language forbids co_await inside a catch block, so the exception is kept and
            // shown afterwards.
            erro = std::current_exception();
        }
        if (erro && self) co_await ErrorDialog::show(self, erro);
    }(QPointer<NcmProdutosInvalidosPage>(this), controller_));
}

void NcmProdutosInvalidosPage::reconstruir()
{
    // Filling the rows would otherwise emit itemChanged and write half-built ticks back to the
    // stores.
    const QSignalBlocker bloqueio(lista_);
    lista_->clear();
    for (const auto& s : controller_->produtosDisplayed.peek()) {
        const ProdutoDto& p = s->produto();
        // Creating the item with the list as parent appends it, so rows follow the order of the
        // displayed products.
        auto* item = new QListWidgetItem(lista_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(kTitulo, p.descricao.value_or(QString()));
        item->setData(kGrupo, p.prodGrupo->descricao.value_or(QString()));
        item->setData(kSubgrupo, p.prodSubgrupo->descricao.value_or(QString()));
        item->setData(kCodigos, textoCodigos(p));
    }
    atualizarLinhas();
    // Gives keyboard users a current row to start from, without selecting it.
    if (lista_->count() > 0 && !lista_->currentItem()) lista_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    atualizarEstado();
}

void NcmProdutosInvalidosPage::atualizarLinhas()
{
    const QSignalBlocker bloqueio(lista_);
    const auto& exibidos = controller_->produtosDisplayed.peek();
    bool algum = false;
    bool todos = !exibidos.empty();
    // Bounded by both lengths, because this can run while the rows do not yet match the displayed
    // products.
    for (size_t i = 0; i < exibidos.size() && static_cast<int>(i) < lista_->count(); ++i) {
        const auto& s = exibidos[i];
        QListWidgetItem* item = lista_->item(static_cast<int>(i));
        const bool marcado = s->selecionado.peek();
        algum = algum || marcado;
        todos = todos && marcado;
        item->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
        const QString ncm = textoNcm(s->ncm.peek());
        item->setData(kNcm, ncm);
        // The painted texts are not item text, so screen readers are given the title and code
        // here.
        item->setData(Qt::AccessibleTextRole, item->data(kTitulo).toString() + QStringLiteral(", ") + ncm);
    }
    todos_->setChecked(todos);
    // Follows the displayed rows only: a ticked product hidden by a search does not bring the
    // button up, though it still receives the code when the button is used.
    editar_->setVisible(algum);
    if (algum) editar_->raise();
}

void NcmProdutosInvalidosPage::atualizarEstado()
{
    // Loading takes precedence over the contents, so the spinner shows even if older rows are
    // still there.
    if (controller_->loading.peek()) corpo_->setCurrentWidget(carregando_);
    else corpo_->setCurrentWidget(controller_->produtosDisplayed.peek().empty() ? static_cast<QWidget*>(vazio_) : listaPane_);
}

QCoro::Task<void> NcmProdutosInvalidosPage::editarSelecionados()
{
    QPointer<NcmProdutosInvalidosPage> self(this);
    std::exception_ptr erro;
    try {
        const std::optional<QString> codigo = co_await EditarNcmDialog::show(this);
        // The page may have been destroyed while the dialog was open, so nothing of it is touched
        // before this test.
        if (!self) co_return;
        // A missing or blank answer needs no test here, since the controller ignores it.
        controller_->alterarNcmProdutosSelecionados(codigo);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
    // Focus goes back to the list after success, cancelling or an error, so keyboard use can go
    // on.
    if (self) self->lista_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> NcmProdutosInvalidosPage::salvarDaBarra()
{
    QPointer<NcmProdutosInvalidosPage> self(this);
    // A reference of its own, so that the save can finish even if the page is closed meanwhile.
    auto c = controller_;
    std::exception_ptr erro;
    try {
        // Kept in a local variable because the inner coroutine reads its capture from this object,
        // which must live until the wait below ends.
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) -> QCoro::Task<void> {
            co_await c->salvar();
        };
        co_await LoadingDialog::inProgress<void>(this, QStringLiteral("Salvando produtos..."), op);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        co_await ErrorDialog::show(self, erro);
        // After a failed save the list is not reloaded, so the new codes stay and can be saved
        // again.
        co_return;
    }
    co_await SuccessDialog::ok(self, QStringLiteral("Salvo com sucesso"));
    if (!self) co_return;
    // The products whose code the table knows now leave the list.
    c->produtosDisplayed = std::vector<NcmProdutosInvalidosController::Store>{};
    // Loading builds new stores, so the saved products are checked afresh against the service.
    self->recarregar();
}

// Answers at once. With unsaved codes it refuses and opens the confirmation, which leaves the page
// itself later if the user so decides.
bool NcmProdutosInvalidosPage::podeSair()
{
    if (!controller_->changed()) return true;
    // A second attempt to leave while the confirmation is open does not open another.
    if (!saindo_) detach(sair());
    return false;
}

QCoro::Task<void> NcmProdutosInvalidosPage::sair()
{
    QPointer<NcmProdutosInvalidosPage> self(this);
    saindo_ = true;
    // Shared between this coroutine and the save callback, and set only once the save has returned
    // without an exception.
    auto salvo = std::make_shared<bool>(false);
    auto c = controller_;
    FormConfirmationWidget sheet;
    sheet.onSave = [self, c, salvo]() -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            co_await c->salvar();
            *salvo = true;
        } catch (...) {
            erro = std::current_exception();
        }
        // The flag is still false here after a failure, so a failed save alone does not close the
        // page.
        if (erro && self) co_await ErrorDialog::show(self, erro);
    };
    const bool descartar = co_await sheet.show(this);
    if (!self) co_return;
    if (*salvo) co_await SuccessDialog::ok(self, QStringLiteral("Salvo com sucesso"));
    if (!self) co_return;
    // Cleared before deciding, so a user who stays is asked again at the next attempt to leave.
    self->saindo_ = false;
    // Leaves after a discard or a successful save, and only while this page is the current one;
    // otherwise pop() would close a different page.
    if (descartar || *salvo)
        if (Router* r = Router::of(self); r && r->currentPage() == self) r->pop();
}
