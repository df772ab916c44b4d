/*
 * Draws the product side of the sale screen: a search bar, a row of group chips and a painted list
 * of products that carries the quantities of the open sale as badges. The controller holds the
 * shared state; the widgets write clicks and typing into it, and a Reaction in the bar and in the
 * chip row redraws them from it. ProdutosView has no Reaction, so its owner calls recarregar() for
 * a new product list and atualizarQuantidades() when the sale changes. The view feeds
 * ProdutosListModel, and ProdutoDelegate paints from that model with the mode and tile size that
 * ajustarGrade() hands it.
 */
#include "modules/pdv/components/pdv_produtos_widgets.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>

#include "shared/components/app_theme.h"
#include "shared/components/dialogs/informar_quantidade_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Gives the colour as the rgba() text style sheets take, with alpha from 0 to 1: red 10, green 20,
// blue 30 at 0.2 becomes "rgba(10,20,30,0.2)".
QString corHex(const QColor& c, double alpha = 1.0)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QToolButton* botaoIcone(AppIcons::Kind kind, const QString& dica, QWidget* parent = nullptr)
{
    auto* b = new QToolButton(parent);
    b->setIcon(AppIcons::icon(kind, AppTheme::font(), 22));
    b->setToolTip(dica);
    b->setAutoRaise(true);
    // A click must not take the keyboard focus from the search field, or its FocusOut would reach
    // onPerdeuFoco through eventFilter().
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

// ---- search bar ----

BuscaProdutosPdv::BuscaProdutosPdv(std::shared_ptr<PdvController> controller, QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("BuscaProdutosPdv"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);

    fechada_ = new QWidget;
    auto* f = new QHBoxLayout(fechada_);
    f->setContentsMargins(0, 0, 0, 0);
    auto* buscar = botaoIcone(AppIcons::Kind::search, QStringLiteral("Buscar produto"));
    buscar->setObjectName(QStringLiteral("Buscar produto"));
    f->addWidget(buscar);
    f->addStretch(1);
    chip_ = new QPushButton;
    chip_->setObjectName(QStringLiteral("chipQuantidade"));
    chip_->setFocusPolicy(Qt::NoFocus);
    chip_->setMinimumWidth(40);
    chip_->setCursor(Qt::PointingHandCursor);
    f->addWidget(chip_);
    f->addSpacing(8);
    grade_ = new QToolButton;
    grade_->setText(QStringLiteral("▦"));
    grade_->setToolTip(QStringLiteral("Produtos em grade"));
    grade_->setObjectName(QStringLiteral("Produtos em grade"));
    lista_ = new QToolButton;
    lista_->setText(QStringLiteral("☰"));
    lista_->setToolTip(QStringLiteral("Produtos em lista"));
    lista_->setObjectName(QStringLiteral("Produtos em lista"));
    for (QToolButton* b : {grade_, lista_}) {
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumSize(36, 32);
        f->addWidget(b);
    }
    row->addWidget(fechada_);

    aberta_ = new QWidget;
    auto* a = new QHBoxLayout(aberta_);
    a->setContentsMargins(0, 0, 0, 0);
    auto* limpar = botaoIcone(AppIcons::Kind::close, QStringLiteral("Limpar"));
    limpar->setObjectName(QStringLiteral("Limpar"));
    a->addWidget(limpar);
    campo_ = new QLineEdit;
    campo_->setObjectName(QStringLiteral("campoBuscaProduto"));
    campo_->setPlaceholderText(QStringLiteral("Busque um produto"));
    // Lets eventFilter() see the field's FocusOut without subclassing QLineEdit.
    campo_->installEventFilter(this);
    a->addWidget(campo_, 1);
    row->addWidget(aberta_);

    QObject::connect(buscar, &QToolButton::clicked, this, [this] {
        campo_->setFocus();
        c_->setShowTextFieldBuscaProduto(true);
    });
    QObject::connect(limpar, &QToolButton::clicked, this, [this] {
        // The text is emptied before the field is closed, because atualizar() opens the field
        // again whenever it finds text with the field closed.
        c_->setTextoPesquisa(QString());
        campo_->clear();
        c_->setShowTextFieldBuscaProduto(false);
        if (campo_->hasFocus()) campo_->clearFocus();
    });
    // textEdited fires for the user's edits only, not for setText() or clear(), so what
    // atualizar() writes into the field does not come back through aoEditar().
    QObject::connect(campo_, &QLineEdit::textEdited, this, [this](const QString& t) { aoEditar(t); });
    QObject::connect(campo_, &QLineEdit::returnPressed, this, [this] { detach(enter()); });
    QObject::connect(chip_, &QPushButton::clicked, this, [this] { detach(escolherQuantidade()); });
    QObject::connect(grade_, &QToolButton::clicked, this, [this] { c_->alterarLayoutProdutos(true); });
    QObject::connect(lista_, &QToolButton::clicked, this, [this] { c_->alterarLayoutProdutos(false); });

    // The four values the bar depends on are joined into one key, and a new key leads to
    // atualizar(). A further value shown by the bar has to be added here as well, or its change
    // alone would not redraw it.
    reaction_ = std::make_unique<Reaction<QString>>(
        [this] {
            return QStringLiteral("%1|%2|%3|%4")
                .arg(c_->textoPesquisa())
                .arg(c_->showTextFieldBuscaProduto())
                .arg(c_->quantidadeItemAInserir())
                .arg(c_->exibirProdutosEmGrid());
        },
        [this](const QString&) { atualizar(); });
    // Brings the new widgets in line with the controller's present values, without waiting for a
    // change.
    atualizar();
}

// Copies the controller's state into the widgets. It reads with peek(), since the key of the
// Reaction is what decides when it runs. It may itself open the field, which changes that key; the
// next pass then finds the field open and does not set it again.
void BuscaProdutosPdv::atualizar()
{
    const QString texto = c_->textoPesquisa.peek();
    if (!texto.isEmpty() && !c_->showTextFieldBuscaProduto.peek()) c_->setShowTextFieldBuscaProduto(true);
    // Written only when it differs: setText() moves the cursor to the end, which would disturb a
    // user who is editing in the middle of the text.
    if (campo_->text() != texto) {
        campo_->setText(texto);
        campo_->setCursorPosition(texto.size());
    }
    const bool aberta = c_->showTextFieldBuscaProduto.peek();
    fechada_->setVisible(!aberta);
    aberta_->setVisible(aberta);
    // Both forms take the taller one's height, so the bar keeps one height: a bar that grew when
    // the first digit of a scan opens the field would move and repaint the whole grid below it.
    const int altura = std::max(fechada_->sizeHint().height(), aberta_->sizeHint().height());
    if (fechada_->minimumHeight() != altura) {
        fechada_->setMinimumHeight(altura);
        aberta_->setMinimumHeight(altura);
    }
    const int n = c_->quantidadeItemAInserir.peek();
    chip_->setText(QString::number(n) + QStringLiteral("x"));
    const QColor sec = AppTheme::secondary();
    // A quantity of 1 shows as "1x" on a pale chip with dark text; from 2 on the chip turns solid
    // with bold white text, so that a multiplied insertion stands out.
    chip_->setStyleSheet(n < 2 ? QStringLiteral("QPushButton { background: %1; color: #1d1d1f; border-radius: 14px; padding: 4px 10px; border: none; }").arg(corHex(sec, 0.2))
                               : QStringLiteral("QPushButton { background: %1; color: white; border-radius: 14px; padding: 4px 10px; border: none; "
                                                "font-weight: 700; }")
                                     .arg(corHex(sec)));
    grade_->setChecked(c_->exibirProdutosEmGrid.peek());
    lista_->setChecked(!c_->exibirProdutosEmGrid.peek());
}

// The controller still holds the text from before this edit, and that is what tells a quantity
// shortcut from a search. With "12" stored and "12*" in the field, atalho("12") runs and the star
// is never stored; with "ab" stored, "ab*" is searched for like any other text.
void BuscaProdutosPdv::aoEditar(const QString& t)
{
    const QString antes = c_->textoPesquisa.peek();
    if (StringExtension::isOnlyNumber(antes) && t.endsWith(QLatin1Char('*'))) {
        detach(atalho(antes));
        return;
    }
    c_->setTextoPesquisa(t);
}

// Runs the quantity shortcut for the digits typed before the star. The text comes by value,
// because the coroutine may go on after aoEditar() has returned. The bar may be destroyed during a
// wait, so it is reached through a QPointer, while the local shared_ptr keeps the controller alive
// until the end.
QCoro::Task<void> BuscaProdutosPdv::atalho(QString texto)
{
    QPointer<BuscaProdutosPdv> self(this);
    auto c = c_;
    std::exception_ptr falha;
    try {
        auto acao = c->informarQuantidadeComAtalho(texto);
        co_await acao;
    } catch (...) {
        // The exception is kept and shown after the handler, because C++ does not allow co_await
        // inside a catch block.
        falha = std::current_exception();
    }
    if (falha && self) {
        auto erro = ErrorDialog::show(self, falha);
        co_await erro;
    }
    // The star never stays in the field.
    if (self) self->atualizar();
}

// Hands Enter to the controller and, when that succeeds, closes and clears the field; after a
// failure the text stays for the user to correct. Only the visible field is cleared here, so the
// closing holds only if textoPesquisa is empty by then: atualizar() opens the field again for text
// that remains.
QCoro::Task<void> BuscaProdutosPdv::enter()
{
    QPointer<BuscaProdutosPdv> self(this);
    auto c = c_;
    std::exception_ptr falha;
    try {
        auto acao = c->enterPressed();
        co_await acao;
        c->setShowTextFieldBuscaProduto(false);
        if (self) self->campo_->clear();
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) {
        auto erro = ErrorDialog::show(self, falha);
        co_await erro;
    }
}

// Asks for the quantity of the next insertion, starting from the current one. The dialog is given
// a minimum of 1 and no decimals, and the answer, a double, is cut to a whole number: 3.0 becomes
// 3. An empty answer leaves the quantity as it was.
QCoro::Task<void> BuscaProdutosPdv::escolherQuantidade()
{
    QPointer<BuscaProdutosPdv> self(this);
    auto c = c_;
    InformarQuantidadeDialog::Options o;
    o.quantidadeInicial = c->quantidadeItemAInserir.peek();
    o.quantidadeMinima = 1;
    o.casasDecimaisUnidade = 0;
    auto pergunta = InformarQuantidadeDialog::show(this, std::move(o));
    const std::optional<double> v = co_await pergunta;
    if (v) c->setQuantidadeItemAInserir(static_cast<int>(std::trunc(*v)));
}

// Only reports the loss of focus; the event goes on to the field, which needs it for its own
// cursor and selection handling. The callback is optional and is checked before the call.
bool BuscaProdutosPdv::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == campo_ && event->type() == QEvent::FocusOut && onPerdeuFoco) onPerdeuFoco();
    return QWidget::eventFilter(watched, event);
}

