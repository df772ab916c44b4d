/*
 * Builds the group checklist page and links its search field, list view and controller. A private
 * model exposes the controller's displayed rows, with a select-all row in front, and a delegate
 * paints them. Typing makes the controller filter, then the model reset, then the body switch
 * between loading, rows and empty. Clicks and Space toggle ticks through alternar(), while Enter
 * on the list and the check button start confirmar(), which runs the optional callbacks and pops
 * the page with the result. Coroutines and callbacks hold a QPointer to the page, since it may be
 * destroyed while they wait.
 */
#include "modules/produto/pages/grupo_selecionar/prod_grupo_selecionar_page.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/produto/pages/grupo_selecionar/prod_grupo_selecionar_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/router.h"

namespace {
constexpr int kAlturaTodos = 44;
constexpr int kAlturaLinha = 58;
constexpr int kMargemCheck = 8;
}  // namespace

// Row 0 is "Selecionar todos", then one row per shown group.
class ProdGrupoSelecionarPage::Model : public QAbstractListModel {
public:
    Model(ProdGrupoSelecionarController* c, QObject* parent) : QAbstractListModel(parent), c_(c) {}
    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid()) return 0;
        const size_t n = c_->gruposDisplayed.items().size();
        // The select-all row counts only when there are groups: three groups give 4 rows, none
        // gives 0 instead of a lone header.
        return n == 0 ? 0 : int(n) + 1;
    }
    // Row 1 is the first group, itens[0]. Row 0 and rows out of range give null, so callers test
    // the result.
    std::shared_ptr<GrupoSelecionarStore> linha(int row) const
    {
        const auto& itens = c_->gruposDisplayed.items();
        return row >= 1 && size_t(row) <= itens.size() ? itens[size_t(row - 1)] : nullptr;
    }
    bool marcado(int row) const
    {
        // The header's tick isn't stored; it is worked out from the shown rows on each call, so it
        // follows single ticks and searches.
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
            return l ? l->grupo.descricao.value_or(QString()) : QString();
        }
        // The tooltip gives the subgroup text in full, which paint() may cut to fit its line.
        if (role == Qt::ToolTipRole && index.row() > 0) {
            auto l = linha(index.row());
            return l ? l->grupo.prodSubgruposDisplay() : QString();
        }
        if (role == Qt::CheckStateRole) return marcado(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    }
    // The model keeps no rows of its own, so a bare reset is enough to make the view read the
    // controller's list again. The view also loses its current index and selection, so call
    // marcasMudaram() when only ticks have changed.
    void recarregar()
    {
        beginResetModel();
        endResetModel();
    }
    // The whole range is announced because one tick can change row 0 and row 0 changes every other
    // row. The guard avoids building an index for row -1 when the list is empty.
    void marcasMudaram()
    {
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    }

private:
    ProdGrupoSelecionarController* c_;
};

class ProdGrupoSelecionarPage::Delegate : public QStyledItemDelegate {
public:
    Delegate(Model* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {option.rect.width(), index.row() == 0 ? kAlturaTodos : kAlturaLinha};
    }
    // The view toggles on click and on the keys; the default handling would toggle twice.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override { return false; }

