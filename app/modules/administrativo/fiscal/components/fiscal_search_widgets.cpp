/*
 * Shows a searchable full-window list of fiscal codes and returns the record the user picks. Each
 * abrir() builds a page from a list of records and awaits abrirPaginaFiscal(), which hosts the
 * page in a modal route and completes with a position or nothing. The position travels from the
 * list item through the escolhido signal to the route's result, and abrirTipado() turns it back
 * into a record. It always refers to the whole list, so the rows and the records must keep the
 * same order.
 */
#include "modules/administrativo/fiscal/components/fiscal_search_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/widgets/app_icons.h"

namespace {
// A layer that covers the whole window: the page stands over the current one.
class PaginaInteira : public ModalRoute {
public:
    explicit PaginaInteira(QWidget* context) : ModalRoute(context)
    {
        // Together these settings make the modal look like a page: no dimmed background, no
        // graphics effect on the panel and a plain fill. The style rule selects by object name, so
        // the name and the selector must match.
        setPlacement(Placement::end);
        setDimmed(false);
        panel()->setObjectName(QStringLiteral("fiscalPage"));
        panel()->setGraphicsEffect(nullptr);
        panel()->setStyleSheet(QStringLiteral("QFrame#fiscalPage { background: #F0F1F5; }"));
    }

protected:
    // Taken again before each layout, so the panel follows the width of the route.
    void beforeLayout() override { setPanelWidth(width()); }
};

// Expects positions valid for lista, as there is no bounds check. Positions {0, 2} of a list A, B,
// C give A and C.
template <typename Dto>
std::vector<Dto> filtrados(const std::vector<Dto>& lista, const std::vector<int>& visiveis)
{
    std::vector<Dto> out;
    for (int i : visiveis) out.push_back(lista[size_t(i)]);
    return out;
}
}  // namespace

bool FiscalSearchWidget::mantem(const Row& row, const QString& busca)
{
    // Returns early so that the unfiltered list needs no text comparison.
    if (busca.isEmpty()) return true;
    // The code is compared as typed, while the description ignores case: "NAC" finds "Nacional",
    // and "1" finds both codes "1" and "10".
    return row.codigo.contains(busca) || row.descricao.toLower().contains(busca.toLower());
}

// Subclasses pass rows already converted to text; the widget never sees the records themselves.
// The bar, the list and the first fill are all set up here, so the page is usable once
// constructed.
FiscalSearchWidget::FiscalSearchWidget(const QString& titulo, const QString& hint, std::vector<Row> rows, QWidget* parent)
    : QWidget(parent), titulo_(titulo), rows_(std::move(rows))
{
    setObjectName(QStringLiteral("FiscalSearchWidget"));
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("page", true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* topo = new QWidget;
    topo->setObjectName(QStringLiteral("appBar"));
    topo->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(topo);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(0);
    voltar_ = AppBarWidget::action(int(AppIcons::Kind::back), QStringLiteral("Voltar"), QStringLiteral("Btn voltar fiscal"));
    // Lets the arrow take focus by Tab as well as by click.
    voltar_->setFocusPolicy(Qt::StrongFocus);
    connect(voltar_, &QToolButton::clicked, this, &FiscalSearchWidget::voltar);
    row->addWidget(voltar_);
    bar_ = new SearchBarWidget(titulo, hint, [this](const QString& t) { setBusca(t); });
    row->addWidget(bar_, 1);
    col->addWidget(topo);

    lista_ = new QListWidget;
    // The title is part of the name, which tells the lists of different pages apart.
    lista_->setObjectName(QStringLiteral("Lista ") + titulo);
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setWordWrap(true);
    // Wrapped descriptions give rows of different heights, so a common size cannot be assumed.
    lista_->setUniformItemSizes(false);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setStyleSheet(QStringLiteral("QListWidget { background: white; outline: none; }"
                                         "QListWidget::item { padding: 14px 16px; border-bottom: 1px solid #E0E0E0; }"
                                         "QListWidget::item:selected { background: #E8EAF0; color: black; }"
                                         "QListWidget::item:hover { background: #F5F5F5; }"));
    col->addWidget(lista_, 1);
    connect(lista_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        emit escolhido(item->data(Qt::UserRole).toInt());
    });
    // Covers the keyboard: Enter on the current row chooses it as a click does.
    connect(lista_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        emit escolhido(item->data(Qt::UserRole).toInt());
    });
    // Down from the search field goes to the rows.
    bar_->field()->installEventFilter(this);
    // Fills the list for the empty search, which keeps all rows.
    redraw();
}

