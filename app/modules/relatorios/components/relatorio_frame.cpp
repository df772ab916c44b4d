/*
 * Lays out a report page: a title bar, an optional filter host, and a stacked body that shows the
 * prompt to filter, the empty message or the list. A screen hands over its rows through setLinhas
 * and its state through mostrar, which picks the page, fills the totals and raises the busy
 * overlays. Rows are not stored as text: the model keeps a count and callbacks, and the delegate
 * asks for a row each time it paints one. The footer and the overlays lie outside the layouts, so
 * resize and event handlers place them by hand.
 */
#include "modules/relatorios/components/relatorio_frame.h"

#include <exception>

#include <QAbstractListModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/relatorios/components/card_totalizadores.h"
#include "modules/relatorios/components/subtitle_list_tile_widget.h"
#include "shared/classes/layout_manager.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/exportar_button_widget.h"
#include "shared/stores/observable.h"

namespace {

// Vertical metrics of a row in pixels, shared by sizeHint and paint, which must agree or texts
// overlap the next row. A row with two subtitle lines is 10 + 24 + 2 * 18 + 10 = 80 high.
constexpr int kTopo = 10;
constexpr int kTitulo = 24;
constexpr int kSub = 18;
constexpr int kBase = 10;
constexpr int kMargem = 16;
// Room left below the last row so that it scrolls clear of the totals card.
constexpr int kEspacoRodape = 100;
const QColor kVermelho(0xD3, 0x2F, 0x2F);
const QColor kCinza(0x61, 0x61, 0x61);

// A list whose last row scrolls clear of the bottom bar laid over its lower edge.
class ListaComRodape : public QListView {
public:
    // setViewportMargins is protected in QAbstractScrollArea, so setting it takes a subclass.
    explicit ListaComRodape(int espaco) { setViewportMargins(0, 0, 0, espaco); }
};

// Draws a row straight from the RelatorioLinha its source returns, not from the model's roles. The
// source runs at every repaint of a row, so it has to stay cheap.
class LinhaDelegate : public QStyledItemDelegate {
public:
    using Fonte = std::function<RelatorioLinha(int)>;
    using Subs = std::function<int(int)>;
    LinhaDelegate(Fonte fonte, Subs subsDe, int subs, QObject* parent)
        : QStyledItemDelegate(parent), fonte_(std::move(fonte)), subsDe_(std::move(subsDe)), subs_(subs)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A count of -1 means the report gives none for this row, and the fixed subs_ applies; 0
        // is a real count and yields a row of 44 pixels.
        const int n = subsDe_ ? subsDe_(index.row()) : -1;
        return {option.rect.width() > 0 ? option.rect.width() : 400, kTopo + kTitulo + (n >= 0 ? n : subs_) * kSub + kBase};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const RelatorioLinha l = fonte_(index.row());
        p->save();
        const QRect r = option.rect;
        const bool atual = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        p->fillRect(r, atual ? QColor(0xE8, 0xE6, 0xF4) : QColor(Qt::white));
        p->setPen(QColor(0xE0, 0xE0, 0xE0));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        QRect area = r.adjusted(kMargem, kTopo, -kMargem, -kBase);
        // Any non-zero value reserves 24 pixels at the right, so the value and the subtitle lines
        // end before the arrow; 1 draws it dark, other values pale.
        if (l.seta) {
            QFont f = option.font;
            f.setPixelSize(20);
            p->setFont(f);
            p->setPen(l.seta == 1 ? QColor(0x42, 0x42, 0x42) : QColor(0xBD, 0xBD, 0xBD));
            p->drawText(QRect(area.right() - 15, area.top(), 16, kTitulo), Qt::AlignCenter, QStringLiteral("\u203A"));
            area.setRight(area.right() - 24);
        }

        QFont forte = option.font;
        forte.setPixelSize(14);
        forte.setWeight(QFont::DemiBold);
        forte.setStrikeOut(l.riscado);
        QFont pequena = option.font;
        pequena.setPixelSize(12);
        const QFontMetrics fmForte(forte);

