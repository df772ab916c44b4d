/*
 * Shows the products below their minimum stock as a three-column list with a floating export
 * button and two loading overlays. The constructor builds the widgets, starts a reaction on the
 * controller's state and then launches the first load. State reaches the screen through mostrar(),
 * which compares snapshots, feeds the model, picks the empty or list view and ends in
 * posicionar(). Row opening, loading and exporting go the other way, as tasks on the controller
 * wrapped by RelatorioFrame::mostrandoErro.
 */
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_page.h"

#include <array>

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/exportar_button_widget.h"

namespace {

constexpr int kMargem = 16;
constexpr int kAlturaLinha = 48;

// Left share of two, then two centred shares of one.
std::array<QRect, 3> colunas(const QRect& r)
{
    // The last column takes what the division by four leaves over, so the three always fill the
    // row. A row 435 wide leaves 403 between the margins: the quarter is 100 and the columns are
    // 200, 100 and 103 wide.
    const QRect area = r.adjusted(kMargem, 0, -kMargem, 0);
    const int quarto = area.width() / 4;
    return {QRect(area.left(), area.top(), quarto * 2, area.height()), QRect(area.left() + quarto * 2, area.top(), quarto, area.height()),
            QRect(area.left() + quarto * 3, area.top(), area.width() - quarto * 3, area.height())};
}

// Room under the last row for the floating export button.
class ListaComEspaco : public QListView {
public:
    // setViewportMargins is protected in QAbstractScrollArea, hence the subclass. The 72 pixels
    // come off the viewport itself, so rows are never drawn there.
    ListaComEspaco() { setViewportMargins(0, 0, 0, 72); }
};

class Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kAlturaLinha}; }
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        // The view shares one painter among the rows, so pen and font changes must be undone
        // before returning.
        p->save();
        // Selection wins over hover when a row has both states.
        if (opt.state & QStyle::State_Selected) p->fillRect(opt.rect, QColor(0xEDE7F6));
        else if (opt.state & QStyle::State_MouseOver) p->fillRect(opt.rect, QColor(0xF5F5F5));
        const QStringList t = index.data(Qt::UserRole).toStringList();
        const auto c = colunas(opt.rect);
        p->setPen(QColor(0x212121));
        p->setFont(opt.font);
        // The size check covers an index that yields no texts: the row then gets its background
        // and separator only.
        for (int i = 0; i < 3 && i < t.size(); ++i) {
            const int alinhamento = (i == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
            // Both the rectangle and the eliding width lose 4 pixels, so a long text ends in an
            // ellipsis with a gap before the next column.
            p->drawText(c[static_cast<size_t>(i)].adjusted(0, 0, -4, 0), alinhamento,
                        opt.fontMetrics.elidedText(t[i], Qt::ElideRight, c[static_cast<size_t>(i)].width() - 4));
        }
        p->setPen(QColor(0xE0E0E0));
        p->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
        if (opt.state & QStyle::State_HasFocus) {
            p->setPen(QPen(QColor(0x5645AC), 2));
            // The one-pixel inset keeps the 2-pixel pen inside the row, where the neighbouring
            // rows do not paint over it.
            p->drawRect(opt.rect.adjusted(1, 1, -1, -1));
        }
        p->restore();
    }
};

}  // namespace

// List model over a shared, read-only product vector. It holds the snapshot by shared_ptr, so the
// rows stay valid even after the controller moves on to another list. A null pointer counts as
// zero rows.
class EstoqueMinimoPage::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() || !linhas_ ? 0 : static_cast<int>(linhas_->size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !linhas_ || index.row() >= static_cast<int>(linhas_->size())) return {};
        const ProdutoDto& p = (*linhas_)[static_cast<size_t>(index.row())];
        const QStringList t{p.descricao.value_or(QString()), EstoqueMinimoController::estoqueMinimoTexto(p),
                            EstoqueMinimoController::estoqueAtualTexto(p)};
        // The delegate needs the three texts apart, in column order. Display and accessibility get
        // them joined in one string, so a screen reader hears the whole row.
        if (role == Qt::UserRole) return t;
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return t.join(QStringLiteral(", "));
        return {};
    }
    void set(std::shared_ptr<const std::vector<ProdutoDto>> linhas)
    {
        // The reset makes attached views drop their current index and selection, which is why
        // mostrar() may have to set a current row again afterwards.
        beginResetModel();
        linhas_ = std::move(linhas);
        endResetModel();
    }