// ---- group chips ----

ListaGruposWidget::ListaGruposWidget(std::shared_ptr<PdvController> controller, std::function<void()> aoEscolher, QWidget* parent)
    : QWidget(parent), c_(std::move(controller)), aoEscolher_(std::move(aoEscolher))
{
    setObjectName(QStringLiteral("Lista de Grupos"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 0, 8, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget grows to the width of the scroll area, and the stretch that montar() adds
    // at the end then keeps the chips at the left.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(53);
    scroll->setFocusPolicy(Qt::NoFocus);
    chips_ = new QWidget;
    linha_ = new QHBoxLayout(chips_);
    linha_->setContentsMargins(0, 6, 0, 6);
    linha_->setSpacing(5);
    scroll->setWidget(chips_);
    outer->addWidget(scroll);
    reaction_ = std::make_unique<Reaction<QString>>(
        [this] {
            QString s;
            for (const ProdGrupoDto& g : c_->grupos.items()) s += g.descricao.value_or(QString()) + QLatin1Char('|');
            const auto& sel = c_->grupoSelecionado();
            return s + QLatin1Char('#') + (sel ? sel->base.id.value_or(QString()) : QString());
        },
        [this](const QString&) { montar(); });
    montar();
}

// Throws the whole row away and builds it again from the controller's groups, so that no chip
// keeps an old style or an old captured selection.
void ListaGruposWidget::montar()
{
    while (QLayoutItem* it = linha_->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            w->hide();
            // Deleted later, not at once: choosing a group can bring montar() here from inside the
            // clicked signal of the very chip being removed. Hiding it first takes it off the
            // screen straight away.
            w->deleteLater();
        }
        delete it;
    }
    const std::vector<ProdGrupoDto> grupos = c_->grupos.items();
    // The row needs at least three entries: with two it is hidden and left empty, with three it
    // shows. When the groups change later, the Reaction fills it again.
    const bool visivel = grupos.size() > 2;
    setVisible(visivel);
    if (!visivel) return;
    const auto& sel = c_->grupoSelecionado.peek();
    // With nothing selected the id is nullopt, and the comparison below then marks a group that
    // has no id of its own, since two empty optionals are equal.
    const std::optional<QString> idSel = sel ? sel->base.id : std::nullopt;
    const QColor sec = AppTheme::secondary();
    for (const ProdGrupoDto& g : grupos) {
        auto* chip = new QPushButton(g.descricao.value_or(QString()));
        chip->setObjectName(QStringLiteral("RawChip List"));
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setCursor(Qt::PointingHandCursor);
        const bool selecionado = g.base.id == idSel;
        chip->setProperty("selecionado", selecionado);
        chip->setStyleSheet(selecionado ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 16px; padding: 6px 14px; border: none; }").arg(corHex(sec))
                                        : QStringLiteral("QPushButton { background: %1; color: #1d1d1f; border-radius: 16px; padding: 6px 14px; border: none; }").arg(corHex(sec, 0.1)));
        // The group and its selected state are captured by value when the chip is built, and a new
        // selection rebuilds the chips with fresh values. A click on the chip already selected
        // does not select again, but still calls aoEscolher_.
        QObject::connect(chip, &QPushButton::clicked, this, [this, g, selecionado] {
            if (!selecionado) detach(c_->selecionarGrupo(g));
            if (aoEscolher_) aoEscolher_();
        });
        linha_->addWidget(chip);
    }
    linha_->addStretch(1);
}