        const QRect primeira(area.left(), area.top(), area.width(), kTitulo);
        p->setFont(forte);
        p->setPen(l.riscado || l.valorVermelho ? kVermelho : QColor(0x21, 0x21, 0x21));
        // The value may take at most half the row, so the title keeps some room. In an area 300
        // wide, a text of 180 asks for 182, gets 150 and is elided.
        const int larguraValor = std::min(fmForte.horizontalAdvance(l.valor) + 2, area.width() / 2);
        p->drawText(primeira, Qt::AlignRight | Qt::AlignVCenter, fmForte.elidedText(l.valor, Qt::ElideRight, larguraValor));
        p->setPen(l.riscado ? kVermelho : QColor(0x21, 0x21, 0x21));
        const int limite = primeira.right() - larguraValor - 12;
        int x = primeira.left();
        // The badge keeps its room: the title is cut first.
        QFont seloFonte = option.font;
        seloFonte.setPixelSize(11);
        // The 16 pixels are the badge's inner padding of 10 plus the gap of 6 left after the
        // title; change them together with the widths used below.
        const int larguraSelo = l.selo.isEmpty() ? 0 : QFontMetrics(seloFonte).horizontalAdvance(l.selo) + 16;
        const QString titulo = fmForte.elidedText(l.titulo, Qt::ElideRight, std::max(0, limite - x - larguraSelo));
        p->drawText(QRect(x, primeira.top(), std::max(0, limite - x), kTitulo), Qt::AlignLeft | Qt::AlignVCenter, titulo);
        x += fmForte.horizontalAdvance(titulo) + 6;
        // From here x is the first free pixel after what was drawn, and a part that would start at
        // or past limite is skipped.
        if (!l.complemento.isEmpty() && x < limite) {
            QFont f = pequena;
            f.setStrikeOut(l.riscado);
            p->setFont(f);
            p->setPen(l.riscado ? kVermelho : kCinza);
            const QString c = QFontMetrics(f).elidedText(l.complemento, Qt::ElideRight, limite - x);
            p->drawText(QRect(x, primeira.top(), limite - x, kTitulo), Qt::AlignLeft | Qt::AlignVCenter, c);
            x += QFontMetrics(f).horizontalAdvance(c) + 6;
        }
        if (!l.selo.isEmpty() && x < limite) {
            QFont selo = option.font;
            selo.setPixelSize(11);
            const int w = QFontMetrics(selo).horizontalAdvance(l.selo) + 10;
            const QRect caixa(x, primeira.top() + 4, std::min(w, limite - x), kTitulo - 8);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            // A badge with its own colour gets a fill of that colour at 10% opacity and
            // full-strength text; without one it falls back to translucent red with red text and
            // tighter corners.
            QColor fundo = l.seloCor.isValid() ? l.seloCor : QColor(0xD3, 0x2F, 0x2F, 0x22);
            if (l.seloCor.isValid()) fundo.setAlphaF(0.1);
            p->setBrush(fundo);
            p->drawRoundedRect(caixa, l.seloCor.isValid() ? 6 : 4, l.seloCor.isValid() ? 6 : 4);
            p->setFont(selo);
            p->setPen(l.seloCor.isValid() ? l.seloCor : kVermelho);
            p->drawText(caixa, Qt::AlignCenter, l.selo);
        }

        p->setFont(pequena);
        // QRect::bottom() is top + height - 1, so the added 1 starts the subtitles exactly kTitulo
        // below the top of the area.
        int y = primeira.bottom() + 1;
        // Indented subtitles move 14 pixels to the right, and the vertical rule is drawn in the
        // gutter this frees, shortened by 2 pixels at both ends.
        const QRect subArea = l.subsRecuados ? area.adjusted(14, 0, 0, 0) : area;
        if (l.subsRecuados && !l.subs.empty()) {
            p->setPen(QColor(0xBD, 0xBD, 0xBD));
            p->drawLine(area.left() + 4, y + 2, area.left() + 4, y + static_cast<int>(l.subs.size()) * kSub - 2);
        }
        for (size_t i = 0; i < l.subs.size(); ++i) {
            const RelatorioLinha::Sub& s = l.subs[i];
            // An index that matches no subtitle, such as a negative one, highlights nothing.
            if (static_cast<int>(i) == l.subDestacado) {
                p->setRenderHint(QPainter::Antialiasing);
                p->setPen(Qt::NoPen);
                p->setBrush(QColor(0x4C, 0xAF, 0x50, 25));
                p->drawRoundedRect(QRect(subArea.left() - 4, y + 1, subArea.width() + 8, kSub - 2), 2, 2);
            }
            // The right text is measured first, up to half the width, and the left one gets what
            // remains less a gap of 8. With 300 available and a right text of 60, the right takes
            // 62 and the left 230.
            const int larguraDireita =
                s.direita.isEmpty() ? 0 : std::min(QFontMetrics(pequena).horizontalAdvance(s.direita) + 2, subArea.width() / 2);
            const QRect esquerda(subArea.left(), y, subArea.width() - larguraDireita - (larguraDireita ? 8 : 0), kSub);
            p->setPen(QColor(0x42, 0x42, 0x42));
            if (!s.icone.isEmpty()) {
                SubtitleListTileWidget::paint(*p, esquerda, s.icone, s.esquerda);
            } else if (!s.esquerda.isEmpty()) {
                p->drawText(esquerda, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(pequena).elidedText(s.esquerda, Qt::ElideRight, esquerda.width()));
            }
            if (larguraDireita) {
                const QRect direita(subArea.right() - larguraDireita + 1, y, larguraDireita, kSub);
                p->drawText(direita, Qt::AlignRight | Qt::AlignVCenter, QFontMetrics(pequena).elidedText(s.direita, Qt::ElideRight, larguraDireita));
            }
            y += kSub;
        }
        p->restore();
    }

private:
    Fonte fonte_;
    Subs subsDe_;
    int subs_;
};

}  // namespace

