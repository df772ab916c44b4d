/*
 * Shows the multi-select page: a search bar over a list with painted checkboxes, and a stack that
 * switches between loading, rows and empty. The constructor builds the widgets and starts init,
 * which passes the caller's filters to the controller and loads the rows. Clicks and keys go
 * through alternar or eventFilter to the controller, which owns the ticks; the model reads them
 * from there and keeps no copy. Leaving goes through confirmar, which returns the rows, or through
 * podeSair and sair, which ask first when something changed. Coroutines check a QPointer after
 * each wait, since the page may be gone by then.
 */
#include "modules/produto/pages/busca/selecionar/produto_selecionar_page.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/produto/pages/busca/selecionar/produto_selecionar_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "utilvano/extensions/double_extension.h"

namespace {
constexpr int kAlturaTodos = 40;
constexpr int kAlturaLinha = 58;
// Taller than a normal row because paint adds a third text line, "Multissabor".
constexpr int kAlturaLinhaMulti = 76;
constexpr int kMargemCheck = 8;

// Carries the caller's refusal out of the loading dialog, so confirmar can tell it from a real
// error and show no message.
class Cancelado : public std::exception {};
}  // namespace

// Row 0 is "Selecionar todos", then one row per shown product.
class ProdutoSelecionarPage::Model : public QAbstractListModel {
public:
    Model(ProdutoSelecionarController* c, QObject* parent) : QAbstractListModel(parent), c_(c) {}
    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid()) return 0;
        const size_t n = c_->produtosDisplayed.items().size();
        return n == 0 ? 0 : int(n) + 1;
    }
    std::shared_ptr<ProdutoSelecionarStore> linha(int row) const
    {
        const auto& itens = c_->produtosDisplayed.items();
        return row >= 1 && size_t(row) <= itens.size() ? itens[size_t(row - 1)] : nullptr;
    }
    bool marcado(int row) const
    {
        if (row == 0) return c_->todosSelecionados();
        auto l = linha(row);
        return l && l->selecionado.peek();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            if (index.row() == 0) return QStringLiteral("Selecionar todos");
            auto l = linha(index.row());
            return l ? l->produto.descricao.value_or(QString()) : QString();
        }
        if (role == Qt::CheckStateRole) return marcado(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    }
    // The rows live in the controller, so a view learns of a changed list only through this reset.
    // The reset also drops the view's current row, so set that afterwards.
    void recarregar()
    {
        beginResetModel();
        endResetModel();
    }
    void marcasMudaram()
    {
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    }

private:
    ProdutoSelecionarController* c_;
};

