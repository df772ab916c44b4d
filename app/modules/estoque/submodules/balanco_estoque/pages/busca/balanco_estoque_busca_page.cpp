/*
 * Shows the stock counts of a period as clickable rows, with filters and a floating "+" button.
 * The first show sets a three-month period and calls filtrar(), which sends the filters to the
 * controller; reactions on the controller's list and loading state then call mostrar() to rebuild
 * the rows. A row or the "+" calls abrir(), which waits for the editor. Both coroutines can
 * outlive the page, so they check a QPointer after waiting before they touch it.
 */
#include "modules/estoque/submodules/balanco_estoque/pages/busca/balanco_estoque_busca_page.h"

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

#include "modules/estoque/submodules/balanco_estoque/pages/balanco_estoque_widgets.h"
#include "modules/estoque/submodules/balanco_estoque/pages/busca/balanco_estoque_busca_controller.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "utilvano/extensions/date_time_extension.h"

namespace {

// The filter works with the integer value of each state; filtrar() turns the chosen ones back into
// the enum.
std::vector<FiltroOpcoesItem> opcoesStatus()
{
    std::vector<FiltroOpcoesItem> o;
    for (EnumStatusBalancoEstoque s : StatusBalancoEstoque::kValores) o.push_back({StatusBalancoEstoque::descricao(s), StatusBalancoEstoque::value(s)});
    return o;
}

// Passed as the filter's initial selection, so the first load asks for every state in kValores.
std::vector<int> todosStatus()
{
    std::vector<int> v;
    for (EnumStatusBalancoEstoque s : StatusBalancoEstoque::kValores) v.push_back(StatusBalancoEstoque::value(s));
    return v;
}

// A row that opens its count on a click or on Enter/Space.
class LinhaBalanco : public balanco_widgets::LinhaClicavel {
public:
    // The texts are read once, here; a later change shows only because mostrar() builds new rows.
    LinhaBalanco(const BalancoEstoqueStore& b, std::function<void()> abrir) : LinhaClicavel(QStringLiteral("balancoItem"), std::move(abrir))
    {
        auto* g = new QGridLayout(this);
        g->setContentsMargins(16, 10, 16, 10);
        g->setVerticalSpacing(4);
        auto* data = new QLabel(DateTimeExtension::formattedOnlyShortDateTime(b.dataCriacao()));
        data->setObjectName(QStringLiteral("data"));
        data->setStyleSheet(QStringLiteral("font-size: 15px;"));
        // Only a finished count gets the success style; any other state gets the warning one.
        const EnumStatusBalancoEstoque s = b.status.peek();
        auto* status = new StatusWidget(StatusBalancoEstoque::descricao(s),
                                        s == EnumStatusBalancoEstoque::finalizado ? StatusWidgetEnum::sucesso : StatusWidgetEnum::aviso);
        status->setObjectName(QStringLiteral("status"));
        auto* grupos = new QLabel;
        grupos->setObjectName(QStringLiteral("grupos"));
        grupos->setWordWrap(true);
        grupos->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
        // Two lines at most, cut wherever the text reaches the end.
        const QString texto = QStringLiteral("Grupos: ") + b.gruposDisplay.peek();
        grupos->setText(texto);
        // With a line spacing of 15 the limit is 15 * 2 + 2 = 32 pixels. The tooltip below keeps
        // the whole text reachable when it is cut.
        grupos->setMaximumHeight(grupos->fontMetrics().lineSpacing() * 2 + 2);
        grupos->setToolTip(texto);
        g->addWidget(data, 0, 0);
        g->addWidget(status, 0, 1, Qt::AlignRight);
        g->addWidget(grupos, 1, 0, 1, 2);
        g->setColumnStretch(0, 1);
    }
};

}  // namespace