// ---- product model and tiles ----

void ProdutosListModel::setProdutos(std::vector<ProdutoPtr> produtos)
{
    setProdutos(std::make_shared<const std::vector<ProdutoPtr>>(std::move(produtos)));
}

// A null list is replaced by an empty one, so produtos_ is never null and produto() and total()
// can dereference it without a check. The view is first told of one batch at most: 1,000 products
// give 240 rows, 100 products give 100. The reset makes the view forget its old indexes.
void ProdutosListModel::setProdutos(ListaProdutos produtos)
{
    beginResetModel();
    produtos_ = produtos ? std::move(produtos) : std::make_shared<const std::vector<ProdutoPtr>>();
    mostrados_ = std::min(produtos_->size(), static_cast<std::size_t>(kLote));
    endResetModel();
}

// The list is flat, so only the invalid root index can have more rows; a valid parent is a product
// and has none.
bool ProdutosListModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && mostrados_ < produtos_->size(); }

void ProdutosListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent)) return;
    // With 1,000 products the first call takes the count from 240 to 480 and announces rows 240 to
    // 479; the last batch goes from 960 to 1,000. beginInsertRows() wants the last row inclusive,
    // hence the minus one, and has to come before mostrados_ changes.
    const std::size_t ate = std::min(produtos_->size(), mostrados_ + static_cast<std::size_t>(kLote));
    beginInsertRows({}, static_cast<int>(mostrados_), static_cast<int>(ate) - 1);
    mostrados_ = ate;
    endInsertRows();
}

