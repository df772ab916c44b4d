/*
 * A product search field that shows suggestions in a list floating over the window. Typing
 * restarts a timer; when it fires, refreshSuggestions runs the search and fills shown_ and the
 * list in the same order, so a row number is also an index into shown_. A click or Enter on a row
 * goes through pick to onSelected, while Enter without a highlighted row calls the caller's
 * onSubmit or else submit, which accepts only a single match. settingText_ keeps text set by the
 * code from starting a new search, and enabled_ decides which button shows and whether searching
 * is possible.
 */
#include "modules/produto/components/busca/buscar_produto_text_form_field.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include "modules/produto/dtos/produto_dto.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/observable.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Holds the lines under a product's title. Qt::UserRole itself is set to true only on message
// rows, which is how paint tells the two kinds apart.
constexpr int kLinhasRole = Qt::UserRole + 1;
constexpr int kBoxMaxHeight = 280;

// Title in bold, the lines under it in the secondary text colour.
class SugestaoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The 16 covers the 8 pixel margins that paint leaves above and below, and each extra line
    // adds a 2 pixel gap. With a font height of 15 and two lines, the row is 16 + 45 + 4 = 65
    // pixels high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int linhas = index.data(kLinhasRole).toStringList().size();
        const QFontMetrics fm(option.font);
        return {option.rect.width(), 16 + fm.height() * (1 + linhas) + 2 * linhas};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        const bool selecionada = option.state.testFlag(QStyle::State_Selected);
        if (selecionada || option.state.testFlag(QStyle::State_MouseOver))
            p->fillRect(option.rect, QColor(0, 0, 0, selecionada ? 28 : 14));
        const QFontMetrics fm(option.font);
        QRect r = option.rect.adjusted(12, 8, -12, -8);
        const QString titulo = index.data(Qt::DisplayRole).toString();
        const QStringList linhas = index.data(kLinhasRole).toStringList();
        // Product rows carry at least the group line, so an empty list together with the flag
        // means a message.
        if (linhas.isEmpty() && index.data(Qt::UserRole).toBool()) {
            // The "nothing found" line: small, alone.
            QFont f = option.font;
            f.setPointSizeF(f.pointSizeF() * 0.9);
            p->setFont(f);
            p->setPen(QColor(0x61, 0x61, 0x61));
            p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, titulo);
            p->restore();
            return;
        }
        QFont bold = option.font;
        bold.setWeight(QFont::DemiBold);
        p->setFont(bold);
        p->setPen(AppTheme::font());
        // Elided with the bold font's metrics, since bold text is wider than the metrics used for
        // the other lines would tell.
        p->drawText(QRect(r.left(), r.top(), r.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(bold).elidedText(titulo, Qt::ElideRight, r.width()));
        p->setFont(option.font);
        p->setPen(QColor(0x61, 0x61, 0x61));
        int y = r.top() + fm.height() + 2;
        for (const QString& l : linhas) {
            p->drawText(QRect(r.left(), y, r.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(l, Qt::ElideRight, r.width()));
            y += fm.height() + 2;
        }
        p->restore();
    }
};

}  // namespace

