/*
 * Shows the products as a checkable list and passes ticks, searches and saves to the controller,
 * which owns the data. Reactions watch the controller's observables and rebuild the rows, refresh
 * the boxes or swap the spinner for the list. The first show starts the load. The save button and
 * the leave guard both lead to salvarESair, which pops the page once the save went through.
 * Coroutines can outlive the page, so they hold a QPointer to it and test it after waiting.
 */
#include "modules/integracoes/delivery/submodules/ifood/cardapio/cardapio_ifood_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/integracoes/delivery/submodules/ifood/cardapio/cardapio_ifood_controller.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/stores/reactions.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Item roles filled by reconstruir and read by the delegate's paint. They start above Qt::UserRole
// so that they don't collide with Qt's own roles.
enum Papel { kTitulo = Qt::UserRole + 1, kPreco, kGrupo, kEstoque };
constexpr int kMargem = 12;

// The unit decides the number of decimals, 0 when it has none set, and its description follows the
// amount after a space.
QString textoEstoque(const ProdutoDto& p)
{
    const int casas = p.prodUnidade->numeroCasasDecimais.value_or(0);
    return DoubleExtension::numberFormat(p.qtdEstoque, casas) + QLatin1Char(' ') + p.prodUnidade->descricao.value_or(QString());
}

// Two lines: description and iFood price; group - subgroup and stock.
class LinhaDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The style draws background, selection and check box only; with the text blanked it can't
        // paint under the two lines drawn by hand below.
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* st = w ? w->style() : QApplication::style();
        st->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        const QRect r = textoRect(opt);
        // The view hands the same painter to row after row, so font and pen are put back at the
        // end.
        p->save();
        QFont titulo = opt.font;
        titulo.setPixelSize(15);
        QFont menor = opt.font;
        menor.setPixelSize(13);
        // Draws one line with a left and a right text and returns its height, from which the
        // second line gets its position.
        auto linha = [&](const QFont& f, const QColor& cor, int y, const QString& esquerda, const QString& direita) {
            p->setFont(f);
            p->setPen(cor);
            const QFontMetrics m(f);
            const QRect lr(r.left(), y, r.width(), m.height());
            // The right text takes its own width plus 4, but at most half the row; the left one
            // gets the rest minus a gap of 8. In a row 300 wide, a right text of 60 gives dw = 64
            // and leaves 228; one of 200 is held to 150 and leaves 142. Whatever doesn't fit ends
            // in an ellipsis.
            const int dw = qMin(m.horizontalAdvance(direita) + 4, r.width() / 2);
            p->drawText(lr.adjusted(0, 0, -dw - 8, 0), Qt::AlignLeft | Qt::AlignVCenter, m.elidedText(esquerda, Qt::ElideRight, r.width() - dw - 8));
            p->drawText(lr, Qt::AlignRight | Qt::AlignVCenter, m.elidedText(direita, Qt::ElideRight, dw));
            return m.height();
        };
        const int h = linha(titulo, QColor(0x21, 0x21, 0x21), r.top(), index.data(kTitulo).toString(), index.data(kPreco).toString());
        linha(menor, QColor(0x61, 0x61, 0x61), r.top() + h + 2, index.data(kGrupo).toString(), index.data(kEstoque).toString());
        p->restore();
    }

    // Must add up to what paint uses: the same 15 and 13 pixel fonts, the 2 pixels between the
    // lines and the margin above and below. Change one and the other has to follow. Width 0 leaves
    // the width to the view.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        QFont titulo = option.font;
        titulo.setPixelSize(15);
        QFont menor = option.font;
        menor.setPixelSize(13);
        return {0, QFontMetrics(titulo).height() + 2 + QFontMetrics(menor).height() + 2 * kMargem};
    }

