/*
 * Builds the common frame of a filtered list and keeps its footer in place. A stack holds either
 * the list area or the empty notice, the filter host wraps that stack, and the app bar above takes
 * its action from the host. The owner supplies texts and callbacks in Opcoes, then pushes each
 * change of state through mostrar(). The footer is placed by hand over the list, so an event
 * filter moves it when the area or the footer's own content changes size.
 */
#include "modules/pdv/pages/pdv_listagem/listagem_filtrada.h"

#include <exception>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/exportar_button_widget.h"
#include "shared/stores/observable.h"

namespace {

// Room left below the last row for the footer.
constexpr int kEspacoRodape = 90;

// A list whose last row stays clear of the footer laid over its bottom edge.
class ListaComRodape : public QListView {
public:
    // The subclass exists because setViewportMargins is protected in QAbstractScrollArea.
    explicit ListaComRodape(int espaco) { setViewportMargins(0, 0, 0, espaco); }
};

// Takes the callback by value, so the coroutine owns it even if the widget and its options are
// destroyed during the export. The exception is stored because co_await is not allowed inside a
// catch handler.
QCoro::Task<void> exportarMostrandoErro(QPointer<ListagemFiltrada> self, std::function<QCoro::Task<void>(bool)> exportar, bool pdf)
{
    std::exception_ptr erro;
    try {
        QCoro::Task<void> t = exportar(pdf);
        co_await std::move(t);
    } catch (...) {
        erro = std::current_exception();
    }
    // The widget may have been destroyed during the export; then the error has no window to open
    // over and is dropped.
    if (self && erro) co_await ErrorDialog::show(self, erro);
}

}  // namespace

ListagemFiltrada::ListagemFiltrada(Opcoes opcoes, QWidget* parent) : QWidget(parent), op_(std::move(opcoes))
{
    lista_ = new ListaComRodape(kEspacoRodape);
    lista_->setObjectName(op_.nomeLista);
    lista_->setAccessibleName(op_.nomeAcessivelLista);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setResizeMode(QListView::Adjust);
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setStyleSheet(QStringLiteral("QListView { background: #FAFAFA; }"));
    // clicked covers the mouse and activated the keyboard. A double click can raise both, so the
    // callback must bear a repeated call for one row.
    if (op_.abrir) {
        auto abrir = [f = op_.abrir](const QModelIndex& i) {
            if (i.isValid()) f(i.row());
        };
        connect(lista_, &QListView::activated, this, abrir);
        connect(lista_, &QListView::clicked, this, abrir);
    }

    listaArea_ = new QWidget;
    auto* areaLayout = new QVBoxLayout(listaArea_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->addWidget(lista_);
    listaArea_->installEventFilter(this);

    // A child of the list area but not part of its layout; that is what lets it overlap the list.
    rodape_ = new QWidget(listaArea_);
    rodape_->setObjectName(op_.nomeRodape);
    rodape_->installEventFilter(this);
    auto* rodapeLinha = new QHBoxLayout(rodape_);
    rodapeLinha->setContentsMargins(12, 8, 12, 12);
    rodapeLinha->setSpacing(12);
    auto* card = new QFrame;
    card->setObjectName(op_.nomeCard);
    // The id selector limits the style to the card. Without it the border and background would
    // reach the labels inside, as QLabel derives from QFrame.
    card->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }").arg(op_.nomeCard));
    auto* cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(16, 8, 16, 8);
    cardCol->setSpacing(2);
    auto* titulo = new QLabel(op_.tituloCard);
    titulo->setWordWrap(op_.cardLargo);
    titulo->setStyleSheet(QStringLiteral("color: #616161;"));
    valor_ = new QLabel;
    valor_->setObjectName(op_.nomeValor);
    valor_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    cardCol->addWidget(titulo);
    cardCol->addWidget(valor_);
    // A wide card takes the stretch itself; otherwise the spacer after it pushes the export button
    // to the right edge.
    rodapeLinha->addWidget(card, op_.cardLargo ? 1 : 0, Qt::AlignBottom);
    if (!op_.cardLargo) rodapeLinha->addStretch(1);
    QPointer<ListagemFiltrada> self(this);
    auto exportar = [self](bool pdf) {
        if (self && self->op_.exportar) detach(exportarMostrandoErro(self, self->op_.exportar, pdf));
    };
    exportar_ = new ExportarButtonWidget([exportar] { exportar(true); }, [exportar] { exportar(false); });
    rodapeLinha->addWidget(exportar_, 0, Qt::AlignBottom);

    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado."));
    corpo_ = new QStackedWidget;
    corpo_->addWidget(listaArea_);
    corpo_->addWidget(vazio_);

    FiltrosHost::Options o;
    o.filtros = op_.filtros;
    o.aplicar = op_.aplicar;
    // Made before the app bar, which needs its filter action.
    host_ = new FiltrosHost(corpo_, std::move(o));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    AppBarWidget::Options bar;
    bar.actions = {host_->filterAction()};
    col->addWidget(new AppBarWidget(op_.titulo, bar));
    col->addWidget(host_, 1);

    // Parented directly to the frame, outside the layout, and created after the other children so
    // that they stack above them.
    buscando_ = new LoadWidget(false, op_.textoBuscando, false, this);
    gerando_ = new LoadWidget(false, QStringLiteral("Gerando relatório"), false, this);
}

LoadWidget* ListagemFiltrada::carregando() const
{
    if (gerando_->isShown()) return gerando_;
    if (buscando_->isShown()) return buscando_;
    return nullptr;
}

void ListagemFiltrada::mostrar(bool filtrando, bool gerando, bool vazio, const QString& valor)
{
    // During a search the list stays up even with no rows, so the notice appears only for a search
    // that has ended.
    corpo_->setCurrentWidget(!filtrando && vazio ? static_cast<QWidget*>(vazio_) : listaArea_);
    valor_->setText(valor);
    gerando_->setShown(gerando);
    // Report generation wins: with both flags set only gerando_ is shown, the same priority
    // carregando() uses.
    buscando_->setShown(filtrando && !gerando);
    posicionarRodape();
}

void ListagemFiltrada::posicionarRodape()
{
    // The footer keeps its preferred height and sits on the bottom edge: in an area 600 high with
    // a hint of 80 it starts at y = 520.
    const int h = rodape_->sizeHint().height();
    rodape_->setGeometry(0, listaArea_->height() - h, listaArea_->width(), h);
    // Keeps it above the list, its sibling.
    rodape_->raise();
}

bool ListagemFiltrada::eventFilter(QObject* watched, QEvent* event)
{
    // The area's size decides where the footer goes, and a LayoutRequest on the footer means its
    // content may need another height. The event is only observed and still goes on to its target.
    if ((watched == listaArea_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) ||
        (watched == rodape_ && event->type() == QEvent::LayoutRequest))
        posicionarRodape();
    return QWidget::eventFilter(watched, event);
}