// A product without an entry counts as zero on both sides, so a stored zero and a missing id are
// no difference. The first loop finds new and altered quantities, the second those that vanished:
// from A=2, B=1 to A=3 the result is A and B.
QSet<QString> ProdutosListModel::setQuantidades(QHash<QString, double> quantidades)
{
    // No dataChanged over every row: the icon view walks each changed index, 50,000 of them
    // on a big catalogue; the view repaints the tiles of the ids given back instead.
    QSet<QString> mudaram;
    for (auto it = quantidades.cbegin(); it != quantidades.cend(); ++it)
        if (quantidades_.value(it.key(), 0.0) != it.value()) mudaram.insert(it.key());
    for (auto it = quantidades_.cbegin(); it != quantidades_.cend(); ++it)
        if (!quantidades.contains(it.key()) && it.value() != 0.0) mudaram.insert(it.key());
    quantidades_ = std::move(quantidades);
    return mudaram;
}

// Counts the rows handed out so far, not the whole list; total() gives that. Rows from here on
// exist in produtos_ but are not known to the view yet.
int ProdutosListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mostrados_);
}

QVariant ProdutosListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ProdutoPtr& p = (*produtos_)[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return p->descricao.value_or(QString());
    case QuantidadeRole:
        return quantidades_.value(p->base.id.value_or(QString()), 0.0);
    default:
        return {};
    }
}