// Only the count lives here; the texts of a row are made when it is painted.
class RelatorioFrame::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : linhas_.count; }
    // The delegate does not paint this text. It serves assistive technology and the view's
    // keyboard search, so it joins the parts of the row in reading order, the title first.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= linhas_.count || !linhas_.linha) return {};
        if (role == Qt::ToolTipRole) {
            const QString dica = linhas_.linha(index.row()).dica;
            // An invalid variant shows no tooltip at all.
            return dica.isEmpty() ? QVariant() : QVariant(dica);
        }
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
        const RelatorioLinha l = linhas_.linha(index.row());
        QStringList partes{l.titulo};
        if (!l.complemento.isEmpty()) partes << l.complemento;
        if (!l.selo.isEmpty()) partes << l.selo;
        partes << l.valor;
        for (const auto& s : l.subs) {
            if (!s.esquerda.isEmpty()) partes << s.esquerda;
            if (!s.direita.isEmpty()) partes << s.direita;
        }
        return partes.join(QStringLiteral(", "));
    }
    // The reset makes the view drop its selection and cached layout, which would otherwise refer
    // to the former rows.
    void set(RelatorioLinhas linhas)
    {
        beginResetModel();
        linhas_ = std::move(linhas);
        endResetModel();
    }
    // A row out of range gives a blank line instead of calling the source, so callers may ask for
    // a row that a newer list no longer has.
    RelatorioLinha linha(int row) const { return row >= 0 && row < linhas_.count && linhas_.linha ? linhas_.linha(row) : RelatorioLinha{}; }
    int subs(int row) const { return row >= 0 && row < linhas_.count && linhas_.subs ? linhas_.subs(row) : -1; }
    bool alturasVariam() const { return static_cast<bool>(linhas_.subs); }

private:
    RelatorioLinhas linhas_;
};