private:
    std::shared_ptr<const std::vector<ProdutoDto>> linhas_;
};

EstoqueMinimoPage::EstoqueMinimoPage(std::shared_ptr<EstoqueMinimoController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("estoqueMinimoPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);

    listaArea_ = new QWidget;
    auto* area = new QVBoxLayout(listaArea_);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    auto* cabecalho = new QWidget;
    cabecalho->setObjectName(QStringLiteral("estoqueMinimoCabecalho"));
    auto* cl = new QHBoxLayout(cabecalho);
    cl->setContentsMargins(kMargem, 8, kMargem, 8);
    auto* produto = new QLabel(QStringLiteral("Produto"));
    auto* minimo = new QLabel(QStringLiteral("Est. mínimo"));
    auto* atual = new QLabel(QStringLiteral("Est. atual"));
    for (QLabel* l : {produto, minimo, atual}) l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    minimo->setAlignment(Qt::AlignCenter);
    atual->setAlignment(Qt::AlignCenter);
    // The 2:1:1 stretch and the side margins follow colunas(); change both together or the titles
    // drift away from their columns.
    cl->addWidget(produto, 2);
    cl->addWidget(minimo, 1);
    cl->addWidget(atual, 1);
    area->addWidget(cabecalho);

    lista_ = new ListaComEspaco;
    lista_->setObjectName(QStringLiteral("estoqueMinimoLista"));
    lista_->setAccessibleName(QStringLiteral("Estoque mínimo"));
    // Valid only because Delegate::sizeHint returns the same size for each row. The view can then
    // measure one item instead of all.
    lista_->setUniformItemSizes(true);
    lista_->setMouseTracking(true);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setStyleSheet(QStringLiteral("QListView { background: white; }"));
    model_ = new Model(this);
    lista_->setModel(model_);
    lista_->setItemDelegate(new Delegate(lista_));
    area->addWidget(lista_, 1);

    QPointer<EstoqueMinimoPage> self(this);
    auto abrir = [self](const QModelIndex& i) {
        if (self && i.isValid()) detach(self->abrirProduto(i.row()));
    };
    connect(lista_, &QListView::clicked, this, abrir);
    connect(lista_, &QListView::activated, this, abrir);

    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado."));
    corpo_ = new QStackedWidget;
    corpo_->addWidget(vazio_);
    corpo_->addWidget(listaArea_);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppBarWidget(QStringLiteral("Estoque mínimo")));
    col->addWidget(corpo_, 1);

    auto exportar = [self](bool pdf) {
        if (!self) return;
        // The lambda takes its own share of the controller, so an export under way does not depend
        // on the page for it.
        auto c = self->controller_;
        detach(RelatorioFrame::mostrandoErro(self, [c, pdf] { return pdf ? c->exportarParaPdf() : c->exportarParaCsv(); }));
    };
    exportar_ = new ExportarButtonWidget([exportar] { exportar(true); }, [exportar] { exportar(false); }, this);
    carregando_ = new LoadWidget(false, QStringLiteral("Carregando produtos"), false, this);
    gerando_ = new LoadWidget(false, QStringLiteral("Gerando relatório."), false, this);

    auto* c = controller_.get();
    // Packs the state into one int so that a change of either flag or of the row count triggers
    // mostrar(). Five products while loading give 1 | 5 << 2 = 21, and 20 once loading ends.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] { return (c->isLoading() ? 1 : 0) | (c->gerandoRelatorio() ? 2 : 0) | (static_cast<int>(c->produtos().size()) << 2); },
        [self](const int&) {
            if (self) self->mostrar();
        });
    mostrar();
    // A QCoro task starts at once, running up to its first suspension inside this constructor. The
    // widgets and the reaction must therefore exist before this call.
    detach(carregar());
}