// Paints one product as a card, in grid or list form. The cast requires the view to use
// ProdutosListModel directly; a proxy model in between would break it. The product's prodUnidade
// is dereferenced, so it must be set.
void ProdutoDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = static_cast<const ProdutosListModel*>(index.model());
    const ProdutoPtr& p = model->produto(index.row());
    const double qtd = index.data(ProdutosListModel::QuantidadeRole).toDouble();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The card is inset 4 px on every side, which leaves 8 px between neighbours and room for the
    // badge, whose top lies 2 px above the card but still inside the item's rectangle.
    const QRect r = option.rect.adjusted(4, 4, -4, -4);
    const bool hover = option.state & QStyle::State_MouseOver;
    QPainterPath card;
    card.addRoundedRect(r, 10, 10);
    painter->fillPath(card, hover ? QColor(0xf4, 0xf3, 0xfb) : QColor(Qt::white));
    const QString unidade = p->prodUnidade->descricao.value_or(QString());
    // Only products of the normal type show price and stock; the other types show just their name.
    const bool normal = p->tipoProdutoComposicao == EnumTipoProdutoComposicao::normal;
    QFont f = option.font;
    if (grade) {
        const QRect foto(r.center().x() - 30, r.top() + 10, 60, 60);
        QPainterPath fp;
        fp.addRoundedRect(foto, 8, 8);
        painter->fillPath(fp, QColor(0xe8, 0xe8, 0xed));
        painter->drawPixmap(foto.center() - QPoint(12, 12), AppIcons::pixmap(AppIcons::Kind::empty, QColor(0xae, 0xae, 0xb2), 24));
        QRect texto(r.left() + 6, foto.bottom() + 6, r.width() - 12, 36);
        f.setPixelSize(13);
        painter->setFont(f);
        painter->setPen(QColor(0x1d, 0x1d, 0x1f));
        // The name may fill about two lines, so it is elided against twice the text width less 10
        // px for what wrapping loses. In a tile 149 px wide the card has 141, the text 129 and the
        // name 248.
        const QString nome = option.fontMetrics.elidedText(p->descricao.value_or(QString()), Qt::ElideRight, texto.width() * 2 - 10);
        painter->drawText(texto, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, nome);
        if (normal) {
            QRect preco(r.left() + 4, texto.bottom() + 2, r.width() - 8, 18);
            f.setPixelSize(13);
            f.setBold(true);
            painter->setFont(f);
            // With stock shown, the unit stands beside the stock and the price moves 18 px down to
            // a line of its own. ajustarGrade() makes the tile 180 px high instead of 160 for this
            // extra line.
            if (exibirEstoque) {
                painter->drawText(preco, Qt::AlignHCenter, DoubleExtension::formatted(p->qtdEstoque) + QStringLiteral(" ") + unidade);
                preco.translate(0, 18);
                painter->drawText(preco, Qt::AlignHCenter, DoubleExtension::money(p->precoVenda));
            } else {
                painter->drawText(preco, Qt::AlignHCenter, DoubleExtension::money(p->precoVenda) + QStringLiteral(" ") + unidade);
            }
        }
    } else {
        const QRect foto(r.left() + 8, r.center().y() - 25, 50, 50);
        QPainterPath fp;
        fp.addRoundedRect(foto, 8, 8);
        painter->fillPath(fp, QColor(0xe8, 0xe8, 0xed));
        f.setPixelSize(14);
        painter->setFont(f);
        painter->setPen(QColor(0x1d, 0x1d, 0x1f));
        const QRect preco(r.right() - 140, r.top(), 132, r.height());
        // The name takes what is left between the picture and the fixed price column, so that
        // prices line up from row to row.
        const QRect nome(foto.right() + 12, r.top() + 6, preco.left() - foto.right() - 16, r.height() - 12);
        QString sub;
        if (normal && exibirEstoque) sub = QStringLiteral("\n") + DoubleExtension::formatted(p->qtdEstoque) + QStringLiteral(" ") + unidade;
        painter->drawText(nome, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, p->descricao.value_or(QString()) + sub);
        if (normal) {
            f.setBold(true);
            painter->setFont(f);
            painter->drawText(preco, Qt::AlignVCenter | Qt::AlignRight,
                              DoubleExtension::money(p->precoVenda) + (exibirEstoque ? QString() : QStringLiteral(" ") + unidade));
        }
    }
    // The badge shows only for products in the open sale, with the decimals of the product's unit.
    // It is at least 25 px wide and grows with its text, and begins 60 px from the card's left
    // edge in the grid and 20 px in the list.
    if (qtd > 0) {
        const QString t = DoubleExtension::numberFormat(qtd, p->prodUnidade->numeroCasasDecimais.value_or(0)).trimmed();
        QFont bf = option.font;
        bf.setPixelSize(12);
        bf.setBold(true);
        const int w = std::max(25, QFontMetrics(bf).horizontalAdvance(t) + 12);
        const QRect badge(r.left() + (grade ? 60 : 40) - (grade ? 0 : 20), r.top() - 2, w, 20);
        QPainterPath bp;
        bp.addRoundedRect(badge, 10, 10);
        painter->fillPath(bp, AppTheme::primary());
        painter->setFont(bf);
        painter->setPen(Qt::white);
        painter->drawText(badge, Qt::AlignCenter, t);
    }
    painter->restore();
}