    // Draws the whole row by hand: background, check box, one or two lines of text and the
    // separator. Row heights come from sizeHint(), so the fixed offsets here must fit within
    // kAlturaTodos and kAlturaLinha.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view uses one painter for its rows, so the pen and font set here must be undone by
        // restore() at the end.
        p->save();
        const QRect r = option.rect;
        QColor fundo = Qt::transparent;
        if (option.state & QStyle::State_Selected) fundo = AppTheme::primary().lighter(190);
        else if (option.state & QStyle::State_MouseOver) fundo = QColor(0xF5, 0xF5, 0xF5);
        if (fundo.alpha() > 0) p->fillRect(r, fundo);

        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        QStyleOptionButton check;
        const int lado = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
        // Centres the box vertically: a 16 pixel indicator in a 58 pixel row sits (58 - 16) / 2 =
        // 21 pixels below the top.
        check.rect = QRect(r.x() + kMargemCheck, r.y() + (r.height() - lado) / 2, lado, lado);
        check.state = QStyle::State_Enabled | (model_->marcado(index.row()) ? QStyle::State_On : QStyle::State_Off);
        check.palette = option.palette;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, p, w);

        // QRect::right() is the last pixel inside the rectangle. In a row starting at 0 with a 16
        // pixel indicator, the box covers 8 to 23 and the text starts at 39.
        const int x = check.rect.right() + 16;
        const QRect area(x, r.y(), r.right() - x - 8, r.height());
        const QFont fonte = option.font;
        const QColor texto = AppTheme::font();
        p->setPen(texto);
        p->setFont(fonte);
        if (index.row() == 0) {
            p->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Selecionar todos"));
        } else if (auto l = model_->linha(index.row())) {
            const QFontMetrics fm(fonte);
            const int linha1 = r.y() + 9;
            p->drawText(QRect(area.x(), linha1, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(l->grupo.descricao.value_or(QString()), Qt::ElideRight, area.width()));
            QFont pequena = fonte;
            // pointSizeF() is -1 for a font sized in pixels, so a fixed 9 points is used then; a
            // 10 point font gives 8.8.
            pequena.setPointSizeF(fonte.pointSizeF() > 0 ? fonte.pointSizeF() * 0.88 : 9);
            const QFontMetrics fmp(pequena);
            p->setFont(pequena);
            QColor apagado = texto;
            apagado.setAlpha(150);
            p->setPen(apagado);
            // One line, cut with an ellipsis.
            p->drawText(QRect(area.x(), linha1 + fm.height() + 3, area.width(), fmp.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        fmp.elidedText(l->grupo.prodSubgruposDisplay(), Qt::ElideRight, area.width()));
        }
        p->setPen(QColor(0xE0, 0xE0, 0xE0));
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p->restore();
    }

private:
    Model* model_;
};