// The base class is built first, so options.edit is read before options is moved into the member.
BuscarProdutoTextFormField::BuscarProdutoTextFormField(Options options, QWidget* parent)
    : LineEditFormField(QStringLiteral("Produto"), options.edit, parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("BuscarProdutoTextFormField"));
    edit()->setObjectName(QStringLiteral("Produto"));
    edit()->setPlaceholderText(QString());
    // The caller's validator sees only text that isn't blank.
    setCheck([this](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
        return options_.validator ? options_.validator(text) : std::nullopt;
    });

    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(options_.debounceMs);
    connect(debounce_, &QTimer::timeout, this, &BuscarProdutoTextFormField::refreshSuggestions);

    // Created without a parent; placeBox attaches it to the window when there is something to
    // show.
    box_ = new QListWidget;
    box_->setObjectName(QStringLiteral("sugestoesProduto"));
    // The list never takes the focus, so the user can go on typing while it is open.
    box_->setFocusPolicy(Qt::NoFocus);
    box_->setItemDelegate(new SugestaoDelegate(box_));
    box_->setUniformItemSizes(false);
    box_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    box_->setStyleSheet(QStringLiteral("QListWidget#sugestoesProduto { border: 1px solid #d0d0d0; border-radius: 6px;"
                                       " background: white; }"));
    box_->hide();
    connect(box_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { pick(box_->row(item)); });

    cadastrar_ = new QToolButton(edit());
    cadastrar_->setObjectName(QStringLiteral("Cadastrar"));
    cadastrar_->setText(QStringLiteral("Cadastrar"));
    cadastrar_->setFocusPolicy(Qt::NoFocus);
    cadastrar_->setCursor(Qt::PointingHandCursor);
    cadastrar_->setAutoRaise(true);
    cadastrar_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; font-weight: 600;"
                                             " color: %1; padding: 0 8px; }"
                                             "QToolButton:hover { background: rgba(0,0,0,18); border-radius: 4px; }")
                                  .arg(AppTheme::primary().name()));
    connect(cadastrar_, &QToolButton::clicked, this, [this] {
        if (options_.onCadastrar) options_.onCadastrar();
    });

    remover_ = addButton(End::end, AppIcons::icon(AppIcons::Kind::close, QColor(0x61, 0x61, 0x61), 22),
                         QStringLiteral("Remover"), QStringLiteral("Remover"));
    connect(remover_, &QToolButton::clicked, this, [this] {
        if (options_.onClear) options_.onClear();
    });

    // onChanged hears every change, even one made by onSelected; only the search below is held
    // back for those. Each start restarts the timer: with a 300 ms interval, keys at 0 and 200 ms
    // lead to one search at 500 ms.
    connect(edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (options_.onChanged) options_.onChanged(text);
        if (settingText_ || !enabled_) return;
        if (text.trimmed().isEmpty()) {
            debounce_->stop();
            hideBox();
            return;
        }
        debounce_->start();
    });
    connect(edit(), &QLineEdit::returnPressed, this, [this] {
        if (!enabled_) return;
        // Message rows leave shown_ empty, so Enter on them fails the range test and counts as a
        // plain submit.
        if (box_->isVisible() && box_->currentRow() >= 0 && box_->currentRow() < static_cast<int>(shown_.size())) {
            pick(box_->currentRow());
            return;
        }
        debounce_->stop();
        hideBox();
        if (options_.onSubmit) options_.onSubmit(edit()->text());
        else submit();
    });
    edit()->installEventFilter(this);
    // Comes last because it uses the timer, the list and both buttons.
    setFieldEnabled(options_.enabled);
}

BuscarProdutoTextFormField::~BuscarProdutoTextFormField()
{
    // The box may live on the window while it shows.
    delete box_;
}

std::vector<ProdutoDto> BuscarProdutoTextFormField::getSuggestions(const QString& text) const
{
    if (text.trimmed().isEmpty() || !options_.search) return {};
    return options_.search(text);
}

// The product needs its group and subgroup set, and its unit too when the stock is shown. The
// barcode line prefers the first code containing the searched text, else the first that isn't
// blank: with codes 111 and 222, searching 22 shows 222, while searching a name shows 111.
QStringList BuscarProdutoTextFormField::linhas(const ProdutoDto& p, const QString& texto, bool mostrarEstoque)
{
    QStringList out;
    out << p.prodGrupo->descricao.value_or(QString()) + QStringLiteral(" - ")
               + p.prodSubgrupo->descricao.value_or(QString());
    const QString busca = texto.trimmed();
    const QString* codigo = nullptr;
    for (const ProdCodBarrasDto& c : p.codigosBarras) {
        if (!c.codigoBarra || c.codigoBarra->trimmed().isEmpty()) continue;
        if (!codigo) codigo = &*c.codigoBarra;
        if (!busca.isEmpty() && c.codigoBarra->contains(busca)) {
            codigo = &*c.codigoBarra;
            break;
        }
    }
    if (codigo) out << *codigo;
    if (mostrarEstoque)
        out << QStringLiteral("Estoque: ") + DoubleExtension::numberFormat(p.qtdEstoque, p.numeroCasasDecimaisEstoque)
                   + QLatin1Char(' ') + p.prodUnidade->descricao.value_or(QString());
    return out;
}