class ProdutoSelecionarPage::Delegate : public QStyledItemDelegate {
public:
    // Both pointers are borrowed: the settings and the model must outlive the delegate.
    Delegate(const ProdutoSelecionarDto* dto, Model* model, QObject* parent) : QStyledItemDelegate(parent), dto_(dto), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() == 0) return {option.rect.width(), kAlturaTodos};
        auto l = model_->linha(index.row());
        const bool multi = l && l->produto.tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor;
        return {option.rect.width(), multi ? kAlturaLinhaMulti : kAlturaLinha};
    }
    // The view toggles on click and on the keys; the default handling would toggle twice.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override { return false; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        const QRect r = option.rect;
        QColor fundo = Qt::transparent;
        // Selection wins over hover; otherwise the background stays transparent and nothing is
        // filled.
        if (option.state & QStyle::State_Selected) fundo = AppTheme::primary().lighter(190);
        else if (option.state & QStyle::State_MouseOver) fundo = QColor(0xF5, 0xF5, 0xF5);
        if (fundo.alpha() > 0) p->fillRect(r, fundo);

        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        QStyleOptionButton check;
        const int lado = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
        check.rect = QRect(r.x() + kMargemCheck, r.y() + (index.row() == 0 ? (r.height() - lado) / 2 : 12), lado, lado);
        check.state = QStyle::State_Enabled | (model_->marcado(index.row()) ? QStyle::State_On : QStyle::State_Off);
        check.palette = option.palette;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, p, w);

        const int x = check.rect.right() + 16;
        const QRect area(x, r.y(), r.right() - x - 8, r.height());
        QFont fonte = option.font;
        const QColor texto = AppTheme::font();
        p->setPen(texto);
        if (index.row() == 0) {
            p->setFont(fonte);
            p->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Selecionar todos"));
            // Each early return needs its own restore to balance the save above.
            p->restore();
            return;
        }
        auto l = model_->linha(index.row());
        if (!l) {
            p->restore();
            return;
        }
        const ProdutoDto& produto = l->produto;
        const bool multi = produto.tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor;
        const QFontMetrics fm(fonte);
        const int linha1 = r.y() + 8;
        const int altura = fm.height();
        QString preco;
        if (!multi) preco = dto_->preco(produto);
        // Reserves the price's width plus a gap of 12, so a long description is cut with an
        // ellipsis before it runs under the price. A multi-flavour row has no price and uses the
        // full width.
        const int largPreco = preco.isEmpty() ? 0 : fm.horizontalAdvance(preco) + 12;
        p->setFont(fonte);
        p->drawText(QRect(area.x(), linha1, area.width() - largPreco, altura), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(produto.descricao.value_or(QString()), Qt::ElideRight, area.width() - largPreco));
        if (!preco.isEmpty()) p->drawText(QRect(area.x(), linha1, area.width(), altura), Qt::AlignRight | Qt::AlignVCenter, preco);

        QFont pequena = fonte;
        // A font sized in pixels reports a point size of -1, hence the fixed 9. A font of 10
        // points gives 8.8.
        pequena.setPointSizeF(fonte.pointSizeF() > 0 ? fonte.pointSizeF() * 0.88 : 9);
        const QFontMetrics fmp(pequena);
        p->setFont(pequena);
        QColor apagado = texto;
        apagado.setAlpha(150);
        p->setPen(apagado);
        QString estoque;
        if (!multi) {
            // The stock uses the unit's own decimal places, with none set counting as 0.
            const int casas = produto.prodUnidade->numeroCasasDecimais.value_or(0);
            estoque = DoubleExtension::numberFormat(produto.qtdEstoque, casas).trimmed() + QLatin1Char(' ') +
                      produto.prodUnidade->descricao.value_or(QString());
        }
        // The second line shares its width like the first: the stock sits on the right and the
        // group text is shortened to fit beside it.
        const int largEstoque = estoque.isEmpty() ? 0 : fmp.horizontalAdvance(estoque) + 12;
        const int linha2 = linha1 + altura + 4;
        const QString grupo = produto.prodGrupo->descricao.value_or(QString()) + QStringLiteral(" - ") +
                              produto.prodSubgrupo->descricao.value_or(QString());
        p->drawText(QRect(area.x(), linha2, area.width() - largEstoque, fmp.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fmp.elidedText(grupo, Qt::ElideRight, area.width() - largEstoque));
        if (!estoque.isEmpty())
            p->drawText(QRect(area.x(), linha2, area.width(), fmp.height()), Qt::AlignRight | Qt::AlignVCenter, estoque);
        if (multi)
            p->drawText(QRect(area.x(), linha2 + fmp.height() + 4, area.width(), fmp.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        fmp.elidedText(QStringLiteral("Multissabor"), Qt::ElideRight, area.width()));
        p->setPen(QColor(0xE0, 0xE0, 0xE0));
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p->restore();
    }

private:
    const ProdutoSelecionarDto* dto_;
    Model* model_;
};