ProdGrupoSelecionarPage::ProdGrupoSelecionarPage(GrupoSelecionarDto dto, GrupoSelecionarOnSave onSave,
                                                 GrupoSelecionarOnValidate onValidate,
                                                 std::shared_ptr<ProdGrupoSelecionarController> controller, QWidget* parent)
    : QWidget(parent), dto_(std::move(dto)), onSave_(std::move(onSave)), onValidate_(std::move(onValidate)), c_(std::move(controller))
{
    setObjectName(QStringLiteral("ProdGrupoSelecionarPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* barra = new QWidget;
    barra->setObjectName(QStringLiteral("appBar"));
    barra->setAttribute(Qt::WA_StyledBackground);
    auto* linhaBarra = new QHBoxLayout(barra);
    linhaBarra->setContentsMargins(0, 0, 8, 0);
    linhaBarra->setSpacing(0);
    // Captured by the callbacks below in place of this, so that one arriving after the page is
    // destroyed finds null and does nothing.
    QPointer<ProdGrupoSelecionarPage> self(this);
    busca_ = new SearchBarWidget(dto_.titulo, QStringLiteral("Digite para buscar"), [self](const QString& t) {
        // A repeated text is ignored, since searching again would reset the model and lose the
        // current row. ultimaBusca_ starts empty, so an empty text before any typing is ignored
        // too.
        if (!self || t == self->ultimaBusca_) return;
        self->ultimaBusca_ = t;
        // The order matters: the controller replaces the displayed rows, the model then tells the
        // view, and the body is chosen from the new count.
        self->c_->search(t);
        self->model_->recarregar();
        self->atualizarCorpo();
    });
    linhaBarra->addWidget(busca_, 1);
    confirmar_ = AppBarWidget::action(int(AppIcons::Kind::check), QStringLiteral("Confirmar"), QStringLiteral("Btn confirmar"));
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
    auto* descricao = new QLabel(dto_.descricao);
    descricao->setObjectName(QStringLiteral("descricao"));
    descricao->setWordWrap(true);
    lcol->addWidget(descricao);
    lcol->addSpacing(15);
    lista_ = new QListView;
    lista_->setObjectName(QStringLiteral("listaGruposSelecionar"));
    lista_->setMouseTracking(true);
    lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setCursor(Qt::PointingHandCursor);
    // The model only borrows the controller; ownership stays with c_.
    model_ = new Model(c_.get(), this);
    lista_->setModel(model_);
    lista_->setItemDelegate(new Delegate(model_, lista_));
    // Both the list and the search field send their key presses through eventFilter() first, which
    // lets the arrow and Enter keys move between them.
    lista_->installEventFilter(this);
    busca_->field()->installEventFilter(this);
    connect(lista_, &QListView::clicked, this, [this](const QModelIndex& i) { alternar(i.row()); });
    lcol->addWidget(lista_, 1);
    corpo_->addWidget(linhas_);
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum grupo cadastrado."));
    corpo_->addWidget(vazio_);
    ccol->addWidget(corpo_, 1);
    col->addWidget(conteudo, 1);

    // The reaction captures a plain pointer. reacaoLoading_ is the page's last member, so it is
    // destroyed before c_ lets go of the controller.
    ProdGrupoSelecionarController* c = c_.get();
    reacaoLoading_ = std::make_unique<Reaction<bool>>([c] { return c->isLoading(); }, [self](const bool&) {
        if (self) self->atualizarCorpo();
    });
    atualizarCorpo();
    // Started last because init() uses the model, the list and the body widgets created above.
    detach(init());
}

ProdGrupoSelecionarPage::~ProdGrupoSelecionarPage() = default;

QCoro::Task<void> ProdGrupoSelecionarPage::init()
{
    QPointer<ProdGrupoSelecionarPage> self(this);
    // This local copy keeps the controller alive until load() ends, even if the page is closed
    // first.
    auto c = c_;
    // Must be set before load(), which copies the ignored groups when it starts.
    c->ignorados = dto_.ignorados;
    std::exception_ptr erro;
    try {
        co_await c->load(dto_.selecionados);
    } catch (...) {
        // A coroutine can't co_await inside a catch block, so the exception is kept and the dialog
        // is shown further down.
        erro = std::current_exception();
    }
    // From here on members are used, so the coroutine stops if the page went away during the load.
    if (!self) co_return;
    model_->recarregar();
    atualizarCorpo();
    if (erro) co_await ErrorDialog::show(this, erro);
    else if (self && model_->rowCount() > 0) {
        lista_->setCurrentIndex(model_->index(0));
        // Records that the list is still owed the focus; the flag is cleared only when the focus
        // is really given.
        focarLista_ = true;
        focarListaQuandoVisivel();
    }
}

// Rows that arrive before the page is on screen would give the focus to a hidden list, which the
// window's own focus then overrides as the page shows: the list takes it once really visible.
void ProdGrupoSelecionarPage::focarListaQuandoVisivel()
{
    if (!focarLista_) return;
    QPointer<ProdGrupoSelecionarPage> self(this);
    // A zero timer runs the check once control is back in the event loop. If the list is still
    // hidden the flag stays set, and showEvent() tries again.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->focarLista_ || !self->lista_->isVisible()) return;
        self->focarLista_ = false;
        self->lista_->setFocus();
    });
}

void ProdGrupoSelecionarPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    focarListaQuandoVisivel();
}

QString ProdGrupoSelecionarPage::bodyState() const
{
    QWidget* w = corpo_->currentWidget();
    if (w == loading_) return QStringLiteral("loading");
    return w == linhas_ ? QStringLiteral("rows") : QStringLiteral("empty");
}

void ProdGrupoSelecionarPage::atualizarCorpo()
{
    if (c_->isLoading.peek()) {
        corpo_->setCurrentWidget(loading_);
        return;
    }
    const size_t n = c_->gruposDisplayed.size();
    if (model_->rowCount() != int(n) + (n ? 1 : 0)) model_->recarregar();
    // An empty displayed list shows the empty message, whether there are no groups at all or the
    // search matched none.
    corpo_->setCurrentWidget(n ? linhas_ : static_cast<QWidget*>(vazio_));
}