private:
    static QRect textoRect(const QStyleOptionViewItem& opt)
    {
        const QWidget* w = opt.widget;
        QStyle* st = w ? w->style() : QApplication::style();
        const QRect check = st->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        QRect r = opt.rect;
        // The visible width replaces the item's own, so the right-aligned price and stock end
        // inside the viewport.
        if (const auto* v = qobject_cast<const QAbstractScrollArea*>(w)) r.setWidth(v->viewport()->width());
        // The text starts after the check box with a margin on both sides of it: a 16 pixel box
        // puts it 40 pixels from the left edge.
        return r.adjusted(check.width() + 2 * kMargem, kMargem, -kMargem, -kMargem);
    }
};

QLabel* texto(const QString& t)
{
    auto* l = new QLabel(t);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("QLabel { color: #424242; font-size: 14px; padding: 0 12px; }"));
    return l;
}

}  // namespace

CardapioIFoodPage::CardapioIFoodPage(std::shared_ptr<CardapioIFoodController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), reacoes_(std::make_unique<Reactions<QString>>())
{
    setObjectName(QStringLiteral("cardapioIFoodPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    salvar_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Btn salvar"));
    salvar_->setFocusPolicy(Qt::StrongFocus);
    connect(salvar_, &QToolButton::clicked, this, [this] { detach(salvarESair()); });
    // A plain pointer is enough for the lambdas below: controller_ keeps the controller alive
    // while the page is in use.
    CardapioIFoodController* c = controller_.get();
    // A null string reaches filter as "no text", which keeps it distinct from a search that is
    // merely empty.
    bar_ = new SearchBarWidget(QStringLiteral("Cardápio iFood"), QStringLiteral("Digite para buscar"),
                               [c](const QString& t) { c->filter(t.isNull() ? std::nullopt : std::optional<QString>(t)); }, {salvar_});
    col->addWidget(bar_);

    corpo_ = new QStackedWidget;
    carregando_ = new QWidget;
    auto* cl = new QVBoxLayout(carregando_);
    cl->addStretch(1);
    cl->addWidget(new CircularProgress, 0, Qt::AlignHCenter);
    cl->addStretch(1);
    listaPane_ = new QWidget;
    auto* lv = new QVBoxLayout(listaPane_);
    lv->setContentsMargins(0, 12, 0, 0);
    lv->setSpacing(8);
    lv->addWidget(texto(QStringLiteral("Selecione os produtos que serão vendidos no iFood.")));
    lv->addWidget(texto(QStringLiteral("O preço de venda do multissabor no iFood será considerado \"Maior preço\".")));
    todos_ = new QCheckBox(QStringLiteral("Selecionar todos"));
    todos_->setObjectName(QStringLiteral("selecionarTodos"));
    todos_->setStyleSheet(QStringLiteral("QCheckBox { padding: 10px 12px; border-bottom: 1px solid #E0E0E0; } "
                                         "QCheckBox:focus { background: #E8E6F4; }"));
    // clicked fires for the user's action only. With toggled, the setChecked in atualizarMarcas
    // would call marcarTodos and overwrite the flags of the shown products.
    connect(todos_, &QCheckBox::clicked, this, [c](bool marcado) { c->marcarTodos(marcado); });
    lista_ = new QListWidget;
    lista_->setObjectName(QStringLiteral("produtosIFood"));
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setItemDelegate(new LinhaDelegate(lista_));
    // Holds because sizeHint ignores the index: the rows share one height, and the view needn't
    // measure each of them.
    lista_->setUniformItemSizes(true);
    lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid #E0E0E0; } "
                                         "QListWidget::item:selected { background: #E8E6F4; }"));
    // itemChanged also fires for changes made by code, hence the preenchendo_ test. The row number
    // is the index into produtosDisplayed, so the rows must keep that order; the range test covers
    // a list that has just changed.
    connect(lista_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (preenchendo_) return;
        const auto& exibidos = controller_->produtosDisplayed.peek();
        const int i = lista_->row(item);
        if (i >= 0 && static_cast<size_t>(i) < exibidos.size())
            controller_->marcar(exibidos[static_cast<size_t>(i)], item->checkState() == Qt::Checked);
    });
    lv->addWidget(todos_);
    lv->addWidget(lista_, 1);
    corpo_->addWidget(carregando_);
    corpo_->addWidget(listaPane_);
    col->addWidget(corpo_, 1);

    // The key is the addresses of the shown records in order, such as "1a0,1b0,". Another search
    // result or order changes it and rebuilds the rows; a flag isn't part of it, so ticks go
    // through marcacoes below and leave the rows standing.
    reacoes_->add(
        [c] {
            QString ids;
            for (const auto& p : c->produtosDisplayed()) ids += QString::number(reinterpret_cast<quintptr>(p.get()), 16) + u',';
            return ids;
        },
        [this](const QString&) { reconstruir(); });
    reacoes_->add([c] { return QString::number(c->marcacoes()); }, [this](const QString&) { atualizarMarcas(); });
    reacoes_->add([c] { return c->isLoading() ? QStringLiteral("1") : QStringLiteral("0"); },
                  [this](const QString&) { corpo_->setCurrentWidget(controller_->isLoading.peek() ? carregando_ : listaPane_); });
    // The starting state is applied by hand, without waiting for an observable to change.
    reconstruir();
    corpo_->setCurrentWidget(controller_->isLoading.peek() ? carregando_ : listaPane_);
}