void BuscarProdutoTextFormField::refreshSuggestions()
{
    debounce_->stop();
    const QString text = edit()->text();
    // List and shown_ are emptied together, so no row can point at a product of the previous
    // search.
    box_->clear();
    shown_.clear();
    if (text.trimmed().isEmpty() || !enabled_) {
        hideBox();
        return;
    }
    try {
        shown_ = getSuggestions(text);
    } catch (const std::exception& e) {
        // The error takes the place of the suggestions; with shown_ empty, pick ignores a click on
        // it.
        shown_.clear();
        auto* item = new QListWidgetItem(QString::fromUtf8(e.what()));
        item->setData(Qt::UserRole, true);
        box_->addItem(item);
        placeBox();
        return;
    }
    if (shown_.empty()) {
        auto* item = new QListWidgetItem(QStringLiteral("Nenhum produto encontrado."));
        item->setData(Qt::UserRole, true);
        // Enabled but not selectable, so the message can't be highlighted like a product.
        item->setFlags(Qt::ItemIsEnabled);
        box_->addItem(item);
    }
    for (const ProdutoDto& p : shown_) {
        auto* item = new QListWidgetItem(p.descricao.value_or(QString()));
        item->setData(kLinhasRole, linhas(p, text, options_.mostrarEstoque));
        box_->addItem(item);
    }
    placeBox();
}

// Sizes the list from its rows, up to kBoxMaxHeight, and places it in window coordinates. Take a
// window 600 high, a field 40 high at y 500 and three rows of 65: the height is 4 + 195 = 199, and
// 542 + 199 passes the window's edge. So y becomes 542 - 40 - 4 - 199 = 299, and the list ends at
// 498, 2 pixels above the field.
void BuscarProdutoTextFormField::placeBox()
{
    QWidget* w = window();
    if (!w || !isVisible()) return;
    // As a child of the window the list isn't clipped by the field's own containers. setParent
    // hides a widget, so show has to follow.
    if (box_->parentWidget() != w) box_->setParent(w);
    const QPoint below = edit()->mapTo(w, QPoint(0, edit()->height() + 2));
    int height = 4;
    for (int i = 0; i < box_->count() && height < kBoxMaxHeight; ++i) height += box_->sizeHintForRow(i);
    // Below the field when there is room, else above it.
    height = std::min(height, kBoxMaxHeight);
    int y = below.y();
    if (y + height > w->height() && below.y() - edit()->height() - 4 - height >= 0)
        y = below.y() - edit()->height() - 4 - height;
    // When neither side has room, the list stays below and is cut to the space left, but not under
    // 60 pixels.
    box_->setGeometry(below.x(), y, edit()->width(), std::min(height, std::max(60, w->height() - y)));
    box_->show();
    box_->raise();
}

void BuscarProdutoTextFormField::hideBox()
{
    box_->hide();
    // Clears the highlight, so a later Enter can't pick a row chosen before the list was closed.
    box_->setCurrentRow(-1);
}

void BuscarProdutoTextFormField::hideEvent(QHideEvent* event)
{
    hideBox();
    LineEditFormField::hideEvent(event);
}

void BuscarProdutoTextFormField::pick(int row)
{
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    // A copy, because the selection callback may start another search that replaces shown_.
    const ProdutoDto produto = shown_[static_cast<size_t>(row)];
    hideBox();
    onSelected(produto);
}

void BuscarProdutoTextFormField::onSelected(const ProdutoDto& produto)
{
    try {
        // setText emits textChanged at once; the flag makes that handler stop before the timer.
        // The catch resets it too, or an exception from a callback would leave later typing
        // without suggestions.
        settingText_ = true;
        edit()->setText(produto.descricao.value_or(QString()));
        settingText_ = false;
        // Typing just before the choice may have left the timer running, which would reopen the
        // list.
        debounce_->stop();
        hideBox();
        if (options_.onSelected) options_.onSelected(produto);
    } catch (...) {
        settingText_ = false;
        showError(ErrorDialog::textOf(std::current_exception()));
    }
}

