/*
 * Lets the user filter by model and series, lists the invoice numbers not used yet and gives the
 * chosen one back through the router. Choosing a model loads its series; the filter action then
 * runs the search and swaps the body between the busy, list and empty views. The controls are
 * refreshed from the controller, which holds the state, so they can be rebuilt without losing it.
 * Waits run in detached coroutines that hold the page by QPointer, since it may be closed
 * meanwhile.
 */
#include "modules/nota_fiscal_inutilizacao/pages/nota_fiscal_inutilizacao_numeracoes_nao_utilizadas_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_numeracoes_nao_utilizadas_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/components/widgets/drop_down_button_widget.h"
#include "shared/module/router.h"

NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage(
    std::shared_ptr<NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("notaFiscalInutilizacaoNumeracoesNaoUtilizadasPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // One of three views shows at a time: the list, the empty notice or the busy notice.
    // mostrarNumeracoes picks between the first two, aplicar shows the third.
    corpo_ = new QStackedWidget;
    lista_ = new QListWidget;
    lista_->setObjectName(QStringLiteral("numeracoes"));
    lista_->setStyleSheet(QStringLiteral("QListWidget { border: none; } QListWidget::item { padding: 12px 16px; border-bottom: 1px solid #E0E0E0; "
                                         "color: black; } QListWidget::item:selected { background: #E8E6F4; }"));
    // Activation covers the keyboard and clicking covers the mouse. One gesture can raise both
    // signals, a double click for instance, and escolhido_ in escolher keeps that from popping
    // twice.
    connect(lista_, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) { escolher(lista_->row(i)); });
    connect(lista_, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { escolher(lista_->row(i)); });
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado."));
    buscando_ = new LoadWidget(true, QStringLiteral("Buscando numerações..."));
    corpo_->addWidget(lista_);
    corpo_->addWidget(vazio_);
    corpo_->addWidget(buscando_);

    FiltrosHost::Options o;
    o.filtros = [this] { return construirFiltros(); };
    o.aplicar = [this] { aplicar(); };
    // The host is made before the app bar, although it sits below it, because the bar takes its
    // filter action from the host.
    host_ = new FiltrosHost(corpo_, o);
    col->addWidget(new AppBarWidget(QStringLiteral("Numerações não utilizadas"), {{host_->filterAction()}, nullptr, nullptr, true}));
    col->addWidget(host_, 1);
    // Sets the first view from what the controller already holds; with no numbers that is the
    // empty notice.
    mostrarNumeracoes();
}

NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::~NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage() = default;

DropDownButtonWidget* NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::modeloField() const { return modelo_; }
DropDownButtonWidget* NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::serieField() const { return serie_; }
QCheckBox* NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::considerarSwitch() const { return considerar_; }
// The label is created with the filter controls, so the text is empty while there is none.
QString NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::considerarTexto() const { return considerarTexto_ ? considerarTexto_->text() : QString(); }