// The order of construction matters: the filter host wraps the finished body, the overlays come
// after everything they cover, and the closing call to mostrar touches the card, the footer, the
// export button and both overlays.
RelatorioFrame::RelatorioFrame(Opcoes opcoes, QWidget* parent) : QWidget(parent), op_(std::move(opcoes))
{
    setObjectName(op_.nome + QStringLiteral("Frame"));

    listaArea_ = new QWidget;
    auto* areaLayout = new QVBoxLayout(listaArea_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    // A screen with its own content gets no list and no model, which is why setLinhas and linha
    // check for the model first.
    if (op_.conteudo) {
        areaLayout->addWidget(op_.conteudo, 1);
    } else {
        if (!op_.notas.isEmpty()) {
            auto* notas = new QLabel(op_.notas.join(QLatin1Char('\n')));
            notas->setObjectName(op_.nome + QStringLiteral("Notas"));
            notas->setWordWrap(true);
            notas->setContentsMargins(kMargem, 8, kMargem, 4);
            notas->setStyleSheet(QStringLiteral("font-size: 11px; color: #616161;"));
            areaLayout->addWidget(notas);
        }
        auto* cabecalho = new QWidget;
        cabecalho->setObjectName(op_.nome + QStringLiteral("Cabecalho"));
        auto* cl = new QHBoxLayout(cabecalho);
        cl->setContentsMargins(kMargem, 8, kMargem, 8);
        auto* esq = new QLabel(op_.cabecalhoEsquerda);
        auto* dir = new QLabel(op_.cabecalhoDireita);
        for (QLabel* l : {esq, dir}) l->setStyleSheet(QStringLiteral("font-weight: bold;"));
        dir->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cl->addWidget(esq, 2);
        cl->addWidget(dir, 1);
        areaLayout->addWidget(cabecalho);

        lista_ = new ListaComRodape(kEspacoRodape);
        lista_->setObjectName(op_.nome + QStringLiteral("Lista"));
        lista_->setAccessibleName(op_.titulo);
        lista_->setUniformItemSizes(true);
        lista_->setSelectionMode(QAbstractItemView::SingleSelection);
        lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lista_->setFrameShape(QFrame::NoFrame);
        lista_->setStyleSheet(QStringLiteral("QListView { background: white; }"));
        model_ = new Model(this);
        lista_->setModel(model_);
        // The list is given as the delegate's parent because setItemDelegate does not take
        // ownership. The callbacks go through the model, so they follow each new set of rows.
        lista_->setItemDelegate(new LinhaDelegate([m = model_](int row) { return m->linha(row); },
                                                  [m = model_](int row) { return m->subs(row); }, op_.linhasSubtitulo, lista_));
        areaLayout->addWidget(lista_, 1);
    }
    listaArea_->installEventFilter(this);

    // A child of the list area but not in its layout, so it floats over the last rows instead of
    // taking height from the list; posicionarRodape gives it its place.
    rodape_ = new QWidget(listaArea_);
    rodape_->setObjectName(op_.nome + QStringLiteral("Rodape"));
    // Fades out upwards over the last rows.
    rodape_->setAttribute(Qt::WA_StyledBackground);
    rodape_->setStyleSheet(QStringLiteral("#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(250,250,250,0), "
                                          "stop:0.35 rgba(250,250,250,230), stop:1 rgba(250,250,250,255)); }")
                               .arg(rodape_->objectName()));
    // New texts can change the footer's height, and its layout request is the sign to place it
    // again.
    rodape_->installEventFilter(this);
    auto* rl = new QHBoxLayout(rodape_);
    rl->setContentsMargins(12, 20, 12, 12);
    rl->setSpacing(12);
    card_ = new CardTotalizadores;
    card_->setVisible(!op_.semTotais);
    rl->addWidget(card_, 1, Qt::AlignBottom);
    QPointer<RelatorioFrame> self(this);
    auto exportar = [self](bool pdf) {
        if (!self || !self->op_.exportar) return;
        // The function is copied out of the frame so that an export under way does not depend on
        // the frame staying alive.
        auto exportar = self->op_.exportar;
        detach(RelatorioFrame::mostrandoErro(self, [exportar, pdf] { return exportar(pdf); }));
    };
    exportar_ = new ExportarButtonWidget([exportar] { exportar(true); }, [exportar] { exportar(false); });
    rl->addWidget(exportar_, 0, Qt::AlignBottom);
    if (!op_.exportar) exportar_->setVisible(false);
    // With its own content the footer stays hidden, and the card and export button with it;
    // mostrar keeps to the same rule.
    if (op_.conteudo) rodape_->setVisible(false);

    semFiltragem_ = NenhumRegistroWidget::semFiltragem();
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty,
                                      op_.mensagemVazio.isEmpty() ? QStringLiteral("Nenhum registro encontrado.") : op_.mensagemVazio);
    corpo_ = new QStackedWidget;
    corpo_->addWidget(semFiltragem_);
    corpo_->addWidget(vazio_);
    corpo_->addWidget(listaArea_);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    AppBarWidget::Options bar;
    if (op_.filtros) {
        FiltrosHost::Options o;
        o.filtros = op_.filtros;
        o.aplicar = op_.aplicar;
        // The host takes the body in, so further down either the host or the bare body goes into
        // the column, not both.
        host_ = new FiltrosHost(corpo_, std::move(o));
        bar.actions = {host_->filterAction()};
    }
    col->addWidget(new AppBarWidget(op_.titulo, bar));
    col->addWidget(host_ ? static_cast<QWidget*>(host_) : corpo_, 1);

    // Created last and left out of the layout, the overlays stack above their siblings; mostrar
    // and resizeEvent keep them at the full size of the frame.
    carregando_ = new LoadWidget(false, op_.textoCarregando, false, this);
    gerando_ = new LoadWidget(false, op_.textoGerando, false, this);
    mostrar({});
}

RelatorioFrame::~RelatorioFrame() = default;