// Shared by mouse clicks and the Space key.
void ProdGrupoSelecionarPage::alternar(int row)
{
    // Also rejects the -1 that an invalid index gives, as when Space is pressed with no current
    // row.
    if (row < 0 || row >= model_->rowCount()) return;
    // Ticks all the shown rows if at least one is unticked, and otherwise unticks them all.
    if (row == 0) c_->selecionarTodos(!c_->todosSelecionados());
    else if (auto l = model_->linha(row)) l->setSelecionado(!l->selecionado.peek());
    model_->marcasMudaram();
}

bool ProdGrupoSelecionarPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    if (watched == lista_) {
        if (k->key() == Qt::Key_Space) {
            alternar(lista_->currentIndex().row());
            // Returning true stops the event here, so the list doesn't apply its own handling of
            // the key as well.
            return true;
        }
        // Enter on the list confirms, as the check mark does.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            detach(confirmar());
            return true;
        }
        // Up from the first row, or with no current row (-1), goes back to the search field.
        if (k->key() == Qt::Key_Up && lista_->currentIndex().row() <= 0) {
            busca_->field()->setFocus();
            return true;
        }
    } else if (watched == busca_->field()) {
        if ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && model_->rowCount() > 0) {
            lista_->setFocus();
            // Skips the select-all row and lands on the first group, so a Space right after a
            // search toggles that group alone.
            lista_->setCurrentIndex(model_->index(model_->rowCount() > 1 ? 1 : 0));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs in three steps: onSave may veto, then the choice is collected and optionally replaced by
// onValidate under a loading dialog, then the page is popped with the result.
QCoro::Task<void> ProdGrupoSelecionarPage::confirmar()
{
    // The check button and Enter can both start this, so a second call while the first is waiting
    // ends at once.
    if (salvando_) co_return;
    salvando_ = true;
    QPointer<ProdGrupoSelecionarPage> self(this);
    // The controller and the callbacks are copied into the coroutine, so they remain valid if the
    // page is destroyed during a wait.
    auto c = c_;
    GrupoSelecionarOnSave onSave = onSave_;
    GrupoSelecionarOnValidate onValidate = onValidate_;
    std::optional<GrupoSelecionarLista> resultado;
    bool ficar = false;
    std::exception_ptr erro;
    try {
        if (onSave) {
            // onSave receives every shown row, ticked or not, unlike onValidate, which gets the
            // chosen ones.
            QCoro::Task<std::optional<bool>> verificando = onSave(c->gruposDisplayed.items());
            const std::optional<bool> r = co_await std::move(verificando);
            // Only an explicit false keeps the page open. An empty optional doesn't equal false,
            // so no answer counts as going on.
            ficar = r == false;
        }
        if (!ficar && self) {
            std::function<QCoro::Task<GrupoSelecionarLista>(LoadingDialogController&)> op =
                [c, onValidate](LoadingDialogController&) -> QCoro::Task<GrupoSelecionarLista> {
                GrupoSelecionarLista escolhidos = c->escolhidos();
                if (onValidate) {
                    // The second argument is the full list, including rows hidden by a search. An
                    // empty answer leaves the choice as it was.
                    QCoro::Task<std::optional<GrupoSelecionarLista>> validando = onValidate(escolhidos, c->grupos());
                    std::optional<GrupoSelecionarLista> validado = co_await std::move(validando);
                    if (validado) co_return std::move(*validado);
                }
                co_return escolhidos;
            };
            resultado = co_await LoadingDialog::inProgress<GrupoSelecionarLista>(this, QStringLiteral("Salvando grupos..."), op);
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    // Cleared before the error and veto exits below, so the user can confirm again after either.
    salvando_ = false;
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    if (ficar || !resultado) co_return;
    // Pops only while this page is the router's current one; otherwise the call would close a
    // different page and hand it this result.
    if (Router* r = Router::of(this); r && r->currentPage() == this) r->pop(QVariant::fromValue(*resultado));
}
