/*
 * Shows the manual entries with a filter by period and supplier, a button to add one and a press
 * on a row to open it. Filters lead to a load in the controller; the controller's list changes, a
 * reaction fires and the rows are rebuilt from scratch, so the page never edits a row itself. The
 * same path serves changes notified by the registration. Loads and page openings run as detached
 * coroutines that may outlast the page, which is why they hold a QPointer and test it before
 * showing an error.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/pages/entrada_manual_busca_page.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/entrada_manual_busca_controller.h"
#include "modules/fornecedor/components/fornecedor_busca_widget.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/router.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// One row: when, small; the supplier's trade name; the total at the right. A press opens it.
class LinhaEntrada : public QWidget {
public:
    // The values are copied into labels once; a changed entry is shown by building a new row.
    LinhaEntrada(const EntradaSimpleDto& e, std::function<void()> onTap) : onTap_(std::move(onTap))
    {
        // linha() recognises rows by this name and so tells them from the dividers.
        setObjectName(QStringLiteral("entradaManual"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto* g = new QGridLayout(this);
        g->setContentsMargins(16, 10, 16, 10);
        g->setVerticalSpacing(2);
        auto* quando = new QLabel(e.dataHora.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        quando->setObjectName(QStringLiteral("dataHora"));
        quando->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
        auto* nome = new QLabel(e.nomeFantasia);
        nome->setObjectName(QStringLiteral("nomeFantasia"));
        nome->setWordWrap(true);
        nome->setStyleSheet(QStringLiteral("font-size: 17px;"));
        auto* total = new QLabel(DoubleExtension::money(e.valorTotal));
        total->setObjectName(QStringLiteral("valorTotal"));
        total->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
        g->addWidget(quando, 0, 0);
        g->addWidget(nome, 1, 0);
        // Spans both text rows in the second column. The stretch on column 0 gives the spare width
        // to the name, so the total keeps to the right edge.
        g->addWidget(total, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
        g->setColumnStretch(0, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Acts on release and only with the pointer still inside, so a press can be cancelled by
        // dragging off the row.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

EntradaManualBuscaPage::EntradaManualBuscaPage(std::shared_ptr<EntradaManualBuscaController> controller, Clock agora, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), periodo_(std::make_unique<FiltroPeriodoController>(std::move(agora))),
      fornecedor_(std::make_shared<FornecedorBuscaWidgetController>())
{
    setObjectName(QStringLiteral("entradaManualBuscaPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    corpo_ = new QStackedWidget;
    // The order in the stack matters: index 0 is the empty notice and index 1 the list, and both
    // mostrar() and linhas() rely on these numbers.
    corpo_->addWidget(new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado.")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    lista_ = new QWidget;
    itens_ = new QVBoxLayout(lista_);
    // The last row scrolls clear of the floating button.
    itens_->setContentsMargins(0, 8, 0, 96);
    itens_->setSpacing(0);
    // This stretch keeps the rows at the top and must remain the last item, because mostrar()
    // inserts before it and clears all but it.
    itens_->addStretch();
    scroll->setWidget(lista_);
    corpo_->addWidget(scroll);

    FiltrosHost::Options o;
    // Each call makes new widgets around the same two controllers, which belong to the page, so
    // the chosen period and supplier do not depend on the widgets' lifetime.
    o.filtros = [this]() -> QList<QWidget*> { return {new FiltroPeriodoWidget(*periodo_), new FornecedorBuscaWidget(fornecedor_)}; };
    o.aplicar = [this] { detach(onAplicarFiltros()); };
    host_ = new FiltrosHost(corpo_, o);
    col->addWidget(new AppBarWidget(QStringLiteral("Entradas manuais"), {{host_->filterAction()}, nullptr, nullptr, true}));
    col->addWidget(host_, 1);

    // The button and the loading cover are children of the page outside its layout; resizeEvent
    // places them.
    fab_ = new QToolButton(this);
    fab_->setObjectName(QStringLiteral("FAB"));
    fab_->setToolTip(QStringLiteral("Adicionar"));
    fab_->setAccessibleName(QStringLiteral("Adicionar"));
    fab_->setIcon(AppIcons::icon(AppIcons::Kind::add, QColor::fromRgba(AppTheme::current().fontInSecondaryColor), 26));
    fab_->setIconSize(QSize(26, 26));
    fab_->setFixedSize(56, 56);
    fab_->setCursor(Qt::PointingHandCursor);
    connect(fab_, &QToolButton::clicked, this, [this] { abrir(QStringLiteral("./adicionar"), {}); });

    loading_ = new LoadWidget(controller_->loading.peek(), QStringLiteral("Carregando..."), false, this);
    EntradaManualBuscaController* c = controller_.get();
    loadingReaction_ = std::make_unique<Reaction<bool>>([c] { return c->loading.value(); }, [this](const bool& v) { loading_->setShown(v); });
    // The result of items() is dropped: the call is there so that the reaction follows the list,
    // and mostrar() reads the rows itself.
    linhasReaction_ = std::make_unique<Reaction<Tick>>([c] {
        c->entradas.items();
        return Tick{};
    }, [this](const Tick&) { mostrar(); });
    // Draws the starting state, since the shared controller may already hold rows from an earlier
    // opening of the page.
    mostrar();
}

EntradaManualBuscaPage::~EntradaManualBuscaPage() = default;

void EntradaManualBuscaPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the page reappears. The flag keeps the preset and the first
    // load to the first one, so coming back does not reset the chosen period.
    if (aberta_) return;
    aberta_ = true;
    // After the first frame: the 90-day preset, then the first load without supplier.
    QPointer<EntradaManualBuscaPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // Must come before the load, which reads the two dates from this filter.
        self->periodo_->set3M();
        // The page goes in as a parameter, not as a capture: parameters are copied into the
        // coroutine, while captures would vanish with the temporary lambda at the first
        // suspension.
        detach([](QPointer<EntradaManualBuscaPage> page) -> QCoro::Task<void> {
            std::exception_ptr erro;
            try {
                // A pointer of its own keeps the controller alive until the load ends, even if the
                // page is closed meanwhile.
                auto controller = page->controller_;
                QCoro::Task<void> lendo = controller->load(page->periodo_->dataHoraInicial.peek(), page->periodo_->dataHoraFinal.peek(), std::nullopt);
                co_await std::move(lendo);
            } catch (...) {
                erro = std::current_exception();
            }
            // C++ does not allow co_await inside a catch block, so the exception is carried out
            // here to be shown.
            if (erro && page) co_await ErrorDialog::show(page, erro);
        }(self));
    });
}

void EntradaManualBuscaPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Beside the side panel on a large screen, at the list's own corner.
    const int direita = host_->sidePanel() ? host_->sidePanel()->width() : 0;
    // With a page of 1200 by 800 and a side panel 300 wide, the 56-pixel button goes to x = 1200 -
    // 300 - 56 - 24 = 820 and y = 800 - 56 - 24 = 720.
    fab_->move(width() - direita - fab_->width() - 24, height() - fab_->height() - 24);
    fab_->raise();
    loading_->setGeometry(rect());
    // Raised after the button, so the loading cover lies over it as well.
    loading_->raise();
}

QCoro::Task<void> EntradaManualBuscaPage::onAplicarFiltros()
{
    QPointer<EntradaManualBuscaPage> self(this);
    std::exception_ptr erro;
    try {
        auto controller = controller_;
        // The filters are read when they are applied; later changes in the filter widgets wait for
        // the next apply.
        QCoro::Task<void> lendo = controller->load(periodo_->dataHoraInicial.peek(), periodo_->dataHoraFinal.peek(), fornecedor_->fornecedor.peek());
        co_await std::move(lendo);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

void EntradaManualBuscaPage::abrir(const QString& path, const QVariantMap& args)
{
    Router* r = Router::of(this);
    // Without a router around the page, a press does nothing.
    if (!r) return;
    detach([](QPointer<EntradaManualBuscaPage> self, Router* router, QString p, QVariantMap a) -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            // The opened page's result is ignored, because changes reach the list through the
            // shared controller.
            QCoro::Task<QVariant> aberta = router->push(p, a);
            co_await std::move(aberta);
        } catch (...) {
            erro = std::current_exception();
        }
        if (erro && self) co_await ErrorDialog::show(self, erro);
    }(QPointer<EntradaManualBuscaPage>(this), r, path, args));
}

// Goes by what is on screen: while the empty notice shows, the answer is 0.
int EntradaManualBuscaPage::linhas() const { return corpo_->currentIndex() == 0 ? 0 : int(controller_->entradas.size()); }

QWidget* EntradaManualBuscaPage::linha(int i) const
{
    int n = 0;
    for (int k = 0; k < itens_->count(); ++k) {
        QWidget* w = itens_->itemAt(k)->widget();
        // The counter advances only on rows. Three entries lie as row, divider, row, divider, row,
        // stretch, so linha(1) returns the item at layout index 2. An index beyond the rows gives
        // nullptr.
        if (w && w->objectName() == QStringLiteral("entradaManual") && n++ == i) return w;
    }
    return nullptr;
}

void EntradaManualBuscaPage::mostrar()
{
    // Stops at one item, which is the stretch. takeAt hands the item over without deleting its
    // widget, so both are deleted here.
    while (itens_->count() > 1) {
        QLayoutItem* item = itens_->takeAt(0);
        delete item->widget();
        delete item;
    }
    const auto& entradas = controller_->entradas.items();
    for (size_t i = 0; i < entradas.size(); ++i) {
        // Dividers go before each row but the first, so none hangs above the first or below the
        // last.
        if (i > 0) {
            auto* divisor = new QFrame;
            divisor->setFrameShape(QFrame::HLine);
            divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            itens_->insertWidget(itens_->count() - 1, divisor);
        }
        // Copied for the press handler, which runs later, when the list may have been replaced.
        const QString id = entradas[i].idEntrada;
        // Index count() - 1 is the stretch, so each insertion lands just before it and the rows
        // keep the order of the list.
        itens_->insertWidget(itens_->count() - 1, new LinhaEntrada(entradas[i], [this, id] {
            abrir(QStringLiteral("./atualizar"), {{QStringLiteral("id"), id}});
        }));
    }
    corpo_->setCurrentIndex(entradas.empty() ? 0 : 1);
}