BalancoEstoqueBuscaPage::BalancoEstoqueBuscaPage(std::shared_ptr<BalancoEstoqueBuscaController> controller, QWidget* parent)
    : QWidget(parent),
      controller_(std::move(controller)),
      periodo_(std::make_unique<FiltroPeriodoController>()),
      status_(std::make_unique<FiltroVariasOpcoesController>(opcoesStatus(), todosStatus()))
{
    setObjectName(QStringLiteral("balancoEstoqueBuscaPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    corpo_ = new QStackedWidget;
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado."));
    QScrollArea* scroll = balanco_widgets::listaRolavel(itens_);
    // The "+" button is 56 high and sits 24 above the bottom edge, covering 80 pixels; a margin of
    // 96 lets the last row scroll 16 pixels clear of it.
    itens_->setContentsMargins(0, 8, 0, 96);
    // The order of these three calls fixes the indexes used in mostrar() and linhas(): 0 is the
    // empty state, 1 the list, 2 the loading view.
    corpo_->addWidget(vazio_);
    corpo_->addWidget(scroll);
    corpo_->addWidget(new LoadWidget(true, QString(), true));

    FiltrosHost::Options o;
    o.filtros = [this] {
        return QList<QWidget*>{new FiltroPeriodoWidget(*periodo_), new DefaultSizedBox(15),
                               new FiltroVariasOpcoesChipWidget(*status_, QStringLiteral("Status"))};
    };
    o.aplicar = [this] { detach(filtrar()); };
    host_ = new FiltrosHost(corpo_, o);
    col->addWidget(new AppBarWidget(QStringLiteral("Balanços de estoque"), {{host_->filterAction()}, nullptr, nullptr, true}));
    col->addWidget(host_, 1);

    // Child of the page but in no layout, so it floats over the body and posicionarBotao() has to
    // place it.
    auto* adicionar = new QToolButton(this);
    adicionar->setObjectName(QStringLiteral("adicionar"));
    adicionar->setToolTip(QStringLiteral("Adicionar"));
    adicionar->setText(QStringLiteral("+"));
    adicionar->setFixedSize(56, 56);
    adicionar->setStyleSheet(QStringLiteral("QToolButton { background: #1565C0; color: white; border-radius: 28px; font-size: 28px; }"
                                            "QToolButton:focus { border: 2px solid #0D47A1; }"));
    adicionar->raise();
    // -1 matches no row, which abrir() takes as a new count.
    connect(adicionar, &QToolButton::clicked, this, [this] { detach(abrir(-1)); });

    carregando_ = new LoadWidget(false, QStringLiteral("Carregando..."), false, this);
    // What each row shows, so a count refreshed in place redraws too.
    lista_ = std::make_unique<Reaction<QStringList>>(
        [this] {
            QStringList linhas;
            // A field that a row starts to display must join this text too, or a change to it
            // alone would leave the text equal.
            for (const auto& b : controller_->balancos.items())
                linhas << b->base.id.value_or(QString()) + QString::number(int(b->status())) + b->gruposDisplay() +
                              b->dataCriacao().toString(Qt::ISODate);
            return linhas;
        },
        [this](const QStringList&) { mostrar(); });
    // The overlay and the body switch together: load() fills the list while still loading, and
    // this second call to mostrar() is what brings the list or the empty state forward.
    loading_ = std::make_unique<Reaction<bool>>([this] { return controller_->loading(); }, [this](const bool& v) {
        carregando_->setShown(v);
        mostrar();
    });
    mostrar();
}

BalancoEstoqueBuscaPage::~BalancoEstoqueBuscaPage() = default;

// Keeps the button 24 pixels from the right and bottom edges, left of the filter side panel when
// that is visible. On an 800 x 600 page it goes to (720, 520); a visible panel 300 wide moves it
// to (420, 520).
void BalancoEstoqueBuscaPage::posicionarBotao()
{
    if (auto* b = findChild<QToolButton*>(QStringLiteral("adicionar"))) {
        const int painel = host_->sidePanel() && host_->sidePanel()->isVisible() ? host_->sidePanel()->width() : 0;
        b->move(width() - b->width() - 24 - painel, height() - b->height() - 24);
        b->raise();
    }
}

void BalancoEstoqueBuscaPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    posicionarBotao();
}

void BalancoEstoqueBuscaPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    posicionarBotao();
    // Only the first show loads; showing the page again keeps the list and the filters the user
    // had.
    if (aberta_) return;
    aberta_ = true;
    QPointer<BalancoEstoqueBuscaPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // The period must be set before filtrar(), which reads it at once.
        self->periodo_->set3M();
        detach(self->filtrar());
    });
}

QCoro::Task<void> BalancoEstoqueBuscaPage::filtrar()
{
    QPointer<BalancoEstoqueBuscaPage> self(this);
    std::vector<EnumStatusBalancoEstoque> status;
    std::exception_ptr erro;
    // This copy keeps the controller alive through the wait even if the page is destroyed
    // meanwhile.
    auto controller = controller_;
    try {
        for (int v : status_->itensSelecionados.items()) status.push_back(StatusBalancoEstoque::getByValue(v));
        QCoro::Task<void> lendo = controller->load(periodo_->dataHoraFinal.peek(), periodo_->dataHoraInicial.peek(), status);
        co_await std::move(lendo);
    } catch (...) {
        // co_await is not allowed inside a catch block, so the error is carried out and shown
        // below.
        erro = std::current_exception();
    }
    if (!self) co_return;
    mostrar();
    if (erro) co_await ErrorDialog::show(this, erro);
}

// Any index outside the list leaves `store` null, which opens the editor for a new count. The
// shared pointer is taken before the wait, so a list that changes meanwhile cannot switch the
// count being edited.
QCoro::Task<void> BalancoEstoqueBuscaPage::abrir(int linha)
{
    QPointer<BalancoEstoqueBuscaPage> self(this);
    std::shared_ptr<BalancoEstoqueStore> store;
    const auto& lista = controller_->balancos.items();
    if (linha >= 0 && linha < int(lista.size())) store = lista[size_t(linha)];
    std::exception_ptr erro;
    auto controller = controller_;
    try {
        QCoro::Task<void> aberta = controller->adicionarOuAtualizar(store);
        co_await std::move(aberta);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    mostrar();
    if (erro) co_await ErrorDialog::show(this, erro);
}

int BalancoEstoqueBuscaPage::linhas() const { return corpo_->currentIndex() == 1 ? int(controller_->balancos.size()) : 0; }

// Rebuilds every row from the controller's list, then picks the page of the stack. It may run
// several times for one change, which is harmless to the result because it starts from an empty
// layout.
void BalancoEstoqueBuscaPage::mostrar()
{
    balanco_widgets::limparLinhas(itens_);
    const auto& lista = controller_->balancos.items();
    for (size_t i = 0; i < lista.size(); ++i) {
        // The row keeps its position, not its store, so rows must be rebuilt whenever the list
        // gains, loses or reorders counts.
        const int linha = int(i);
        balanco_widgets::adicionarLinha(itens_, new LinhaBalanco(*lista[i], [this, linha] { detach(abrir(linha)); }));
    }
    // Loading wins over the content, even when the rows are already built.
    if (controller_->loading.peek()) corpo_->setCurrentIndex(2);
    else corpo_->setCurrentIndex(lista.empty() ? 0 : 1);
}
