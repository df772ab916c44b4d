/*
 * Shows the purchase invoices as a filterable list and starts the two ways of getting new ones, an
 * XML file and the DF-e query. The page holds no invoices itself: it asks the controller to load
 * or import, and reactions on the controller's values redraw the rows, the loading view and the
 * query button. The first load starts once, after the page is first shown. The long actions are
 * coroutines that hold the controller by shared pointer and the page by QPointer, and those that
 * touch the page after a wait test that pointer first. Errors are stored in the handler and shown
 * after it, since C++ forbids co_await inside a catch block.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/pages/nota_fiscal_compra_page.h"

#include <QFrame>
#include <QGraphicsColorizeEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/administrativo/dfe_config/dtos/dfe_config_dto.h"
#include "modules/estoque/submodules/nota_fiscal_compra/controllers/nota_fiscal_compra_controller.h"
#include "modules/estoque/submodules/nota_fiscal_compra/pages/nota_fiscal_compra_dialogs.h"
#include "modules/estoque/submodules/nota_fiscal_compra/stores/nota_fiscal_compra_simple_store.h"
#include "shared/classes/routing.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/desktop_certificado_ui.h"
#include "shared/components/dialogs/file_dialogs.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/subtitle_item.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "shared/module/router.h"
#include "shared/plugins/dados_empresa_source.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Used for the first load and, by index, for the options of the status filter and their initial
// selection, so the unfiltered list and the filter start out the same. A new state must be added
// here and in the constructor's option lists.
const std::vector<EnumSituacaoNotaFiscalCompra> kTodasSituacoesNota{EnumSituacaoNotaFiscalCompra::aguardandoXml, EnumSituacaoNotaFiscalCompra::entradaPendente,
                                                       EnumSituacaoNotaFiscalCompra::entradaRealizada};

// The window-modal system dialog: the window stays locked while it is open.
class DesktopArquivoUi final : public INotaFiscalCompraArquivoUi {
public:
    explicit DesktopArquivoUi(QWidget* parent) : parent_(parent) {}
    QCoro::Task<QString> openFile(const QString& title, const QString& extension) override
    {
        QPointer<QWidget> parent(parent_);
        // The filter text is built from the extension: "xml" gives "XML (*.xml)". If the parent
        // widget is already gone the dialog opens without a parent.
        auto escolha = FileDialogs::openFileName(parent ? parent->window() : nullptr, title,
                                                 extension.toUpper() + QStringLiteral(" (*.") + extension + u')');
        QString caminho = co_await std::move(escolha);
        co_return caminho;
    }

private:
    // Guarded because this object is shared with running imports and can outlast the page.
    QPointer<QWidget> parent_;
};

// The company the certificate choice compares with: the one the list's controller holds.
class EmpresaDaListaDeNotas final : public IDadosEmpresaSource {
public:
    explicit EmpresaDaListaDeNotas(std::weak_ptr<NotaFiscalCompraController> c) : c_(std::move(c)) {}
    std::optional<EmpresaResumo> dadosEmpresa() override
    {
        // Read at each call, so a company changed in the meantime is seen. When the controller is
        // gone there is no company to compare with.
        const auto c = c_.lock();
        const std::optional<DadosEmpresaDto> e = c ? c->dadosEmpresa() : std::nullopt;
        if (!e) return std::nullopt;
        EmpresaResumo r;
        r.nome = e->nome.value_or(QString());
        // Keeps the digits only, so a formatted "12.345.678/0001-90" becomes "12345678000190". A
        // missing number becomes an empty text.
        r.cpfCnpj = e->cpfCnpj.value_or(QString()).remove(QRegularExpression(QStringLiteral("\\D")));
        return r;
    }

private:
    std::weak_ptr<NotaFiscalCompraController> c_;
};

// A glyph of the icon font by its code point, for icons no shared kind names; empty without the font.
constexpr char32_t kAmpulheta = 0xe88b;  // "hourglass_empty"
QIcon iconeDaFonte(char32_t code, const QColor& cor, int tamanho, qreal dpr)
{
    if (AppIcons::fontFamily().isEmpty()) return {};
    // The pixmap is sized in device pixels and painted in logical ones: 18 at a ratio of 1.5 gives
    // 27 x 27 pixels, while the drawing below still uses an 18 x 18 rectangle. Without the ratio
    // the glyph would look blurred on scaled screens.
    QPixmap pm(QSize(tamanho, tamanho) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(AppIcons::fontFamily());
    f.setPixelSize(tamanho);
    // Keeps Qt from taking a missing glyph out of another font, which would draw an unrelated
    // symbol.
    f.setStyleStrategy(QFont::NoFontMerging);
    p.setFont(f);
    p.setPen(cor);
    p.drawText(QRect(0, 0, tamanho, tamanho), Qt::AlignCenter, QString::fromUcs4(&code, 1));
    return QIcon(pm);
}

// An empty colour adds no colour rule, so the label keeps the one it inherits. Wrapping lets long
// supplier names grow the row in height rather than in width.
QLabel* textoDaLinha(const QString& t, int tamanho, int peso = 400, const QString& cor = QString())
{
    auto* l = new QLabel(t);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2;%3").arg(tamanho).arg(peso).arg(cor.isEmpty() ? QString() : QStringLiteral(" color: %1;").arg(cor)));
    return l;
}

}  // namespace

StatusWidget* notaFiscalStatusWidget(EnumSituacaoNotaFiscalCompra situacao, QWidget* parent)
{
    // Success is the starting value and stands for the one state not tested below,
    // entradaRealizada. A state added later would also show as success until it gets its own
    // branch.
    StatusWidgetEnum tipo = StatusWidgetEnum::sucesso;
    if (situacao == EnumSituacaoNotaFiscalCompra::aguardandoXml) tipo = StatusWidgetEnum::aviso;
    else if (situacao == EnumSituacaoNotaFiscalCompra::entradaPendente) tipo = StatusWidgetEnum::erro;
    auto* w = new StatusWidget(textoSituacaoNotaFiscalCompra(situacao), tipo, parent);
    w->setObjectName(QStringLiteral("notaFiscalStatus"));
    return w;
}

// ---- row ----

NotaFiscalCompraItemWidget::NotaFiscalCompraItemWidget(std::shared_ptr<NotaFiscalCompraSimpleStore> nota, std::function<void()> onTap,
                                                       QWidget* parent)
    : QFrame(parent), nota_(std::move(nota)), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("notaFiscalCompraItem"));
    setAttribute(Qt::WA_StyledBackground);
    // The rules select by object name, so they reach this frame and not the labels inside it. The
    // focus background is what shows keyboard users which row Enter will open.
    setStyleSheet(QStringLiteral("QFrame#notaFiscalCompraItem { background: transparent; border-radius: 6px; }"
                                 "QFrame#notaFiscalCompraItem:focus { background: rgba(0, 0, 0, 0.07); }"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    linha1_ = new QHBoxLayout;
    linha1_->setSpacing(8);
    auto* dataLinha = new SubtitleItem(QStringLiteral("calendar_today"), QString());
    data_ = dataLinha->label();
    data_->setObjectName(QStringLiteral("dataHoraEmissao"));
    data_->setStyleSheet(QStringLiteral("font-size: 13px; color: #616161;"));
    linha1_->addWidget(dataLinha, 1);
    col->addLayout(linha1_);
    fornecedor_ = textoDaLinha(QString(), 16, 500);
    fornecedor_->setObjectName(QStringLiteral("nomeFornecedor"));
    col->addWidget(fornecedor_);
    auto* linha3 = new QHBoxLayout;
    linha3->setSpacing(8);
    numero_ = textoDaLinha(QString(), 13, 400, QStringLiteral("#616161"));
    numero_->setObjectName(QStringLiteral("numeroSerie"));
    total_ = new QLabel;
    total_->setObjectName(QStringLiteral("valorTotal"));
    total_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500;"));
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    linha3->addWidget(numero_, 1);
    linha3->addWidget(total_, 0);
    col->addLayout(linha3);

    // A plain pointer is enough for the reaction, because nota_ holds the store for the row.
    NotaFiscalCompraSimpleStore* n = nota_.get();
    // Every shown value in one key: a row updated in place shows its new values at once.
    reacao_ = std::make_unique<Reaction<QString>>(
        [n] {
            // The separator keeps neighbouring values apart: without it, series 1 with number 23
            // and series 12 with number 3 would both read "123" and a change between them would go
            // unseen. A value added to mostrar() must be added here too, or the row will not
            // follow its changes.
            return n->nomeFornecedor.value() + u'\x1f' + QString::number(n->valorTotal.value(), 'f', 2) + u'\x1f' +
                   QString::number(int(n->situacao.value())) + u'\x1f' + QString::number(n->serie.value()) + u'\x1f' +
                   QString::number(n->numero.value()) + u'\x1f' + n->dataEmissao.value().toString(Qt::ISODate) + u'\x1f' +
                   n->horaEmissao.value().toString(Qt::ISODateWithMs);
        },
        [this](const QString&) { mostrar(); });
    // Fills the labels, which were created empty, and creates the first status widget.
    mostrar();
}

NotaFiscalCompraItemWidget::~NotaFiscalCompraItemWidget() = default;

// A row opens only with a handler and once its XML is there. The state is read at each call, so
// the answer changes as soon as the store does.
bool NotaFiscalCompraItemWidget::tappable() const
{
    return onTap_ && nota_->situacao.peek() != EnumSituacaoNotaFiscalCompra::aguardandoXml;
}

void NotaFiscalCompraItemWidget::mostrar()
{
    // A row that got its XML in place becomes one that opens.
    setFocusPolicy(tappable() ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(tappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    data_->setText(DateTimeExtension::formatted(nota_->dataHoraEmissao()));
    // The status widget gets its text and kind when it is built, so a new one replaces it at each
    // refresh. Deleting the old widget also removes it from the layout, and the new one goes back
    // to the end of the line, after the date.
    delete status_;
    status_ = notaFiscalStatusWidget(nota_->situacao.peek());
    linha1_->addWidget(status_, 0, Qt::AlignRight | Qt::AlignVCenter);
    fornecedor_->setText(nota_->nomeFornecedor.peek());
    // The number comes before the series: number 1234 of series 1 reads "1234/1".
    numero_->setText(QStringLiteral("NF-e Núm/Série: %1/%2").arg(nota_->numero.peek()).arg(nota_->serie.peek()));
    total_->setText(DoubleExtension::money(nota_->valorTotal.peek()));
}

void NotaFiscalCompraItemWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (tappable()) onTap_();
}

void NotaFiscalCompraItemWidget::keyPressEvent(QKeyEvent* event)
{
    if (tappable() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        onTap_();
        // Returning without the base handler keeps the event accepted. QWidget's handler ignores
        // keys, which would pass Enter or Space on to the parent as well.
        return;
    }
    QFrame::keyPressEvent(event);
}

// ---- page ----

NotaFiscalCompraPage::NotaFiscalCompraPage(std::shared_ptr<NotaFiscalCompraController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), periodo_(std::make_unique<FiltroPeriodoController>()),
      status_(std::make_unique<FiltroVariasOpcoesController>(
          std::vector<FiltroOpcoesItem>{{textoSituacaoNotaFiscalCompra(kTodasSituacoesNota[0]), int(kTodasSituacoesNota[0])},
                                        {textoSituacaoNotaFiscalCompra(kTodasSituacoesNota[1]), int(kTodasSituacoesNota[1])},
                                        {textoSituacaoNotaFiscalCompra(kTodasSituacoesNota[2]), int(kTodasSituacoesNota[2])}},
          std::vector<int>{int(kTodasSituacoesNota[0]), int(kTodasSituacoesNota[1]), int(kTodasSituacoesNota[2])})),
      empresa_(std::make_shared<EmpresaDaListaDeNotas>(controller_))
{
    setObjectName(QStringLiteral("NotaFiscalCompraPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The list body: rows or the empty state above, the buttons below.
    auto* corpoLista = new QWidget;
    auto* listaCol = new QVBoxLayout(corpoLista);
    listaCol->setContentsMargins(0, 0, 0, 0);
    listaCol->setSpacing(0);
    // Index 0 is the empty state and index 1 the rows, in the order they are added below.
    // mostrarLinhas() switches by these numbers.
    lista_ = new QStackedWidget;
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhuma nota encontrada."));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* linhas = new QWidget;
    itens_ = new QVBoxLayout(linhas);
    itens_->setContentsMargins(8, 8, 8, 8);
    itens_->setSpacing(0);
    // The stretch stays the last item for the life of the page. It pushes the rows to the top, and
    // mostrarLinhas() inserts before it and never removes it.
    itens_->addStretch();
    scroll->setWidget(linhas);
    lista_->addWidget(vazio_);
    lista_->addWidget(scroll);
    listaCol->addWidget(lista_, 1);

    auto* barra = new QFrame;
    barra->setObjectName(QStringLiteral("barraNotas"));
    barra->setStyleSheet(QStringLiteral("QFrame#barraNotas { border-top: 1px solid #E0E0E0; background: white; }"));
    auto* botoes = new QHBoxLayout(barra);
    botoes->setContentsMargins(12, 10, 12, 10);
    botoes->setSpacing(12);
    importarXml_ = new QPushButton(QStringLiteral("Importar XML"));
    importarXml_->setObjectName(QStringLiteral("importarXmlButton"));
    importarXml_->setCursor(Qt::PointingHandCursor);
    importarXml_->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1.5px solid %1; border-radius: 8px; "
                                               "padding: 10px 12px; font-weight: 600; }"
                                               "QPushButton:hover, QPushButton:focus { background: #F5F5F5; }")
                                    .arg(AppTheme::primary().name()));
    connect(importarXml_, &QPushButton::clicked, this, [this] { detach(importarXml()); });
    botoes->addWidget(importarXml_, 1);
    // Only a company registered as a legal entity gets the query button. This is decided once,
    // when the page is built, and without the button mostrarBotaoSefaz() has nothing to do.
    if (controller_->pessoaJuridica()) {
        importarSefaz_ = new QPushButton;
        importarSefaz_->setObjectName(QStringLiteral("importarSefazButton"));
        importarSefaz_->setCursor(Qt::PointingHandCursor);
        importarSefaz_->setIconSize(QSize(18, 18));
        importarSefaz_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: 1.5px solid %1; border-radius: 8px; "
                                                     "padding: 10px 12px; font-weight: 600; }"
                                                     "QPushButton:disabled { background: %1; color: #E0E0E0; border-color: %1; }"
                                                     "QPushButton:focus { border-color: %2; }")
                                          .arg(AppTheme::primary().name(), AppTheme::font().name()));
        auto* spinner = new CircularProgress(18, 2.5);
        // The shared spinner takes the theme's colour: white on the filled button.
        auto* branco = new QGraphicsColorizeEffect(spinner);
        branco->setColor(Qt::white);
        branco->setStrength(1.0);
        spinner->setGraphicsEffect(branco);
        // The spinner lies in a layout inside the button, on top of where the text is drawn.
        // mostrarBotaoSefaz() therefore clears the text whenever the spinner is visible.
        auto* centro = new QHBoxLayout(importarSefaz_);
        centro->setContentsMargins(0, 0, 0, 0);
        centro->addWidget(spinner, 0, Qt::AlignCenter);
        sefazSpinner_ = spinner;
        connect(importarSefaz_, &QPushButton::clicked, this, [this] { detach(importarSefaz()); });
        botoes->addWidget(importarSefaz_, 1);
    }
    listaCol->addWidget(barra);

    // Index 0 is the loading view and index 1 the list with its buttons. The loading reaction and
    // mostrandoCarregamento() rely on this order.
    corpo_ = new QStackedWidget;
    auto* carregandoHost = new QWidget;
    carregando_ = new LoadWidget(true, QString(), true, carregandoHost);
    corpo_->addWidget(carregandoHost);
    corpo_->addWidget(corpoLista);

    FiltrosHost::Options o;
    o.filtros = [this] { return construirFiltros(); };
    o.aplicar = [this] { detach(filtrar()); };
    host_ = new FiltrosHost(corpo_, o);
    host_->filterAction()->setToolTip(QStringLiteral("Filtros"));
    col->addWidget(new AppBarWidget(QStringLiteral("Notas fiscais"), {{host_->filterAction()}, nullptr, nullptr, true}));
    col->addWidget(host_, 1);

    // The reactions use a plain pointer, as the page itself holds the controller.
    NotaFiscalCompraController* c = controller_.get();
    loadingReacao_ = std::make_unique<Reaction<bool>>([c] { return c->loading.value(); }, [this](const bool& l) {
        corpo_->setCurrentIndex(l ? 0 : 1);
    });
    // Sets the view for a controller that is already loading, or already loaded, when the page is
    // built.
    corpo_->setCurrentIndex(c->loading.peek() ? 0 : 1);
    linhasReacao_ = std::make_unique<Reaction<std::vector<std::shared_ptr<NotaFiscalCompraSimpleStore>>>>(
        [c] { return c->notasFiscais.items(); }, [this](const auto&) { mostrarLinhas(); });
    sefazReacao_ = std::make_unique<Reaction<QString>>(
        [c] {
            // Folds the permission and the countdown into one text: "-" while unknown, "0" when
            // blocked, "1" when allowed, followed by the remaining time. With "59:10" left, the
            // blocked state reads "059:10", so each change of the countdown refreshes the button.
            const std::optional<bool> pode = c->podeConsultar.value();
            return (pode ? (*pode ? QStringLiteral("1") : QStringLiteral("0")) : QStringLiteral("-")) + c->timeRemaining.value();
        },
        [this](const QString&) { mostrarBotaoSefaz(); });
    // Both are called once by hand, so the page starts out matching the controller's present
    // values.
    mostrarLinhas();
    mostrarBotaoSefaz();
}

NotaFiscalCompraPage::~NotaFiscalCompraPage()
{
    // The countdown stops with the page; the module releases the controller after it.
    controller_->dispose();
}

// The "entrada" step is the nested route that NotaFiscalCompraModule adds when an entry module has
// been installed, so the two names must stay in line.
QString NotaFiscalCompraPage::rotaEntradaNotaFiscalCompra()
{
    return route()
        .module(QStringLiteral("estoque"))
        .page(QStringLiteral("nota_fiscal_compra"))
        .page(QStringLiteral("entrada"))
        .page(QStringLiteral("entrada_nota_fiscal_compra"))
        .to();
}

std::shared_ptr<INotaFiscalCompraArquivoUi> NotaFiscalCompraPage::arquivoUi()
{
    // An implementation already in arquivoUi_ is kept; the desktop one is made only on first use.
    if (!arquivoUi_) arquivoUi_ = std::make_shared<DesktopArquivoUi>(this);
    return arquivoUi_;
}

std::shared_ptr<ICertificadoUi> NotaFiscalCompraPage::certificadoUi()
{
    // window() is asked here and not in the constructor, because a page that has not yet been
    // placed in a window would return itself.
    if (!certificadoUi_) certificadoUi_ = std::make_shared<DesktopCertificadoUi>(window());
    return certificadoUi_;
}

// Only the first show loads the list. Returning to the page later keeps the rows and the filters
// as they were.
void NotaFiscalCompraPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (aberta_) return;
    aberta_ = true;
    QPointer<NotaFiscalCompraPage> self(this);
    // The zero timer lets the current show event finish before the load begins, so the page is not
    // held up by it.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // Has to come before the load, which reads its start and end dates from this controller.
        self->periodo_->set3M();
        // The lambda captures nothing and takes the page as a parameter, since the coroutine goes
        // on after the lambda object has gone and only its parameters stay in the frame.
        detach([](QPointer<NotaFiscalCompraPage> self) -> QCoro::Task<void> {
            std::exception_ptr erro;
            try {
                auto c = self->controller_;
                auto lendo = c->load(self->periodo_->dataHoraInicial.peek(), self->periodo_->dataHoraFinal.peek(), kTodasSituacoesNota);
                co_await std::move(lendo);
            } catch (...) {
                erro = std::current_exception();
            }
            // The page may have been closed during the load, and then the error has no window to
            // be shown on.
            if (self && erro) co_await ErrorDialog::show(self, erro);
        }(self));
    });
}

// The widgets work on periodo_ and status_, which belong to the page, so the chosen period and
// states do not depend on these widgets.
QList<QWidget*> NotaFiscalCompraPage::construirFiltros()
{
    return {new FiltroPeriodoWidget(*periodo_), new FiltroVariasOpcoesChipWidget(*status_, QStringLiteral("Status"))};
}

QCoro::Task<void> NotaFiscalCompraPage::filtrar()
{
    QPointer<NotaFiscalCompraPage> self(this);
    // The filter holds the states as numbers, so selecting 1 and 3 gives aguardandoXml and
    // entradaRealizada. A number that matches no state is skipped, and an empty selection reaches
    // the controller as an empty list.
    std::vector<EnumSituacaoNotaFiscalCompra> situacoes;
    for (int v : status_->itensSelecionados.items())
        if (const auto s = situacaoNotaFiscalCompraByValue(v)) situacoes.push_back(*s);
    std::exception_ptr erro;
    try {
        auto c = controller_;
        auto lendo = c->load(periodo_->dataHoraInicial.peek(), periodo_->dataHoraFinal.peek(), std::move(situacoes));
        co_await std::move(lendo);
    } catch (...) {
        erro = std::current_exception();
    }
    if (self && erro) co_await ErrorDialog::show(self, erro);
}

bool NotaFiscalCompraPage::mostrandoCarregamento() const { return corpo_->currentIndex() == 0; }

// The layout also holds the dividers and the stretch. The cast gives null for both, as the stretch
// has no widget, so three rows among six layout items give three results in display order.
std::vector<NotaFiscalCompraItemWidget*> NotaFiscalCompraPage::itens() const
{
    std::vector<NotaFiscalCompraItemWidget*> out;
    for (int i = 0; i < itens_->count(); ++i)
        if (auto* w = qobject_cast<NotaFiscalCompraItemWidget*>(itens_->itemAt(i)->widget())) out.push_back(w);
    return out;
}

void NotaFiscalCompraPage::mostrarLinhas()
{
    // Stops at one item to spare the stretch. takeAt() hands over the layout item but not its
    // widget, so both are deleted here.
    while (itens_->count() > 1) {
        QLayoutItem* item = itens_->takeAt(0);
        delete item->widget();
        delete item;
    }
    const auto& notas = controller_->notasFiscais.items();
    for (size_t i = 0; i < notas.size(); ++i) {
        // Dividers go between rows only: the first row has none before it and nothing follows the
        // last.
        if (i > 0) {
            auto* linha = new QFrame;
            linha->setFrameShape(QFrame::HLine);
            linha->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            itens_->insertWidget(itens_->count() - 1, linha);
        }
        const std::shared_ptr<NotaFiscalCompraSimpleStore>& nota = notas[i];
        QPointer<NotaFiscalCompraPage> self(this);
        // The handler holds the invoice weakly and copies it when the row is tapped, so the values
        // passed on are those of that moment and not those from when the row was built.
        std::weak_ptr<NotaFiscalCompraSimpleStore> fraca = nota;
        auto tap = [self, fraca] {
            const auto n = fraca.lock();
            if (self && n) detach(self->abrirNotaFiscalCompra(n->toDto()));
        };
        // The position just before the stretch keeps the rows in the controller's order.
        itens_->insertWidget(itens_->count() - 1, new NotaFiscalCompraItemWidget(nota, std::move(tap)));
    }
    lista_->setCurrentIndex(notas.empty() ? 0 : 1);
}

// The button has three states: a spinner while it is unknown whether a query is allowed, an
// hourglass with the remaining time while it is not, and the plain caption when it is. Only the
// last one can be clicked. Each branch sets text, icon and enabled state, so nothing is left over
// from the state before.
void NotaFiscalCompraPage::mostrarBotaoSefaz()
{
    if (!importarSefaz_) return;
    const std::optional<bool> pode = controller_->podeConsultar.peek();
    sefazSpinner_->setVisible(!pode);
    if (!pode) {
        importarSefaz_->setText(QString());
        importarSefaz_->setIcon(QIcon());
        importarSefaz_->setEnabled(false);
    } else if (!*pode) {
        // Drawn in the same grey the style gives the disabled caption, so icon and text match.
        importarSefaz_->setIcon(iconeDaFonte(kAmpulheta, QColor(0xE0E0E0), 18, devicePixelRatioF()));
        importarSefaz_->setText(controller_->timeRemaining.peek() + QStringLiteral(" restantes"));
        importarSefaz_->setEnabled(false);
    } else {
        importarSefaz_->setIcon(QIcon());
        importarSefaz_->setText(QStringLiteral("Importar da Sefaz"));
        importarSefaz_->setEnabled(true);
    }
}

// Runs in up to four stages under one loading dialog: check the certificate, refresh it through
// the API and check again, let the user choose one, then query. Each stage before the query is
// skipped when the certificate is already usable.
QCoro::Task<void> NotaFiscalCompraPage::importarSefaz()
{
    QPointer<NotaFiscalCompraPage> self(this);
    auto c = controller_;
    // Unknown and blocked both end here, as only an optional holding true compares equal. The test
    // does not rely on the button being disabled.
    if (c->podeConsultar.peek() != std::optional<bool>(true)) co_return;
    auto ui = certificadoUi();
    auto empresa = empresa_;
    bool consultou = false;
    std::exception_ptr erro;
    try {
        // The operation reads its captures from the function object even after it has been
        // suspended. Keeping it in a local makes it outlive the wait below.
        std::function<QCoro::Task<bool>(LoadingDialogController&)> op = [self, c, ui, empresa](LoadingDialogController& p) -> QCoro::Task<bool> {
            // An expired certificate is told apart from an absent one because the dialog words
            // them differently.
            enum class Estado { utilizavel, ausente, vencido };
            // The controller comes in as a parameter so that it stays in the coroutine's frame.
            // Only the expired case becomes a state; other exceptions pass through and end the
            // whole operation.
            const auto verificar = [](std::shared_ptr<NotaFiscalCompraController> c) -> QCoro::Task<Estado> {
                try {
                    auto v = c->verificarCertificadoConfigurado();
                    const bool configurado = co_await std::move(v);
                    co_return configurado ? Estado::utilizavel : Estado::ausente;
                } catch (const ExpiredCertificateException&) {
                }
                co_return Estado::vencido;
            };
            auto primeira = verificar(c);
            Estado estado = co_await std::move(primeira);
            if (estado != Estado::utilizavel) {
                p.setMessage(QStringLiteral("Verificando certificado..."));
                auto nuvem = c->atualizarCertificadoFromApi();
                co_await std::move(nuvem);
                auto segunda = verificar(c);
                // This result replaces the first one, so a certificate brought in by the refresh
                // spares the user the dialog.
                estado = co_await std::move(segunda);
            }
            if (estado != Estado::utilizavel) {
                // The dialog needs the page as its parent. If the page has closed in the meantime
                // the operation ends as a cancel would.
                if (!self) co_return false;
                auto dialogo = SemCertificadoDfeDialog::show(self, estado == Estado::vencido, p, ui, empresa);
                const std::optional<Certificate> escolhido = co_await std::move(dialogo);
                // A cancel returns false, which shows neither an error nor the success message.
                if (!escolhido) co_return false;
                p.setMessage(QStringLiteral("Atualizando certificado..."));
                // The chosen certificate is installed before the query, which would otherwise
                // still run without a usable one.
                auto instalando = c->atualizarCertificado(*escolhido);
                co_await std::move(instalando);
            }
            p.setMessage(QStringLiteral("Consultando NF..."));
            auto consulta = c->consultarDFe();
            co_await std::move(consulta);
            co_return true;
        };
        auto andamento = LoadingDialog::inProgress<bool>(this, QStringLiteral("Verificando configurações..."), op);
        consultou = co_await std::move(andamento);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        // The stored error is rethrown only to learn its type. The texts are copied out here
        // because the dialog has to be awaited outside the handler.
        std::optional<std::pair<QString, QString>> dfe;
        try {
            std::rethrow_exception(erro);
        } catch (const DFeError& e) {
            dfe.emplace(e.message(), e.details());
        } catch (...) {
        }
        // A DF-e error shows its message with the details behind a button. For the others the
        // dialog derives the text from the exception itself.
        if (dfe) co_await ErrorDialog::show(self, dfe->first, QString(), acaoDetalhes(dfe->second));
        else co_await ErrorDialog::show(self, erro);
        co_return;
    }
    // True only when the query ran to its end.
    if (consultou) co_await SuccessDialog::ok(self, QStringLiteral("Lista de documentos atualizada com sucesso."));
}

// The file choice and the import run inside the controller, under the loading dialog. An empty
// result ends without a message, a failure shows a fixed text with the cause under "DETALHES", and
// a success offers to open the invoice.
QCoro::Task<void> NotaFiscalCompraPage::importarXml()
{
    QPointer<NotaFiscalCompraPage> self(this);
    auto c = controller_;
    auto ui = arquivoUi();
    std::optional<NotaFiscalCompraSimpleDto> importada;
    std::exception_ptr erro;
    try {
        // Held in a local for the same reason as in importarSefaz(): the captures must last until
        // the wait ends.
        std::function<QCoro::Task<std::optional<NotaFiscalCompraSimpleDto>>(LoadingDialogController&)> op =
            [c, ui](LoadingDialogController& p) -> QCoro::Task<std::optional<NotaFiscalCompraSimpleDto>> {
            auto importando = c->importarXML(p, *ui);
            std::optional<NotaFiscalCompraSimpleDto> r = co_await std::move(importando);
            co_return r;
        };
        auto andamento = LoadingDialog::inProgress<std::optional<NotaFiscalCompraSimpleDto>>(this, QStringLiteral("Importando XML..."), op);
        importada = co_await std::move(andamento);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        // The prefix is removed wherever it occurs, so "Exception: Arquivo vazio" is shown as
        // "Arquivo vazio".
        const QString detalhes = ErrorDialog::textOf(erro).replace(QStringLiteral("Exception: "), QString());
        co_await ErrorDialog::show(self, QStringLiteral("Não foi possível importar o XML."), QString(), acaoDetalhes(detalhes));
        co_return;
    }
    if (!importada) co_return;
    // The callback can run after the page has closed, so it tests the page and starts the opening
    // as a task of its own.
    co_await XmlImportadoDialog::show(self, *importada, [self](const NotaFiscalCompraSimpleDto& n) {
        if (self) detach(self->abrirNotaFiscalCompra(n));
    });
}

// The invoice is taken by value: the coroutine keeps its own copy while the entry page is open,
// even if the list is rebuilt meanwhile.
QCoro::Task<void> NotaFiscalCompraPage::abrirNotaFiscalCompra(NotaFiscalCompraSimpleDto nota)
{
    QPointer<NotaFiscalCompraPage> self(this);
    std::exception_ptr erro;
    try {
        // Rows in this state cannot be tapped, but the import dialog also leads here without that
        // test, so the rule is checked again.
        if (nota.situacao == EnumSituacaoNotaFiscalCompra::aguardandoXml)
            throw AppException(QStringLiteral("Não é possível visualizar uma nota fiscal que está aguardando XML."));
        Router* router = Router::of(this);
        if (!router) throw AppException(QStringLiteral("Não foi possível abrir a nota fiscal."));
        auto abrindo = router->push(rotaEntradaNotaFiscalCompra(), {{QStringLiteral("arguments"), nota.base.id.value_or(QString())}});
        const QVariant resultado = co_await std::move(abrindo);
        if (!self) co_return;
        // Only an explicit false skips the refresh. A page closed without a result gives a value
        // of another type, and the invoice is then read again in case it changed.
        if (resultado.typeId() == QMetaType::Bool && !resultado.toBool()) co_return;
        auto c = controller_;
        // Updates this one invoice and leaves the period and the filters alone, so the list need
        // not be loaded again.
        auto atualizando = c->atualizarNotaFiscal(nota);
        co_await std::move(atualizando);
    } catch (...) {
        erro = std::current_exception();
    }
    if (self && erro) co_await ErrorDialog::show(self, erro);
}