void FiscalSearchWidget::setBusca(const QString& text)
{
    // Unchanged text must not rebuild the list, as that would lose the current row and scroll
    // position.
    if (text == busca_) return;
    busca_ = text;
    redraw();
}

void FiscalSearchWidget::redraw()
{
    // Both are emptied together because entry n of visiveis_ describes list row n.
    visiveis_.clear();
    lista_->clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (!mantem(rows_[i], busca_)) continue;
        visiveis_.push_back(int(i));
        auto* item = new QListWidgetItem(rows_[i].display);
        // Stores the position in rows_, not the row on screen. If only the third record matches,
        // it is shown in row 0 but carries 2.
        item->setData(Qt::UserRole, int(i));
        lista_->addItem(item);
    }
    // NoUpdate makes the first row current without selecting it, so nothing is highlighted while
    // the user types.
    if (lista_->count() > 0) lista_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

bool FiscalSearchWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == bar_->field() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With an empty list the key is left to the field, since there is no row to move to.
        if (key == Qt::Key_Down && lista_->count() > 0) {
            lista_->setFocus(Qt::TabFocusReason);
            // Unlike the call in redraw(), this one also selects the row, so the highlight appears
            // as focus arrives.
            lista_->setCurrentRow(0);
            // Consumes the key so the search field does not handle it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
// The numeric code becomes text so that the search can match part of it.
std::vector<FiscalSearchWidget::Row> rowsOf(const std::vector<OrigemMercadoriaDto>& l)
{
    std::vector<FiscalSearchWidget::Row> r;
    for (const auto& o : l) r.push_back({QString::number(o.codigo), o.descricao, o.display()});
    return r;
}
// Serves both tax situation types, whose codes are already text.
template <typename Dto>
std::vector<FiscalSearchWidget::Row> rowsOfSituacoes(const std::vector<Dto>& l)
{
    std::vector<FiscalSearchWidget::Row> r;
    for (const auto& s : l) r.push_back({s.codigo, s.descricao, s.display()});
    return r;
}

// Takes the list by value so that the coroutine owns it while suspended, whatever happens to the
// page. The list must have the order the page was built from.
template <typename Page, typename Dto>
QCoro::Task<std::optional<Dto>> abrirTipado(QWidget* context, Page* page, std::vector<Dto> lista)
{
    const std::optional<int> i = co_await abrirPaginaFiscal(context, page);
    // No choice and a position outside the list both end as no record.
    if (!i || *i < 0 || size_t(*i) >= lista.size()) co_return std::nullopt;
    co_return lista[size_t(*i)];
}
}  // namespace

// Takes a page created without a parent; adding it to the panel's layout gives it one, so it is
// destroyed with the panel.
QCoro::Task<std::optional<int>> abrirPaginaFiscal(QWidget* context, FiscalSearchWidget* page)
{
    auto* route = new PaginaInteira(context);
    route->setObjectName(QStringLiteral("Pagina ") + page->titulo());
    auto* l = new QVBoxLayout(route->panel());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(page);
    // The route is the context object of both connections, so they end when it is destroyed.
    QObject::connect(page, &FiscalSearchWidget::escolhido, route, [route](int i) { route->closeWith(i); });
    QObject::connect(page, &FiscalSearchWidget::voltar, route, [route] { route->dismiss(); });
    // The search opens at once so typing filters straight away.
    QPointer<FiscalSearchWidget> p(page);
    // Deferred to the next pass of the event loop, after the route has begun to show. With page as
    // context the call is dropped if the page is gone by then.
    QTimer::singleShot(0, page, [p] {
        if (!p) return;
        p->searchBar()->searchButton()->click();
    });
    const QVariant result = co_await route->showAndWait();
    // A dismissed route gives no value. Without this test toInt() would return 0 and pick the
    // first record.
    if (!result.isValid() || result.isNull()) co_return std::nullopt;
    co_return result.toInt();
}