// The page must not have a layout yet, since a widget holds only one. It becomes the owner of the
// frame, so the returned pointer is valid while the page lives and must not be deleted by the
// caller.
RelatorioFrame* RelatorioFrame::preencher(QWidget* pagina, Opcoes opcoes)
{
    auto* frame = new RelatorioFrame(std::move(opcoes));
    auto* col = new QVBoxLayout(pagina);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(frame);
    return frame;
}

// The action is taken by value so that it stays alive in the coroutine frame while its task runs.
// A failure ends here in a dialog and does not reach the awaiting caller; if the context widget is
// gone by then, the error is dropped.
QCoro::Task<void> RelatorioFrame::mostrandoErro(QWidget* contexto, std::function<QCoro::Task<void>()> acao)
{
    QPointer<QWidget> alvo(contexto);
    std::exception_ptr erro;
    try {
        QCoro::Task<void> t = acao();
        co_await std::move(t);
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler.
        erro = std::current_exception();
    }
    if (alvo && erro) co_await ErrorDialog::show(alvo, erro);
}

void RelatorioFrame::setLinhas(RelatorioLinhas linhas)
{
    if (!model_) return;
    model_->set(std::move(linhas));
    // With uniform sizes the view measures one row and uses that height for the rest, which is
    // fast but only right when the report gives no count per row.
    lista_->setUniformItemSizes(!model_->alturasVariam());
}

RelatorioLinha RelatorioFrame::linha(int row) const { return model_ ? model_->linha(row) : RelatorioLinha{}; }

void RelatorioFrame::mostrar(const Estado& e)
{
    temLinhas_ = e.temLinhas;
    QWidget* atual = listaArea_;
    // While filtering, the list area stays up even without rows, so the empty message does not
    // flash under the overlay. Once idle without rows, a filter that ran shows the empty message
    // and one that never ran shows the prompt.
    if (!e.filtrando && !e.temLinhas) atual = e.filtrado ? static_cast<QWidget*>(vazio_) : semFiltragem_;
    corpo_->setCurrentWidget(atual);
    card_->setValores(e.esquerdaRotulo, e.esquerdaValor, e.direitaRotulo, e.direitaValor);
    if (!op_.conteudo) rodape_->setVisible(e.temLinhas);
    exportar_->setVisible(e.temLinhas && static_cast<bool>(op_.exportar));
    carregando_->setGeometry(rect());
    gerando_->setGeometry(rect());
    gerando_->setShown(e.gerando);
    // Generating wins over filtering, so the two overlays are not shown together.
    carregando_->setShown(e.filtrando && !e.gerando);
    // Comes last because it does nothing for a hidden footer, and the height it reads depends on
    // the texts and the visibility set above.
    posicionarRodape();
}

QWidget* RelatorioFrame::corpoAtual() const { return corpo_->currentWidget(); }

// The overlay now in view, or null when the page is idle.
LoadWidget* RelatorioFrame::carregando() const
{
    if (gerando_->isShown()) return gerando_;
    if (carregando_->isShown()) return carregando_;
    return nullptr;
}

void RelatorioFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (drawerAberto_) return;
    // Set at the first show whether or not the drawer opens, so coming back to the page later does
    // not open it.
    drawerAberto_ = true;
    // Once, after the first frame, and only where the panel is a drawer.
    QPointer<RelatorioFrame> self(this);
    QTimer::singleShot(0, this, [self] {
        // The switch is read when the timer fires, not at the show, so the screen can still turn
        // it off during opening, as abrirPeriodo does.
        if (!self || !self->abrirFiltrosAoMostrar || !self->host_) return;
        const QWidget* w = self->window();
        if (!LayoutManager::telaGrande(w ? w->width() : self->width())) self->host_->openDrawer();
    });
}

void RelatorioFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlays cover everything, the side panel included.
    carregando_->setGeometry(rect());
    gerando_->setGeometry(rect());
}

// Pins the footer to the lower edge at its preferred height: in an area 600 high, a hint of 96
// puts it at y = 504. isVisible is also false while a parent is hidden, so the event filter calls
// this again once the area is shown.
void RelatorioFrame::posicionarRodape()
{
    if (!rodape_->isVisible()) return;
    const int h = rodape_->sizeHint().height();
    rodape_->setGeometry(0, listaArea_->height() - h, listaArea_->width(), h);
    rodape_->raise();
}

// Only observes: the event still goes on to its target through the base class. Watching the area
// covers changes of its size, and watching the footer covers changes of its content.
bool RelatorioFrame::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == listaArea_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) ||
        (watched == rodape_ && event->type() == QEvent::LayoutRequest))
        posicionarRodape();
    return QWidget::eventFilter(watched, event);
}