// Makes a new set of controls on each call and points the members at it. Their starting values
// come from the controller, so a rebuilt panel shows the current choices.
QList<QWidget*> NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::construirFiltros()
{
    NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController* c = controller_.get();
    auto* caixa = new QWidget;
    auto* l = new QVBoxLayout(caixa);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);

    DropDownButtonWidget::Options m;
    m.label = QStringLiteral("Modelo");
    m.key = QStringLiteral("modelo");
    m.items = {{55, QStringLiteral("NF-e")}, {65, QStringLiteral("NFC-e")}};
    m.value = c->modelo.peek() ? QVariant(Modelo::valor(*c->modelo.peek())) : QVariant();
    m.expanded = true;
    m.validator = [](const QVariant& v) -> std::optional<QString> {
        if (!v.isValid() || v.isNull()) return QStringLiteral("Selecione um modelo.");
        return std::nullopt;
    };
    QPointer<NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage> self(this);
    // The page is held by QPointer and handed on as a coroutine parameter, because the series load
    // can outlast both this handler and the page.
    m.onChanged = [self, c](const QVariant& v) {
        c->setModelo(Modelo::getByValue(v.toLongLong()));
        detach([](QPointer<NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage> self,
                  NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController* c) -> QCoro::Task<void> {
            std::exception_ptr erro;
            // The controls are refreshed twice: here, to follow what setModelo left in the
            // controller, and after the load, to follow its outcome.
            if (self) self->atualizarFiltros();
            try {
                co_await c->carregarSeries();
            } catch (...) {
                erro = std::current_exception();
            }
            // A failed load also passes through the refresh, so the controls match the controller
            // before the error is shown. Focus moves on to the series, the next choice to make.
            if (!self) co_return;
            self->atualizarFiltros();
            if (self->serie_) self->serie_->combo()->setFocus(Qt::OtherFocusReason);
            if (erro) co_await ErrorDialog::show(self, erro);
        }(self, c));
    };
    modelo_ = new DropDownButtonWidget(m);

    DropDownButtonWidget::Options s;
    s.label = QStringLiteral("Séries utilizadas");
    s.key = QStringLiteral("serie");
    s.expanded = true;
    // The value is a position in the controller's series list, not the series number: with series
    // 1 and 7, picking 7 sends 1.
    s.onChanged = [c](const QVariant& v) { c->setIndexSerieUtilizada(v.toInt()); };
    serie_ = new DropDownButtonWidget(s);

    considerar_ = new QCheckBox;
    considerar_->setObjectName(QStringLiteral("considerarPrimeiraNota"));
    // The title wraps in the narrow panel instead of widening it.
    considerarTexto_ = new QLabel;
    considerarTexto_->setWordWrap(true);
    considerarTexto_->setBuddy(considerar_);
    auto* linhaConsiderar = new QHBoxLayout;
    linhaConsiderar->setContentsMargins(0, 0, 0, 0);
    linhaConsiderar->addWidget(considerar_, 0, Qt::AlignTop);
    linhaConsiderar->addWidget(considerarTexto_, 1);
    // Set before toggled is connected, so showing the stored choice does not write it back to the
    // controller.
    considerar_->setChecked(c->considerarPrimeiraNotaEmitida.peek());
    connect(considerar_, &QCheckBox::toggled, this, [c](bool v) { c->setConsiderarNotasEmitidas(v); });
    auto* ajuda = new QLabel(QStringLiteral("Se desmarcada, será considerado a partir da nota Nº 1."));
    ajuda->setWordWrap(true);
    ajuda->setStyleSheet(QStringLiteral("color: #666;"));

    auto* progresso = new QProgressBar;
    // A range of 0 to 0 makes Qt show a moving busy bar, as the length of the load is not known.
    progresso->setRange(0, 0);
    progresso->setTextVisible(false);
    carregando_ = progresso;

    l->addWidget(progresso);
    l->addWidget(modelo_);
    l->addWidget(serie_);
    l->addLayout(linhaConsiderar);
    l->addWidget(ajuda);
    atualizarFiltros();
    // Again once the panel holding the controls (and its "Filtrar") exists.
    QTimer::singleShot(0, this, [this] {
        atualizarFiltros();
        if (modelo_) modelo_->combo()->setFocus(Qt::OtherFocusReason);
    });
    return {caixa};
}