// In the grid the size is the one ajustarGrade() worked out. In the list the height of 66 must
// agree with the 66 used there for the section's height; 300 is a width to fall back on when the
// option has none.
QSize ProdutoDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    if (grade) return tamanho;
    return {option.rect.width() > 0 ? option.rect.width() : 300, 66};
}

ProdutosView::ProdutosView(std::shared_ptr<PdvController> controller, bool multissabores, QWidget* parent)
    : QListView(parent), c_(std::move(controller)), multissabores_(multissabores)
{
    setObjectName(multissabores ? QStringLiteral("produtos multissabores") : QStringLiteral("scroll produtos"));
    model_ = new ProdutosListModel(this);
    delegate_ = new ProdutoDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);
    setFocusPolicy(Qt::NoFocus);
    // The view may take one item's size for all of them instead of asking row by row, which holds
    // because sizeHint() does not depend on the row.
    setUniformItemSizes(true);
    // Gives the view mouse moves with no button pressed, which the hover colour of the card relies
    // on.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSpacing(0);
    recarregar();
}

// Divides the width into whole columns and shares out the remainder: 600 gives 4 columns of 150,
// 599 gives 5 of 119.8. Below 110 the division gives zero, so one column is kept, which also
// avoids dividing by zero.
std::pair<int, double> ProdutosView::colunasParaLargura(int largura)
{
    const int referencia = largura >= 600 ? 150 : 110;
    const int colunas = std::max(1, largura / referencia);
    return {colunas, static_cast<double>(largura) / colunas};
}