CardapioIFoodPage::~CardapioIFoodPage() = default;

bool CardapioIFoodPage::carregando() const { return corpo_->currentWidget() == carregando_; }

void CardapioIFoodPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends this event each time the page becomes visible again; only the first one loads, so
    // returning to the page doesn't replace unsaved ticks.
    if (aberta_) return;
    aberta_ = true;
    // The lambda captures nothing on purpose: the coroutine frame keeps copies of its parameters,
    // while captures would die with the temporary lambda at the first suspension.
    detach([](QPointer<CardapioIFoodPage> self, std::shared_ptr<CardapioIFoodController> c) -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            co_await c->load();
        } catch (...) {
            // co_await isn't allowed inside a catch block, so the exception is kept and shown
            // after it.
            erro = std::current_exception();
        }
        if (erro && self) co_await ErrorDialog::show(self, erro);
    }(QPointer<CardapioIFoodPage>(this), controller_));
}

void CardapioIFoodPage::reconstruir()
{
    // Filling the rows fires itemChanged; the flag keeps those signals from being taken for ticks
    // by the user.
    preenchendo_ = true;
    lista_->clear();
    for (const auto& produto : controller_->produtosDisplayed.peek()) {
        const ProdutoDto& p = *produto;
        // Passing the list to the constructor appends the item, so row i stands for shown product
        // i.
        auto* item = new QListWidgetItem(lista_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(kTitulo, p.descricao.value_or(QString()));
        item->setData(kPreco, DoubleExtension::money(p.precoIFood()));
        item->setData(kGrupo, p.prodGrupo->descricao.value_or(QString()) + QStringLiteral(" - ") + p.prodSubgrupo->descricao.value_or(QString()));
        item->setData(kEstoque, textoEstoque(p));
        // The row has no display text of its own, so screen readers get the description from here.
        item->setData(Qt::AccessibleTextRole, p.descricao.value_or(QString()));
    }
    preenchendo_ = false;
    atualizarMarcas();
    // Gives the keyboard a row to start from; NoUpdate leaves it unselected.
    if (lista_->count() > 0 && !lista_->currentItem()) lista_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

// Copies the flags from the records to the boxes, also for rows just built, which have no check
// state until then. The loop stops at the shorter of the two lists, since rows and shown products
// can differ in number until the rows are rebuilt.
void CardapioIFoodPage::atualizarMarcas()
{
    preenchendo_ = true;
    const auto& exibidos = controller_->produtosDisplayed.peek();
    for (size_t i = 0; i < exibidos.size() && static_cast<int>(i) < lista_->count(); ++i)
        lista_->item(static_cast<int>(i))->setCheckState(exibidos[i]->vendidoNoIFood ? Qt::Checked : Qt::Unchecked);
    todos_->setChecked(controller_->todosMarcados());
    preenchendo_ = false;
}

QCoro::Task<bool> CardapioIFoodPage::confirmarSincronizacao(QWidget* context)
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("iFood");
    o.isConfirmation = true;
    o.showCancelButton = false;
    o.actions = {DialogAction::text(QStringLiteral("NÃO ATUALIZAR"), [](DefaultDialog& d) { d.closeWith(false); }, QStringLiteral("Não Atualizar")),
                 DialogAction::text(QStringLiteral("ATUALIZAR"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("Atualizar"))};
    auto* d = new DefaultDialog(context, dialogTextLabel(QStringLiteral("Atualizar o cardápio no iFood?")), o);
    d->setObjectName(QStringLiteral("ConfirmacaoSincronizarCardapioDialog"));
    d->setBarrierDismissible(false);
    const QVariant r = co_await d->showAndWait();
    // An empty answer converts to false, so only the "ATUALIZAR" button leads to a push.
    co_return r.toBool();
}

// The save and, when asked, the push; true when the page may close. Failures are shown here.
QCoro::Task<bool> CardapioIFoodPage::salvar()
{
    QPointer<CardapioIFoodPage> self(this);
    // This copy keeps the controller alive for the running save even if the page is destroyed
    // meanwhile.
    auto c = controller_;
    std::exception_ptr erro;
    try {
        std::function<QCoro::Task<void>(LoadingDialogController&)> gravar = [c](LoadingDialogController&) { return c->salvar(); };
        co_await LoadingDialog::inProgress<void>(this, QStringLiteral("Salvando produtos..."), gravar);
        if (!self) co_return false;
        // The flags are already saved here. "NÃO ATUALIZAR" therefore still ends in true and
        // closes the page, while a failed push ends in false and keeps it open with the save done.
        const bool atualizar = co_await confirmarSincronizacao(self);
        if (atualizar && self) {
            std::function<QCoro::Task<void>(LoadingDialogController&)> enviar = [c](LoadingDialogController&) {
                return c->sincronizarProdutosIFood();
            };
            co_await LoadingDialog::inProgress<void>(self, QStringLiteral("Sincronizando com iFood..."), enviar);
            if (self) co_await SuccessDialog::ok(self, QStringLiteral("Cardápio sincronizado!"));
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return false;
    if (erro) {
        co_await ErrorDialog::show(self, erro);
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> CardapioIFoodPage::salvarESair()
{
    QPointer<CardapioIFoodPage> self(this);
    const bool ok = co_await salvar();
    if (!ok || !self) co_return;
    // Must come before pop: onChanged stays true after a save, so podeSair would otherwise ask
    // again.
    saindo_ = true;
    // Pops only while this page is on top; after the waits above another page could be there, and
    // it would be closed instead.
    if (Router* r = Router::of(self); r && r->currentPage() == self) r->pop();
}

// The answer is needed at once but the sheet takes time, so leaving is refused here and sair pops
// the page later if the user agrees.
bool CardapioIFoodPage::podeSair()
{
    if (saindo_ || !controller_->onChanged.peek()) return true;
    detach(sair());
    return false;
}

QCoro::Task<void> CardapioIFoodPage::sair()
{
    QPointer<CardapioIFoodPage> self(this);
    // "Salvar" only chooses: the save runs after the sheet closed, under its own dialog alone.
    auto salvar = std::make_shared<bool>(false);
    FormConfirmationWidget sheet;
    sheet.onSaveChosen = [salvar] { *salvar = true; };
    // Three ways out: save chosen, which is tested first and makes the result irrelevant; discard,
    // which leaves without saving; anything else, which stays on the page.
    const bool descartar = co_await sheet.show(this);
    if (!self) co_return;
    if (*salvar) {
        co_await salvarESair();
        co_return;
    }
    if (!descartar) co_return;
    saindo_ = true;
    if (Router* r = Router::of(self); r && r->currentPage() == self) r->pop();
}