// The base is built first, so rowsOf() reads the list before lista_ takes it by move.
OrigemMercadoriaSearchWidget::OrigemMercadoriaSearchWidget(const QString& titulo, std::vector<OrigemMercadoriaDto> lista,
                                                           QWidget* parent)
    : FiscalSearchWidget(titulo, QStringLiteral("Busque pelo código ou descrição..."), rowsOf(lista), parent),
      lista_(std::move(lista))
{
    // Replaces the general name set by the base constructor.
    setObjectName(QStringLiteral("OrigemMercadoriaSearchWidget"));
}

// The records matching the current search, in list order; visiveis() indexes lista_ directly
// because the rows were made from it one to one.
std::vector<OrigemMercadoriaDto> OrigemMercadoriaSearchWidget::origensDaMercadoria() const
{
    return filtrados(lista_, visiveis());
}

QCoro::Task<std::optional<OrigemMercadoriaDto>> OrigemMercadoriaSearchWidget::abrir(QWidget* context, QString titulo,
                                                                                     std::vector<OrigemMercadoriaDto> lista)
{
    // The page gets a copy, so the list is still whole when the next line moves it.
    auto* page = new OrigemMercadoriaSearchWidget(titulo, lista);
    return abrirTipado(context, page, std::move(lista));
}

// Same order as above: rows are made from the list before the move into lista_.
SituacaoTributariaIcmsSearchWidget::SituacaoTributariaIcmsSearchWidget(const QString& titulo,
                                                                       std::vector<SituacaoTributariaIcmsDto> lista,
                                                                       QWidget* parent)
    : FiscalSearchWidget(titulo, QStringLiteral("Digite para buscar"), rowsOfSituacoes(lista), parent),
      lista_(std::move(lista))
{
    setObjectName(QStringLiteral("SituacaoTributariaIcmsSearchWidget"));
}

// Applies the current search to the records, not to the display text.
std::vector<SituacaoTributariaIcmsDto> SituacaoTributariaIcmsSearchWidget::situacoesTributarias() const
{
    return filtrados(lista_, visiveis());
}

QCoro::Task<std::optional<SituacaoTributariaIcmsDto>> SituacaoTributariaIcmsSearchWidget::abrir(
    QWidget* context, QString titulo, std::vector<SituacaoTributariaIcmsDto> lista)
{
    // The copy must be made before the move below, or the page would be empty.
    auto* page = new SituacaoTributariaIcmsSearchWidget(titulo, lista);
    return abrirTipado(context, page, std::move(lista));
}

SituacaoTributariaPisCofinsSearchWidget::SituacaoTributariaPisCofinsSearchWidget(
    const QString& titulo, std::vector<SituacaoTributariaPisCofinsDto> lista, QWidget* parent)
    : FiscalSearchWidget(titulo, QStringLiteral("Digite para buscar"), rowsOfSituacoes(lista), parent),
      lista_(std::move(lista))
{
    setObjectName(QStringLiteral("SituacaoTributariaPisCofinsSearchWidget"));
}

// Follows setBusca(): each new text changes the positions and so this result.
std::vector<SituacaoTributariaPisCofinsDto> SituacaoTributariaPisCofinsSearchWidget::situacoesTributarias() const
{
    return filtrados(lista_, visiveis());
}

// Completes with the chosen record, or none when the page is dismissed.
QCoro::Task<std::optional<SituacaoTributariaPisCofinsDto>> SituacaoTributariaPisCofinsSearchWidget::abrir(
    QWidget* context, QString titulo, std::vector<SituacaoTributariaPisCofinsDto> lista)
{
    auto* page = new SituacaoTributariaPisCofinsSearchWidget(titulo, lista);
    return abrirTipado(context, page, std::move(lista));
}