// Searches at once, without the timer, and selects only when exactly one product matches; none or
// several lead to a message.
void BuscarProdutoTextFormField::submit()
{
    edit()->setFocus();
    std::vector<ProdutoDto> encontrados;
    try {
        encontrados = getSuggestions(edit()->text());
    } catch (...) {
        showError(ErrorDialog::textOf(std::current_exception()));
        return;
    }
    if (encontrados.size() == 1) onSelected(encontrados.front());
    else if (encontrados.size() > 1)
        showError(QStringLiteral("Mais de um produto encontrado.\nSelecione qual deseja inserir."));
    else showError(QStringLiteral("Nenhum produto encontrado."));
}

void BuscarProdutoTextFormField::showError(const QString& message)
{
    // The lambda captures nothing and takes its values as parameters, which live in the
    // coroutine's frame after the lambda itself is gone. The QPointer turns null if the field is
    // destroyed while the dialog is open.
    detach([](QPointer<BuscarProdutoTextFormField> self, QString text) -> QCoro::Task<void> {
        co_await ErrorDialog::show(self, text);
        if (self && self->enabled_) self->edit()->setFocus();
    }(QPointer<BuscarProdutoTextFormField>(this), message));
}

// The disabled state is made of read-only, no focus and a style property, not of
// QWidget::setEnabled. Qt doesn't reapply a style sheet when a property changes, hence the
// repolish.
void BuscarProdutoTextFormField::setFieldEnabled(bool enabled)
{
    enabled_ = enabled;
    edit()->setReadOnly(!enabled);
    edit()->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    edit()->setProperty("disabledLook", !enabled);
    AppTheme::repolish(edit());
    if (!enabled) {
        debounce_->stop();
        hideBox();
    }
    updateButtons();
}

// The buttons take turns: Cadastrar on an enabled field, Remover on a disabled one, each only if
// its callback is set.
void BuscarProdutoTextFormField::updateButtons()
{
    cadastrar_->setVisible(enabled_ && options_.onCadastrar);
    remover_->setVisible(!enabled_ && options_.onClear);
    // isVisibleTo also works before the window is shown, so the space is reserved from the start.
    // A button 80 wide reserves 88, and in a field 300 wide it sits at x 216.
    const int room = cadastrar_->isVisibleTo(edit()) ? cadastrar_->sizeHint().width() + 8 : 0;
    setEndSpace(0, room);
    if (cadastrar_->isVisibleTo(edit())) {
        const QSize s = cadastrar_->sizeHint();
        cadastrar_->setFixedHeight(32);
        cadastrar_->move(edit()->width() - s.width() - 4, (edit()->height() - 32) / 2);
    }
}

// Runs before the line edit handles its own events; returning true keeps the event from it.
bool BuscarProdutoTextFormField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit()) {
        switch (event->type()) {
        case QEvent::Resize:
            // The base class goes first, so that the button and the list are placed after its own
            // handling. It has then seen the event, so the case returns instead of reaching the
            // call at the end.
            LineEditFormField::eventFilter(watched, event);
            updateButtons();
            if (box_->isVisible()) placeBox();
            return false;
        case QEvent::FocusOut:
            // A click on a suggestion lands before the focus moves on.
            if (!box_->underMouse()) hideBox();
            break;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            // Without product rows on show, arrows and Escape keep their usual meaning.
            if (!box_->isVisible() || shown_.empty()) break;
            const int n = static_cast<int>(shown_.size());
            if (k->key() == Qt::Key_Down) {
                // The row is clamped, not wrapped: from -1 the first Down gives row 0, and on the
                // last row Down stays there.
                box_->setCurrentRow(std::min(n - 1, box_->currentRow() + 1));
                return true;
            }
            if (k->key() == Qt::Key_Up) {
                box_->setCurrentRow(std::max(0, box_->currentRow() - 1));
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                hideBox();
                return true;
            }
            break;
        }
        default: break;
        }
    }
    return LineEditFormField::eventFilter(watched, event);
}