// Applies the grid or list mode to both the delegate and the view; the two must change together,
// or tiles would be painted in one form and laid out in the other. Flow, wrapping and grid size
// are set in each branch because setViewMode() does not alter properties that were already set
// explicitly.
void ProdutosView::ajustarGrade()
{
    const bool grade = c_->exibirProdutosEmGrid.peek();
    delegate_->grade = grade;
    delegate_->exibirEstoque = c_->exibirEstoque;
    const int largura = viewport()->width();
    if (grade) {
        setViewMode(QListView::IconMode);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        const auto [colunas, w] = colunasParaLargura(largura);
        (void)colunas;
        // A pixel short of the share, so rounding never wraps the last column.
        const QSize tile(static_cast<int>(std::floor(w)) - 1, c_->exibirEstoque ? 180 : 160);
        // At a width of 1,000 there are 6 columns of 166.67, so the tile is 165 wide and the six
        // take 990. The delegate's size and the grid's cell have to be the same tile.
        delegate_->tamanho = tile;
        setGridSize(tile);
    } else {
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        // An empty size switches the grid off, so the rows go by the delegate's sizeHint().
        setGridSize(QSize());
        delegate_->tamanho = QSize(largura, 66);
    }
    if (multissabores_) {
        // The multi-flavour section is as tall as its tiles, up to a cap; the products follow it.
        const int n = static_cast<int>(model_->total());
        const int colunas = grade ? colunasParaLargura(largura).first : 1;
        // Rounds up to whole lines: 5 products in 4 columns make 2 lines, 320 px of tiles, which
        // the cap cuts to 200. Two products in list form make 134 px. The count is total(), so
        // rows not yet fetched are included.
        const int linhas = (n + colunas - 1) / colunas;
        const int altura = linhas * (grade ? delegate_->tamanho.height() : 66) + 2 * frameWidth() + 2;
        setFixedHeight(std::min(altura, kAlturaMaximaMultissabores));
    }
    // The delegate's fields are plain members whose change the view cannot notice, so the layout
    // is asked for explicitly.
    doItemsLayout();
}

// The products go in first, because the section's height in ajustarGrade() is worked out from
// their count.
void ProdutosView::recarregar()
{
    model_->setProdutos(multissabores_ ? c_->produtosMultissabores() : c_->produtosNormais());
    atualizarQuantidades();
    ajustarGrade();
}

// Adds up the sale by product id, so that two lines of 1 and 2 of the same product give a badge of
// 3. Cancelled lines do not count. An item that belongs to a composition is skipped, and the
// composition counts once under its own product id, if it has one.
void ProdutosView::atualizarQuantidades()
{
    QHash<QString, double> q;
    const auto& v = c_->venda.peek();
    for (const auto& i : v->listaItens()) {
        if (i->cancelado.peek()) continue;
        if (i->composicao) continue;
        q[i->idProduto] += i->qtd.peek();
    }
    for (const auto& comp : v->composicoes())
        if (!comp->cancelado() && comp->idProduto) q[*comp->idProduto] += comp->qtd.peek();
    const QSet<QString> mudaram = model_->setQuantidades(std::move(q));
    if (mudaram.isEmpty()) return;
    // Only the shown tiles whose badge changed: repainting the whole grid at every scan costs
    // most of a frame.
    const QRect area = viewport()->rect();
    // The point lies one pixel inside the corner, to fall on the first visible tile. If no tile is
    // there, the whole viewport is repainted, since there is no row to start from.
    const QModelIndex primeiro = indexAt(area.topLeft() + QPoint(1, 1));
    if (!primeiro.isValid()) {
        viewport()->update();
        return;
    }
    // Rows are laid out from top to bottom, so the first tile that starts below the visible area
    // ends the search.
    for (int r = primeiro.row(), n = model_->rowCount(); r < n; ++r) {
        const QRect tile = visualRect(model_->index(r));
        if (tile.top() > area.bottom()) break;
        if (mudaram.contains(model_->produto(r)->base.id.value_or(QString()))) viewport()->update(tile);
    }
}

// The width test also keeps the multi-flavour section from laying out twice: ajustarGrade() fixes
// its height, which sends a resize event of its own in which only the height differs.
void ProdutosView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // The columns follow the width only; a new height needs no new layout of every tile.
    if (event->size().width() != event->oldSize().width()) ajustarGrade();
}