// The reaction reads the controller through a raw pointer and updates child widgets, so it is
// dropped first, while both still exist.
EstoqueMinimoPage::~EstoqueMinimoPage() { reacao_.reset(); }

QCoro::Task<void> EstoqueMinimoPage::carregar()
{
    QPointer<EstoqueMinimoPage> self(this);
    auto c = controller_;
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [c] { return c->carregarProdutosEstoqueMinimo(); });
    co_await std::move(acao);
}

QCoro::Task<void> EstoqueMinimoPage::abrirProduto(int row)
{
    QPointer<EstoqueMinimoPage> self(this);
    auto c = controller_;
    const auto produtos = c->produtosSnapshot();
    // The row is checked against the controller's current snapshot, and a row outside it is
    // ignored.
    if (row < 0 || row >= static_cast<int>(produtos->size())) co_return;
    // Copied by value, so the task keeps its product even if the list is replaced while the edit
    // page is open.
    const ProdutoDto produto = (*produtos)[static_cast<size_t>(row)];
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [c, produto] { return c->toProdutoRoute(produto); });
    co_await std::move(acao);
}

LoadWidget* EstoqueMinimoPage::carregando() const
{
    if (gerando_->isShown()) return gerando_;
    if (carregando_->isShown()) return carregando_;
    return nullptr;
}

void EstoqueMinimoPage::mostrar()
{
    const EstoqueMinimoController& c = *controller_;
    const auto produtos = c.produtosSnapshot();
    // Compares the pointers, not the products. When only a flag changed, the snapshot is the same
    // and the model is not reset, so selection and scroll position survive.
    if (produtos != mostrados_) {
        mostrados_ = produtos;
        model_->set(produtos);
        // The reset cleared the current row; a focused list gets the first one back so that the
        // keyboard still has a starting point.
        if (!produtos->empty() && lista_->hasFocus()) lista_->setCurrentIndex(model_->index(0));
    }
    // An empty list counts as empty only when no load is running. During a load the header and
    // blank list stay under the overlay instead of the "nothing found" message.
    const bool vazio = !c.isLoading.peek() && produtos->empty();
    corpo_->setCurrentWidget(vazio ? static_cast<QWidget*>(vazio_) : listaArea_);
    exportar_->setVisible(!produtos->empty());
    gerando_->setShown(c.gerandoRelatorio.peek());
    // Generating a report takes precedence, so the two overlays are never asked to show together.
    carregando_->setShown(c.isLoading.peek() && !c.gerandoRelatorio.peek());
    posicionar();
}

// The button and the overlays belong to no layout, so their geometry is set here after each resize
// and each state change. On a 400 x 600 page, a button of 120 x 48 goes to (264, 536), 16 pixels
// from the right and bottom edges.
void EstoqueMinimoPage::posicionar()
{
    carregando_->setGeometry(rect());
    gerando_->setGeometry(rect());
    const QSize s = exportar_->sizeHint();
    exportar_->setGeometry(width() - s.width() - 16, height() - s.height() - 16, s.width(), s.height());
    // The order of the raises matters: the overlays come after the button and so cover it while
    // they are shown.
    exportar_->raise();
    carregando_->raise();
    gerando_->raise();
}

void EstoqueMinimoPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    posicionar();
}

void EstoqueMinimoPage::keyPressEvent(QKeyEvent* event)
{
    // Arrows from anywhere on the page reach the list.
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && model_->rowCount() > 0 && !lista_->hasFocus()) {
        // The first arrow only moves the focus, keeping the current row or choosing row 0 if there
        // is none. The event ends here, so that same press does not also step to another row.
        lista_->setFocus();
        if (!lista_->currentIndex().isValid()) lista_->setCurrentIndex(model_->index(0));
        return;
    }
    QWidget::keyPressEvent(event);
}