// Takes over the settings, the callback and a share of the controller. The controller need not be
// loaded beforehand, since init does that.
ProdutoSelecionarPage::ProdutoSelecionarPage(ProdutoSelecionarDto dto, ProdutoSelecionarOnSave onSave,
                                             std::shared_ptr<ProdutoSelecionarController> controller, QWidget* parent)
    : QWidget(parent), dto_(std::move(dto)), onSave_(std::move(onSave)), c_(std::move(controller))
{
    setObjectName(QStringLiteral("ProdutoSelecionarPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* barra = new QWidget;
    barra->setObjectName(QStringLiteral("appBar"));
    barra->setAttribute(Qt::WA_StyledBackground);
    auto* linhaBarra = new QHBoxLayout(barra);
    linhaBarra->setContentsMargins(0, 0, 8, 0);
    linhaBarra->setSpacing(0);
    // Callbacks hold this guarded pointer, which turns null when the page is destroyed.
    QPointer<ProdutoSelecionarPage> self(this);
    busca_ = new SearchBarWidget(dto_.titulo, QStringLiteral("Digite para buscar"), [self](const QString& t) {
        // A repeated notification with the same text is dropped, so the list is not filtered again
        // for nothing.
        if (!self || t == self->ultimaBusca_) return;
        self->ultimaBusca_ = t;
        self->c_->search(t);
        self->atualizarCorpo();
    });
    linhaBarra->addWidget(busca_, 1);
    confirmar_ = AppBarWidget::action(int(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Btn salvar"));
    // The click handler cannot wait, so the coroutine is started detached; confirmar itself
    // ignores a second click while it runs.
    connect(confirmar_, &QToolButton::clicked, this, [this] { detach(confirmar()); });
    linhaBarra->addWidget(confirmar_);
    col->addWidget(barra);

    auto* conteudo = new QWidget;
    auto* ccol = new QVBoxLayout(conteudo);
    ccol->setContentsMargins(15, 0, 15, 15);
    corpo_ = new QStackedWidget;
    loading_ = new LoadWidget(true);
    corpo_->addWidget(loading_);
    linhas_ = new QWidget;
    auto* lcol = new QVBoxLayout(linhas_);
    lcol->setContentsMargins(0, 15, 0, 0);
    lcol->setSpacing(0);
    auto* instrucao = new QLabel(dto_.instrucao);
    instrucao->setObjectName(QStringLiteral("instrucao"));
    instrucao->setWordWrap(true);
    lcol->addWidget(instrucao);
    lcol->addSpacing(15);
    lista_ = new QListView;
    lista_->setObjectName(QStringLiteral("listaProdutosSelecionar"));
    lista_->setMouseTracking(true);
    lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setCursor(Qt::PointingHandCursor);
    model_ = new Model(c_.get(), this);
    lista_->setModel(model_);
    // The delegate points at the page's dto_ member, so that member must stay in place while the
    // list exists.
    lista_->setItemDelegate(new Delegate(&dto_, model_, lista_));
    // The list and the search field both send their keys to eventFilter, which tells them apart by
    // the watched object.
    lista_->installEventFilter(this);
    busca_->field()->installEventFilter(this);
    connect(lista_, &QListView::clicked, this, [this](const QModelIndex& i) { alternar(i.row()); });
    lcol->addWidget(lista_, 1);
    corpo_->addWidget(linhas_);
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum produto cadastrado."));
    corpo_->addWidget(vazio_);
    ccol->addWidget(corpo_, 1);
    col->addWidget(conteudo, 1);

    if (dto_.produtoBase) {
        // Child of the page and outside the layouts, so that it can float over the list;
        // resizeEvent places it.
        fab_ = new QToolButton(this);
        fab_->setObjectName(QStringLiteral("FAB"));
        fab_->setToolTip(QStringLiteral("Novo produto"));
        fab_->setAccessibleName(QStringLiteral("Novo produto"));
        fab_->setIcon(AppIcons::icon(AppIcons::Kind::add, QColor::fromRgba(AppTheme::current().fontInSecondaryColor), 26));
        fab_->setIconSize(QSize(26, 26));
        fab_->setFixedSize(56, 56);
        fab_->setCursor(Qt::PointingHandCursor);
        connect(fab_, &QToolButton::clicked, this, [this] { detach(cadastrarRapido()); });
        // Keeps the last rows clear of the button. Its top is 24 + 56 = 80 pixels above the page's
        // bottom, while the rows end at 15 (margin) + 70 = 85.
        lista_->setStyleSheet(QStringLiteral("QListView#listaProdutosSelecionar { padding-bottom: 70px; }"));
    }

    ProdutoSelecionarController* c = c_.get();
    // Follows the controller's loading flag, so the body changes when a load starts or ends
    // without init having to tell it.
    reacaoLoading_ = std::make_unique<Reaction<bool>>([c] { return c->isLoading(); }, [self](const bool&) {
        if (self) self->atualizarCorpo();
    });
    atualizarCorpo();
    // A constructor cannot wait, so loading goes on detached after the page is built.
    detach(init());
}

ProdutoSelecionarPage::~ProdutoSelecionarPage() = default;

QCoro::Task<void> ProdutoSelecionarPage::init()
{
    QPointer<ProdutoSelecionarPage> self(this);
    // This share keeps the controller alive through the wait even if the page is destroyed
    // meanwhile.
    auto c = c_;
    // Both filters must be set before load, which copies them when it starts.
    c->ignorados = dto_.ignorados;
    c->exibirMultissabor = dto_.exibirMultissabor;
    std::exception_ptr erro;
    try {
        co_await c->load(dto_.selecionados);
    } catch (...) {
        // C++ forbids co_await inside a catch block, so the error is kept and shown further down.
        erro = std::current_exception();
    }
    // Members may be used again only after this check.
    if (!self) co_return;
    model_->recarregar();
    atualizarCorpo();
    if (erro) co_await ErrorDialog::show(this, erro);
}

// Names the visible page of the stack; whatever is neither loading nor rows counts as empty.
QString ProdutoSelecionarPage::bodyState() const
{
    QWidget* w = corpo_->currentWidget();
    if (w == loading_) return QStringLiteral("loading");
    return w == linhas_ ? QStringLiteral("rows") : QStringLiteral("empty");
}

void ProdutoSelecionarPage::atualizarCorpo()
{
    // Loading takes precedence over the list's content, so old rows are not shown during a load.
    if (c_->isLoading.peek()) {
        corpo_->setCurrentWidget(loading_);
        return;
    }
    if (model_->rowCount() != int(c_->produtosDisplayed.size()) + (c_->produtosDisplayed.size() ? 1 : 0)) model_->recarregar();
    corpo_->setCurrentWidget(c_->produtosDisplayed.size() ? linhas_ : static_cast<QWidget*>(vazio_));
}

void ProdutoSelecionarPage::alternar(int row)
{
    // A list without a current row reports -1, so pressing Space there does nothing.
    if (row < 0 || row >= model_->rowCount()) return;
    if (row == 0) {
        // Ticks all shown rows unless all are ticked already: with 2 of 3 ticked the first click
        // ticks the third, and the next one clears all 3.
        c_->selecionarTodos(!c_->todosSelecionados());
    } else if (auto l = model_->linha(row)) {
        c_->setSelecionado(l, !l->selecionado.peek());
    }
    model_->marcasMudaram();
}

// Returning true uses the key up, so the watched widget does not handle it as well. Events other
// than key presses go on untouched.
bool ProdutoSelecionarPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    if (watched == lista_) {
        if (k->key() == Qt::Key_Space || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            alternar(lista_->currentIndex().row());
            return true;
        }
        // Up from the top row, or with no current row, returns to the search field. This mirrors
        // Down there, which enters the list.
        if (k->key() == Qt::Key_Up && lista_->currentIndex().row() <= 0) {
            busca_->field()->setFocus();
            return true;
        }
    } else if (watched == busca_->field()) {
        if (k->key() == Qt::Key_Down && model_->rowCount() > 0) {
            lista_->setFocus();
            // Row 1 is the first product; starting on row 0 would make Space or Enter toggle every
            // shown row.
            lista_->setCurrentIndex(model_->index(model_->rowCount() > 1 ? 1 : 0));
            return true;
        }
        // A scanned code that shows one product ticks it; the text stays selected for the next one.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && c_->produtosDisplayed.size() == 1) {
            auto l = c_->produtosDisplayed.items().front();
            // Only ticks, never unticks, so scanning the same code twice leaves the product
            // chosen.
            if (!l->selecionado.peek()) c_->setSelecionado(l, true);
            model_->marcasMudaram();
            busca_->field()->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProdutoSelecionarPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (fab_) {
        // Keeps 24 pixels to the right and bottom edges: on a page of 800 by 600 the button lands
        // at 720, 520.
        fab_->move(width() - fab_->width() - 24, height() - fab_->height() - 24);
        fab_->raise();
    }
}

QCoro::Task<void> ProdutoSelecionarPage::cadastrarRapido()
{
    if (!dto_.produtoBase) co_return;
    QPointer<ProdutoSelecionarPage> self(this);
    auto c = c_;
    bool adicionou = false;
    std::exception_ptr erro;
    try {
        // The template is copied into the controller's coroutine, so it does not depend on the
        // page while the dialog is open.
        adicionou = co_await c->abrirCadastroRapido(*dto_.produtoBase);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    // No product was registered, so the list and its current row stay as they were.
    if (!adicionou) co_return;
    // The reset comes first: the view has to know the new row before it can scroll to it or make
    // it current.
    model_->recarregar();
    atualizarCorpo();
    lista_->scrollToBottom();
    // The controller appends the new product to the shown rows, so it is the model's last row.
    lista_->setCurrentIndex(model_->index(model_->rowCount() - 1));
}

QCoro::Task<void> ProdutoSelecionarPage::confirmar()
{
    // Blocks a second confirmation while one is running. The flag is released after the wait on
    // every outcome, so a refused or failed save can be tried again.
    if (salvando_) co_return;
    salvando_ = true;
    QPointer<ProdutoSelecionarPage> self(this);
    auto c = c_;
    // Fixed before the wait: the caller's check and the page's result receive this same list. The
    // rows in it are shared objects, not copies.
    const ProdutoSelecionarLista linhas = c->linhasConfirmadas();
    ProdutoSelecionarOnSave onSave = onSave_;
    // Captures its own copies of the callback and the rows, so the operation does not reach into
    // the page.
    std::function<QCoro::Task<void>(LoadingDialogController&)> op = [onSave, linhas](LoadingDialogController&) -> QCoro::Task<void> {
        if (!onSave) co_return;
        QCoro::Task<std::optional<bool>> verificando = onSave(linhas);
        const std::optional<bool> r = co_await std::move(verificando);
        // Only an explicit false refuses. True and an empty answer both accept, as does having no
        // callback at all.
        if (r == false) throw Cancelado();
    };
    bool cancelado = false;
    std::exception_ptr erro;
    try {
        co_await LoadingDialog::inProgress<void>(this, QStringLiteral("Salvando produtos..."), op);
    } catch (const Cancelado&) {
        cancelado = true;
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    salvando_ = false;
    // After a refusal the page stays open with its ticks and shows no error of its own.
    if (cancelado) co_return;
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    // Set before the pop so that podeSair answers true although onChanged is still raised.
    saindo_ = true;
    // Pops only while this page is on top; otherwise another page would be closed in its place.
    if (Router* r = Router::of(this); r && r->currentPage() == this) r->pop(QVariant::fromValue(linhas));
}

// Must answer at once, so with unsaved changes it refuses and starts sair, which closes the page
// later if the user agrees. perguntando_ keeps repeated attempts from opening a second question.
bool ProdutoSelecionarPage::podeSair()
{
    if (saindo_ || !c_->onChanged.peek()) return true;
    if (!perguntando_) detach(sair());
    return false;
}

QCoro::Task<void> ProdutoSelecionarPage::sair()
{
    QPointer<ProdutoSelecionarPage> self(this);
    perguntando_ = true;
    // Lives in the coroutine's frame, so it lasts as long as the wait on it.
    FormConfirmationWidget sheet;
    sheet.onSave = [self]() -> QCoro::Task<void> {
        // Saving from the question takes the same path as the confirm button, and confirmar closes
        // the page itself once the rows are accepted.
        if (self) co_await self->confirmar();
    };
    const bool descartar = co_await sheet.show(this);
    if (!self) co_return;
    // Released whatever the answer, so a later attempt to leave asks again.
    perguntando_ = false;
    if (!descartar) co_return;
    saindo_ = true;
    // Popped without a value, so no rows are handed back, unlike in confirmar.
    if (Router* r = Router::of(this); r && r->currentPage() == this) r->pop();
}