// Copies the controller's state into the filter controls. It is called around each load and when
// the controls are built, so it tests each control before use and can be repeated freely.
void NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::atualizarFiltros()
{
    const NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController& c = *controller_;
    const bool carregando = c.loading.peek();
    if (carregando_) carregando_->setVisible(carregando);
    // While loading, the progress bar takes the place of the model, series and check box.
    for (QWidget* w : QList<QWidget*>{modelo_.data(), serie_.data(), considerar_.data(), considerarTexto_.data()})
        if (w) w->setVisible(!carregando);
    const std::vector<NotaFiscalSerieDto>& series = c.seriesUtilizadas.items();
    if (serie_) {
        QList<DropDownItem> itens;
        // The item value is the index, which must stay in step with the order of seriesUtilizadas
        // because onChanged sends it back as the selection.
        for (size_t i = 0; i < series.size(); ++i) itens.push_back({static_cast<int>(i), QString::number(series[i].serie)});
        // With no series the selection is an invalid QVariant, since an index would point at
        // nothing.
        serie_->setItems(itens, series.empty() ? QVariant() : QVariant(c.indexSerieUtilizada.peek()));
    }
    if (considerar_) {
        const std::optional<NotaFiscalSerieDto> escolhida = c.serieEscolhida();
        considerar_->setEnabled(!series.empty());
        // The check box has no text of its own, so the sentence serves as its accessible name and
        // is copied to the label beside it. A first number of 120 reads "Considerar a partir da
        // nota Nº 120 (1ª nota emitida).".
        considerar_->setAccessibleName(escolhida ? QStringLiteral("Considerar a partir da nota Nº %1 (1ª nota emitida).").arg(escolhida->primeiroNumero)
                                       : QStringLiteral("Nenhuma nota emitida"));
        if (considerarTexto_) considerarTexto_->setText(considerar_->accessibleName());
    }
    // The filters can sit in a side panel or in a drawer, and either may be absent. Their button
    // stays disabled until a series is there to search in.
    for (FiltrosWidget* p : {host_->sidePanel(), host_->drawerPanel()})
        if (p) p->filtrarButton()->setEnabled(!series.empty());
}

void NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::aplicar()
{
    setFocus(Qt::OtherFocusReason);
    QPointer<NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage> self(this);
    detach([](QPointer<NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage> self) -> QCoro::Task<void> {
        std::exception_ptr erro;
        // This copy of the shared pointer lives in the coroutine's frame and keeps the controller
        // alive through filtrar, even if the page is closed first.
        auto controller = self->controller_;
        self->corpo_->setCurrentWidget(self->buscando_);
        try {
            co_await controller->filtrar();
        } catch (...) {
            erro = std::current_exception();
        }
        if (!self) co_return;
        // Runs after a failure too, since this call is what takes the busy view away. The list
        // then shows whatever numbers the controller holds.
        self->mostrarNumeracoes();
        if (erro) {
            co_await ErrorDialog::show(self, erro);
        } else if (self && self->lista_->count() > 0) {
            // The first row becomes current and the list gets the focus, so a number can be picked
            // from the keyboard at once.
            self->lista_->setCurrentRow(0);
            self->lista_->setFocus(Qt::OtherFocusReason);
        }
    }(self));
}

// Rows are added in the order of the controller's numbers, which lets escolher use a row as an
// index into them.
void NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::mostrarNumeracoes()
{
    lista_->clear();
    for (int n : controller_->numeracoes.items()) lista_->addItem(QString::number(n));
    // The cast gives both branches the common type QWidget*, which the conditional operator does
    // not find between two unrelated widget classes.
    corpo_->setCurrentWidget(lista_->count() > 0 ? static_cast<QWidget*>(lista_) : vazio_);
}

// Pops the page with the model code, the number and the series. With numbers 4, 5 and 9, row 2
// returns 9. A row out of range, a missing model or series, or an earlier choice leaves the page
// as it is.
void NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::escolher(int row)
{
    const std::vector<int>& numeros = controller_->numeracoes.items();
    if (row < 0 || static_cast<size_t>(row) >= numeros.size()) return;
    const std::optional<EnumModelo> modelo = controller_->modelo.peek();
    const std::optional<NotaFiscalSerieDto> serie = controller_->serieEscolhida();
    if (!modelo || !serie || escolhido_) return;
    // Set before the pop, so a second signal arriving while the page closes is ignored.
    escolhido_ = true;
    QVariantMap resultado{{QStringLiteral("modelo"), Modelo::valor(*modelo)},
                          {QStringLiteral("numeracao"), numeros[static_cast<size_t>(row)]},
                          {QStringLiteral("serie"), serie->serie}};
    if (Router* r = Router::of(this)) r->pop(resultado);
}

void NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing counts: coming back to the page later does not open the drawer again.
    if (drawerAberto_) return;
    drawerAberto_ = true;
    // Opened at once on a small screen: the page is useless before a model is chosen.
    QTimer::singleShot(0, this, [this] {
        // The check waits for the next pass of the event loop. With a side panel the filters need
        // no drawer, and a page hidden in the meantime opens none.
        if (!host_->sidePanel() && isVisible()) host_->openDrawer();
    });
}
