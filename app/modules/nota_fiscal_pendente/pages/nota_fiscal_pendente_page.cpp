/*
 * Draws the pending-notes screen and turns taps, keys and buttons into calls on the controller and
 * on the note stores. State flows one way: reactions on the controller rebuild the row model or
 * refresh the page, and one reaction per row repaints that row, while a delegate paints from the
 * stores' current values. Input goes the other way, through callbacks the page sets on the list.
 * Long actions run as detached coroutines that watch their widgets through QPointer, since the
 * page may close before they end.
 */
#include "modules/nota_fiscal_pendente/pages/nota_fiscal_pendente_page.h"

#include <map>

#include <QAbstractListModel>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/nota_fiscal_pendente/controllers/nota_fiscal_pendente_controller.h"
#include "modules/nota_fiscal_pendente/stores/nota_fiscal_store.h"
#include "shared/stores/reactions.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/router.h"


namespace {

using Store = std::shared_ptr<NotaFiscalStore>;

const QColor kCinzaPendente(0x9E, 0x9E, 0x9E);
const QColor kVerdePendente(0x2E, 0x7D, 0x32);
const QColor kErroPendente(0xB0, 0x00, 0x20);
const QColor kFocoPendente(0xE8, 0xE6, 0xF4);

// Row geometry: the tick at the left, the menu (or the progress indicator) at the right.
constexpr int kMargemEsquerda = 8;
// The geometry below is shared by the delegate's painting and the list's hit test, so a change
// made here moves both together.
constexpr int kCaixa = 20;
// 8 + 20 + 12 = 40 pixels: a tap in this whole strip counts as a tap on the tick, not just one on
// the 20-pixel box.
constexpr int kAreaCaixa = kMargemEsquerda + kCaixa + 12;
constexpr int kAreaMenu = 48;
constexpr int kMargemDireita = 4;
constexpr int kTopo = 8;
constexpr int kTitulo = 22;
constexpr int kLinha = 18;
constexpr int kBase = 8;
constexpr int kAlturaMinima = kAreaMenu + 12;

// One character per flag, for the text key that the page's reaction compares.
QString flagPendente(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

QString tituloDe(const NotaFiscalStore& s) { return QStringLiteral("Núm/Série: %1/%2").arg(s.numero.peek()).arg(s.serie.peek()); }

// A missing date or status leaves its side empty, but the separator " - " is still there.
QString subtituloDe(const NotaFiscalStore& s)
{
    const std::optional<QDateTime> emissao = s.dataHoraEmissao.peek();
    const std::optional<EnumSituacaoNotaFiscal> situacao = s.situacao.peek();
    return (emissao ? emissao->date().toString(QStringLiteral("dd/MM/yyyy")) : QString()) + QStringLiteral(" - ") +
           (situacao ? SituacaoNotaFiscal::descricao(*situacao) : QString());
}

// Without an outcome line the parts add up to 8 + 22 + 18 + 8 = 56, so the minimum of 60 wins;
// with one they give 74. The minimum leaves room for the 48-pixel menu area.
int alturaDaLinha(bool comMensagem)
{
    return std::max(kAlturaMinima, kTopo + kTitulo + kLinha + (comMensagem ? kLinha : 0) + kBase);
}

// The texts are taken by value because the coroutine may go on after its caller's strings are
// gone. Nothing is shown when the window has closed.
QCoro::Task<void> mostrarResultadoPendente(QPointer<QWidget> contexto, bool ok, QString sucesso, QString erro)
{
    if (!contexto) co_return;
    co_await ConfirmDialog::ok(contexto, ok ? sucesso : erro, ok ? QStringLiteral("Sucesso") : QStringLiteral("Erro"));
}

// A free coroutine: the menu's callback is gone once the menu has closed.
QCoro::Task<QVariant> transmitirPeloMenuPendente(std::shared_ptr<NotaFiscalStore> s, NotaFiscalPendenteController* c,
                                                 QPointer<QWidget> contexto)
{
    // The outcome is kept in locals because the dialog must be awaited outside the catch handler.
    // `ok` false without an exception means the note was refused, which gets its own text.
    QString falha;
    bool falhou = false;
    bool ok = false;
    try {
        ok = co_await c->transmitirNotaFiscal(s);
    } catch (const std::exception&) {
        falhou = true;
        falha = ErrorDialog::textOf(std::current_exception());
    }
    // The window may have closed while the transmission ran; the result is then dropped without a
    // dialog.
    if (!contexto) co_return QVariant();
    if (falhou)
        co_await ConfirmDialog::ok(contexto, QStringLiteral("Ocorreu um erro: %1 %2").arg(falha, s->descricaoProdutoErro.peek()),
                                   QStringLiteral("Erro"));
    else
        co_await ConfirmDialog::ok(contexto,
                                   ok ? QStringLiteral("Nota fiscal transmitida com sucesso.")
                                      : QStringLiteral("A nota fiscal apresenta erro e não foi transmitida. Por favor, corrija o erro e "
                                                       "tente novamente."),
                                   ok ? QStringLiteral("Sucesso") : QStringLiteral("Erro"));
    co_return QVariant();
}

// What a row shows; a change of it repaints the row.
struct VistaDaLinha {
    // The fields are in the order in which vistaDe() lists its values, as the struct is filled by
    // position.
    bool selecionado = false;
    int numero = 0;
    int serie = 0;
    bool arquivada = false;
    bool offline = false;
    std::optional<QDateTime> emissao;
    std::optional<EnumSituacaoNotaFiscal> situacao;
    QString mensagem;
    NotaFiscalStore::Status status = NotaFiscalStore::Status::Ocioso;
    // Compares field by field, and that decides whether a row is repainted. Anything new that a
    // row paints must be added to this struct and to vistaDe(), or its change will not reach the
    // screen.
    bool operator==(const VistaDaLinha&) const = default;
};

// Runs as the observed half of each row's reaction, so it reads the store's values with the call
// form; the painting code uses peek() on the same values.
VistaDaLinha vistaDe(const NotaFiscalStore& s)
{
    return {s.selecionado(), s.numero(), s.serie(), s.isArquivada(), s.isOffline(), s.dataHoraEmissao(),
            s.situacao(),    s.msgDisplay(), s.status()};
}

}  // namespace

// ---- rows ----

// The listed notes; a row is repainted when what it shows changes, and laid out again when its
// outcome line comes or goes.
class NotaFiscalPendentePage::Model : public QAbstractListModel {
public:
    explicit Model(QObject* parent) : QAbstractListModel(parent) {}

    // Set by the page to start the animation timer. It may be empty: mudou() tests it before
    // calling.
    std::function<void()> aoExecutar;

    // Replaces the whole list inside a model reset. The old reactions go first, because they hold
    // raw pointers to the old stores and row numbers that no longer apply.
    void definir(std::vector<Store> notas)
    {
        beginResetModel();
        observadores_.clear();
        notas_ = std::move(notas);
        comMensagem_.assign(notas_.size(), false);
        observadores_.reserve(notas_.size());
        for (size_t i = 0; i < notas_.size(); ++i) {
            NotaFiscalStore* s = notas_[i].get();
            // Starts from the present message, so that mudou() asks for a new layout only when the
            // line later appears or disappears.
            comMensagem_[i] = !s->msgDisplay.peek().isEmpty();
            const int row = static_cast<int>(i);
            // Capturing the row number is sound because rows change only here, where the reactions
            // are made anew.
            observadores_.push_back(std::make_unique<Reaction<VistaDaLinha>>([s] { return vistaDe(*s); },
                                                                             [this, row](const VistaDaLinha& v) { mudou(row, v); }));
        }
        endResetModel();
    }

    // The list is flat: a valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(notas_.size()); }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // An invalid index has row -1, for which store() gives the empty pointer, so this is
        // harmless before the test below.
        const NotaFiscalStore* s = store(index.row()).get();
        if (!s || !index.isValid()) return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            // One spoken line for screen readers, which also names what the sighted user gets from
            // icons, colour and the moving bar. Parts that do not apply are left out.
            QStringList partes{tituloDe(*s) + QLatin1Char(' ') + subtituloDe(*s)};
            if (s->isArquivada.peek()) partes << QStringLiteral("Arquivada");
            if (!s->isOffline.peek()) partes << QStringLiteral("Não emitida em contingência");
            if (!s->msgDisplay.peek().isEmpty()) partes << s->msgDisplay.peek();
            if (s->executandoAcao.peek()) partes << QStringLiteral("Em andamento");
            return partes.join(QStringLiteral(", "));
        }
        case Qt::CheckStateRole:
            return s->selecionado.peek() ? Qt::Checked : Qt::Unchecked;
        case NotaFiscalPendenteRole::Mensagem:
            return s->msgDisplay.peek();
        case NotaFiscalPendenteRole::Erro:
            // True for any status other than Ocioso, the same test that paint() uses to colour the
            // outcome line.
            return s->status.peek() != NotaFiscalStore::Status::Ocioso;
        case NotaFiscalPendenteRole::Executando:
            return s->executandoAcao.peek();
        case NotaFiscalPendenteRole::Arquivada:
            return s->isArquivada.peek();
        case NotaFiscalPendenteRole::Offline:
            return s->isOffline.peek();
        default:
            return {};
        }
    }

    // Accepts the check role alone, and a partial check counts as unchecked. No dataChanged is
    // emitted here: `selecionado` is part of the observed row, so its change comes back through
    // mudou().
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        const Store& s = store(index.row());
        if (!s || role != Qt::CheckStateRole) return false;
        s->setSelecionado(value.toInt() == Qt::Checked);
        return true;
    }

    // Gives an empty pointer for a row out of range, so callers test the result instead of the
    // row. The static makes that case returnable by reference. A reference to a real row lasts
    // only until the next definir(); code that waits must copy the pointer.
    const Store& store(int row) const
    {
        static const Store nenhuma;
        return row >= 0 && row < static_cast<int>(notas_.size()) ? notas_[static_cast<size_t>(row)] : nenhuma;
    }

    bool comMensagem(int row) const { return row >= 0 && row < static_cast<int>(comMensagem_.size()) && comMensagem_[static_cast<size_t>(row)]; }

    // The rows with an action in progress, asked for at each tick of the page's timer.
    std::vector<int> executando() const
    {
        std::vector<int> linhas;
        for (size_t i = 0; i < notas_.size(); ++i)
            if (notas_[i]->executandoAcao.peek()) linhas.push_back(static_cast<int>(i));
        return linhas;
    }

private:
    // Runs when something the row shows has changed. A change of the text alone only repaints;
    // gaining or losing the line changes the height, from 60 to 74 or back.
    void mudou(int row, const VistaDaLinha& v)
    {
        const bool comMensagem = !v.mensagem.isEmpty();
        if (comMensagem != comMensagem_[static_cast<size_t>(row)]) {
            // Stored before the layout signals, as the view then asks for sizeHint(), which reads
            // this flag.
            comMensagem_[static_cast<size_t>(row)] = comMensagem;
            emit layoutAboutToBeChanged();
            emit layoutChanged();
        }
        emit dataChanged(index(row), index(row));
        if (v.status == NotaFiscalStore::Status::Ativo && aoExecutar) aoExecutar();
    }

    // The three vectors run in parallel, one entry per row, and are rebuilt together in definir().
    std::vector<Store> notas_;
    std::vector<bool> comMensagem_;
    // Declared after `notas_`, so it is destroyed first: the reactions point into stores that
    // `notas_` keeps alive.
    std::vector<std::unique_ptr<Reaction<VistaDaLinha>>> observadores_;
};

namespace {

// Paints a row: the tick, "Núm/Série" with its icons, date and status, the outcome line and the
// menu button, or a moving bar while an action runs.
class NotaFiscalPendenteDelegate : public QStyledItemDelegate {
public:
    explicit NotaFiscalPendenteDelegate(const NotaFiscalPendentePage::Model* model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model)
    {
        // Started once and never reset; the position of every moving bar is derived from this
        // clock, so the bars move in step.
        relogio_.start();
    }

    // The 400 is a fallback for an option that carries no width yet. The height comes from the
    // model's flag, which mudou() keeps up to date before it asks for a new layout.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {option.rect.width() > 0 ? option.rect.width() : 400, alturaDaLinha(model_->comMensagem(index.row()))};
    }

    // The view handles taps and keys itself.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override { return false; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Store& store = model_->store(index.row());
        if (!store) return;
        const NotaFiscalStore& s = *store;
        // Pairs with restore() at the end; the early return stands before it so that the painter's
        // state is not left saved.
        p->save();
        const QRect r = option.rect;
        p->fillRect(r, option.state & QStyle::State_HasFocus ? kFocoPendente : QColor(Qt::white));
        p->setPen(QColor(0xE0, 0xE0, 0xE0));
        p->drawLine(r.bottomLeft(), r.bottomRight());

        QStyleOptionButton caixa;
        caixa.rect = QRect(r.left() + kMargemEsquerda, r.center().y() - kCaixa / 2, kCaixa, kCaixa);
        caixa.state = QStyle::State_Enabled | (s.selecionado.peek() ? QStyle::State_On : QStyle::State_Off);
        caixa.palette = option.palette;
        const QWidget* w = option.widget;
        QStyle* estilo = w ? w->style() : nullptr;
        if (estilo) estilo->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caixa, p, w);

        const QString m = s.msgDisplay.peek();
        // 40 pixels for two lines or 58 for three, centred in the row: text starts 10 pixels down
        // in a 60-pixel row and 8 down in a 74-pixel one.
        const int alturaTexto = kTitulo + kLinha + (m.isEmpty() ? 0 : kLinha);
        const int esquerda = r.left() + kAreaCaixa;
        // Text ends where the menu area begins. A row starting at 0 and 400 wide has right() 399,
        // so `direita` is 399 - 4 - 48 = 347 and the text gets 347 - 40 = 307 pixels. The max()
        // below keeps a very narrow view from giving a negative width.
        const int direita = r.right() - kMargemDireita - kAreaMenu;
        const int largura = std::max(0, direita - esquerda);
        int y = r.top() + (r.height() - alturaTexto) / 2;

        QFont titulo = option.font;
        titulo.setPixelSize(15);
        p->setFont(titulo);
        p->setPen(Qt::black);
        const QFontMetrics mt(titulo);
        const QString t = mt.elidedText(tituloDe(s), Qt::ElideRight, largura);
        p->drawText(QRect(esquerda, y, largura, kTitulo), Qt::AlignLeft | Qt::AlignVCenter, t);
        // Measured on the elided text, so the icons follow what was really drawn.
        int x = esquerda + mt.horizontalAdvance(t) + 6;
        const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        // Draws a 16-pixel icon and moves on by 20. An icon that would run into the menu area is
        // skipped, which happens when the title takes up nearly the whole width.
        auto icone = [&](AppIcons::Kind k) {
            if (x + 16 > direita) return;
            p->drawPixmap(QRect(x, y + (kTitulo - 16) / 2, 16, 16), pixmap(k, dpr));
            x += 20;
        };
        if (s.isArquivada.peek()) icone(AppIcons::Kind::archive);
        if (!s.isOffline.peek()) icone(AppIcons::Kind::highlightOff);
        y += kTitulo;

        QFont corpo = option.font;
        p->setFont(corpo);
        const QFontMetrics mc(corpo);
        p->setPen(QColor(0x66, 0x66, 0x66));
        p->drawText(QRect(esquerda, y, largura, kLinha), Qt::AlignLeft | Qt::AlignVCenter,
                    mc.elidedText(subtituloDe(s), Qt::ElideRight, largura));
        y += kLinha;
        if (!m.isEmpty()) {
            p->setPen(s.status.peek() != NotaFiscalStore::Status::Ocioso ? kErroPendente : kVerdePendente);
            p->drawText(QRect(esquerda, y, largura, kLinha), Qt::AlignLeft | Qt::AlignVCenter, mc.elidedText(m, Qt::ElideRight, largura));
        }

        // right() is the last pixel inside the row, hence the + 1: for a right() of 399 the area
        // covers 348 to 395. The list's hit test begins at the same pixel, with x greater than
        // 347.
        const QRect menu(r.right() - kMargemDireita - kAreaMenu + 1, r.center().y() - kAreaMenu / 2, kAreaMenu, kAreaMenu);
        if (s.executandoAcao.peek()) {
            // An indeterminate bar: a chunk sweeping the track, moved by the page's timer.
            const QRect trilho(menu.center().x() - 16, menu.center().y() - 3, 32, 6);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xD1, 0xCF, 0xE6));
            p->drawRoundedRect(trilho, 3, 3);
            // One pixel every 25 ms, over 44 steps: the 32 of the track plus the 12 of the chunk,
            // so a sweep takes 1.1 seconds. At step 0 the chunk lies wholly left of the track and
            // the intersection is empty; at step 43 its last pixel is leaving on the right.
            const int fase = static_cast<int>(relogio_.elapsed() / 25 % 44);
            const QRect pedaco = QRect(trilho.left() - 12 + fase, trilho.top(), 12, trilho.height()).intersected(trilho);
            p->setBrush(option.palette.highlight());
            if (!pedaco.isEmpty()) p->drawRoundedRect(pedaco, 3, 3);
        } else {
            p->drawPixmap(QRect(menu.center().x() - 12, menu.center().y() - 12, 24, 24), pixmap(AppIcons::Kind::moreVert, dpr));
        }
        if (option.state & QStyle::State_HasFocus) {
            p->setRenderHint(QPainter::Antialiasing, false);
            p->setBrush(Qt::NoBrush);
            // A pen 2 pixels wide spreads to both sides of its line, so the rectangle is drawn
            // inset to stay within the row.
            p->setPen(QPen(option.palette.highlight().color(), 2));
            p->drawRect(r.adjusted(1, 1, -2, -2));
        }
        p->restore();
    }

private:
    // The icons are drawn from a font: made once per kind and pixel ratio.
    const QPixmap& pixmap(AppIcons::Kind k, qreal dpr) const
    {
        const int tamanho = k == AppIcons::Kind::moreVert ? 24 : 16;
        const QColor cor = k == AppIcons::Kind::moreVert ? QColor(0x55, 0x55, 0x55) : kCinzaPendente;
        // The ratio is kept as a whole number, 1.25 as 125, to avoid comparing floating-point
        // keys. Size and colour follow from the kind and need no place in the key.
        const auto chave = std::make_pair(static_cast<int>(k), qRound(dpr * 100));
        auto it = icones_.find(chave);
        if (it == icones_.end()) it = icones_.emplace(chave, AppIcons::pixmap(k, cor, tamanho, dpr)).first;
        return it->second;
    }

    const NotaFiscalPendentePage::Model* model_;
    QElapsedTimer relogio_;
    // Mutable because paint() is const. A std::map keeps its elements in place when others are
    // added, so the references returned by pixmap() stay valid.
    mutable std::map<std::pair<int, int>, QPixmap> icones_;
};

// The list: a tap on the tick selects, on the menu button opens the menu, elsewhere shows the
// failure; Space, Return and the menu key do the same for the current row.
class ListaPendentes : public QListView {
public:
    // The page must set all four callbacks before the list receives input, since they are called
    // without a test for an empty function.
    std::function<void(int)> alternar;
    std::function<void(int)> tocar;
    std::function<void(int)> menu;
    std::function<bool(int)> executando;

protected:
    // The keys handled here return without reaching QListView, so its own reaction to them does
    // not run as well. Other keys, such as the arrows that move the current row, go on to it.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (row >= 0) tocar(row);
            return;
        case Qt::Key_Space:
            if (row >= 0) alternar(row);
            return;
        case Qt::Key_Menu:
            // While an action runs the row shows the bar in place of the menu button, so the menu
            // stays closed for the key as it does for the mouse.
            if (row >= 0 && !executando(row)) menu(row);
            return;
        default:
            QListView::keyPressEvent(event);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base class finishes its own handling of the release first; the row is then looked up
        // from the position.
        QListView::mouseReleaseEvent(event);
        const QPoint pos = event->position().toPoint();
        const QModelIndex index = indexAt(pos);
        if (event->button() != Qt::LeftButton || !index.isValid()) return;
        const QRect r = visualRect(index);
        // Three zones across the row. For one starting at 0 and 400 wide: x below 40 toggles the
        // tick, x above 347 opens the menu, and the rest counts as a tap on the note.
        if (pos.x() < r.left() + kAreaCaixa)
            alternar(index.row());
        else if (pos.x() > r.right() - kMargemDireita - kAreaMenu) {
            if (!executando(index.row())) menu(index.row());
        } else {
            tocar(index.row());
        }
    }
};

}  // namespace

// ---- selection panel ----

NotasFiscaisSelecionadasOpcoesWidget::NotasFiscaisSelecionadasOpcoesWidget(NotaFiscalPendenteController* controller, QWidget* parent)
    : QFrame(parent), controller_(controller)
{
    setObjectName(QStringLiteral("notasFiscaisSelecionadasOpcoes"));
    setStyleSheet(QStringLiteral("#notasFiscaisSelecionadasOpcoes { background: white; border-top-left-radius: 16px; "
                                 "border-top-right-radius: 16px; border: 1px solid #DDD; } "
                                 "QToolButton { color: #555; padding: 4px; } QToolButton:disabled { color: #BBB; } "
                                 "QToolButton:focus { background: #E8E6F4; border-radius: 8px; }"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 6, 12, 8);
    v->setSpacing(4);
    auto* alca = new QFrame(this);
    alca->setFixedSize(40, 4);
    alca->setStyleSheet(QStringLiteral("background: #CCC; border-radius: 2px;"));
    auto* titulo = new QLabel(QStringLiteral("Itens selecionados"), this);
    titulo->setStyleSheet(QStringLiteral("font-weight: 600; color: black;"));
    v->addWidget(alca, 0, Qt::AlignHCenter);
    v->addWidget(titulo, 0, Qt::AlignHCenter);
    auto* h = new QHBoxLayout;
    // Makes one button of the row; the equal stretch and the expanding policy share the width
    // evenly among them.
    auto botao = [this, h](const QString& texto, AppIcons::Kind k) {
        auto* t = new QToolButton(this);
        t->setText(texto);
        t->setIcon(AppIcons::icon(k, QColor(0x75, 0x75, 0x75)));
        t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        t->setAutoRaise(true);
        t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        h->addWidget(t, 1);
        return t;
    };
    arquivar_ = botao(QStringLiteral("Arquivar"), AppIcons::Kind::archive);
    consultar_ = botao(QStringLiteral("Consultar"), AppIcons::Kind::search);
    transmitir_ = botao(QStringLiteral("Transmitir"), AppIcons::Kind::send);
    v->addLayout(h);
    connect(arquivar_, &QToolButton::clicked, this, [this] { detach(controller_->arquivarDesarquivarNotasSelecionadas()); });
    connect(consultar_, &QToolButton::clicked, this, [this] { detach(controller_->consultarNotasSelecionadas()); });
    connect(transmitir_, &QToolButton::clicked, this, [this] {
        // The pointers are passed as parameters because a coroutine lambda's captures would not
        // outlive this call. The dialog belongs to the top-level window, as this panel is hidden
        // once nothing is selected.
        detach([](NotaFiscalPendenteController* c, QPointer<QWidget> contexto) -> QCoro::Task<void> {
            QString falha;
            bool falhou = false;
            bool ok = false;
            try {
                ok = co_await c->transmitirNotasSelecionadas();
            } catch (const std::exception&) {
                falhou = true;
                falha = ErrorDialog::textOf(std::current_exception());
            }
            if (!contexto) co_return;
            if (falhou)
                co_await ConfirmDialog::ok(contexto, QStringLiteral("Ocorreu um erro: %1").arg(falha), QStringLiteral("Erro"));
            else
                co_await mostrarResultadoPendente(contexto, ok, QStringLiteral("Notas fiscais transmitidas com sucesso."),
                                          QStringLiteral("Algumas notas fiscais apresentaram erro e não foram transmitidas. Por favor, "
                                                         "corrija os erros e tente novamente."));
        }(controller_, QPointer<QWidget>(window())));
    });
}

void NotasFiscaisSelecionadasOpcoesWidget::atualizar()
{
    // The archive button does one thing to the whole selection. Only unarchived notes give an
    // enabled "Arquivar", only archived ones an enabled "Restaurar". A mixed selection has both
    // flags true and an empty one has both false; equal flags disable the button.
    const bool naoArquivados = controller_->temItensNaoArquivadosSelecionados();
    const bool arquivados = controller_->temItensArquivadosSelecionados.peek();
    arquivar_->setText(naoArquivados ? QStringLiteral("Arquivar") : QStringLiteral("Restaurar"));
    arquivar_->setIcon(AppIcons::icon(naoArquivados ? AppIcons::Kind::archive : AppIcons::Kind::unarchive, QColor(0x75, 0x75, 0x75)));
    arquivar_->setEnabled(naoArquivados != arquivados);
}

// ---- page ----

NotaFiscalPendentePage::NotaFiscalPendentePage(std::shared_ptr<NotaFiscalPendenteController> controller, std::optional<int> serie,
                                               bool abrirFiltrado, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), abrirFiltrado_(abrirFiltrado), reacoes_(std::make_unique<Reactions<QString>>())
{
    setObjectName(QStringLiteral("notaFiscalPendentePage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    corpo_ = new QStackedWidget;
    semFiltro_ = NenhumRegistroWidget::semFiltragem();
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado."));
    listaPane_ = new QWidget;
    auto* lv = new QVBoxLayout(listaPane_);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    todas_ = new QCheckBox(QStringLiteral("Selecionar todas"));
    // Needed to show a partly selected list. A click would also step through the partial state by
    // itself, which is why the handler below sets the box again from the controller.
    todas_->setTristate(true);
    todas_->setContentsMargins(8, 8, 8, 8);
    todas_->setStyleSheet(QStringLiteral("QCheckBox { padding: 10px 8px; } QCheckBox:focus { background: #E8E6F4; }"));
    // Every press runs the toggle of the controller; the box then shows its result.
    connect(todas_, &QCheckBox::clicked, this, [this] {
        controller_->selecionarDesselecionarTodos();
        atualizar();
    });

    model_ = new Model(this);
    auto* lista = new ListaPendentes;
    lista_ = lista;
    lista_->setObjectName(QStringLiteral("listaNotasPendentes"));
    lista_->setAccessibleName(QStringLiteral("Notas pendentes"));
    lista_->setFrameShape(QFrame::NoFrame);
    // The ticks are the selection here. The view still keeps a current row, which the keys act on
    // and the delegate marks with the focus frame.
    lista_->setSelectionMode(QAbstractItemView::NoSelection);
    lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setMouseTracking(false);
    lista_->setModel(model_);
    lista_->setItemDelegate(new NotaFiscalPendenteDelegate(model_, lista_));
    Model* m = model_;
    lista->alternar = [m](int row) {
        if (const Store& s = m->store(row)) s->setSelecionado(!s->selecionado.peek());
    };
    lista->tocar = [this](int row) { tocar(row); };
    lista->menu = [this](int row) {
        const QRect r = lista_->visualRect(model_->index(row));
        // The point lies below the menu button, at the left edge of its area, translated from the
        // list's viewport to window coordinates.
        abrirMenu(row, lista_->viewport()->mapTo(window(), QPoint(r.right() - kMargemDireita - kAreaMenu, r.center().y() + kAreaMenu / 2)));
    };
    lista->executando = [m](int row) {
        const Store& s = m->store(row);
        return s && s->executandoAcao.peek();
    };
    // Moves the bars of the running rows; stops once none runs.
    auto* animacao = new QTimer(this);
    // 25 repaints a second; the bar's speed comes from the delegate's clock, so this sets its
    // smoothness only.
    animacao->setInterval(40);
    connect(animacao, &QTimer::timeout, this, [this, animacao] {
        // The running rows are read afresh at each tick, so a finished row drops out by itself.
        // With none left the timer stops, until a row becomes active and aoExecutar starts it
        // again.
        const std::vector<int> linhas = model_->executando();
        if (linhas.empty()) animacao->stop();
        for (int row : linhas) lista_->viewport()->update(lista_->visualRect(model_->index(row)));
    });
    model_->aoExecutar = [animacao] {
        // Starting an active timer would restart its interval, and a burst of row changes could
        // then hold the animation back.
        if (!animacao->isActive()) animacao->start();
    };

    opcoes_ = new NotasFiscaisSelecionadasOpcoesWidget(controller_.get());
    lv->addWidget(todas_);
    lv->addWidget(lista_, 1);
    lv->addWidget(opcoes_);
    corpo_->addWidget(semFiltro_);
    corpo_->addWidget(vazio_);
    corpo_->addWidget(listaPane_);

    FiltrosHost::Options o;
    // The host asks for the filter widgets through this callback, so they are built with the
    // values the controller holds at that moment.
    o.filtros = [this] { return construirFiltros(); };
    o.aplicar = [this] { aplicar(); };
    host_ = new FiltrosHost(corpo_, o);
    col->addWidget(new AppBarWidget(QStringLiteral("Notas pendentes"), {{host_->filterAction()}, nullptr, nullptr, true}));
    col->addWidget(host_, 1);

    // The overlay is a child of the page outside its layout, so that it can cover everything;
    // showEvent() and resizeEvent() must give it its size.
    overlay_ = new QWidget(this);
    overlay_->setObjectName(QStringLiteral("carregando"));
    overlay_->setAttribute(Qt::WA_StyledBackground);
    overlay_->setStyleSheet(QStringLiteral("#carregando { background: rgba(255, 255, 255, 210); }"));
    auto* ov = new QVBoxLayout(overlay_);
    auto* barra = new QProgressBar(overlay_);
    // An equal minimum and maximum makes QProgressBar show a busy indicator, as the load reports
    // no progress.
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedWidth(160);
    overlayTexto_ = new QLabel(overlay_);
    overlayTexto_->setAlignment(Qt::AlignCenter);
    ov->addStretch(1);
    ov->addWidget(barra, 0, Qt::AlignHCenter);
    ov->addWidget(overlayTexto_, 0, Qt::AlignHCenter);
    ov->addStretch(1);
    overlay_->hide();

    NotaFiscalPendenteController* c = controller_.get();
    reacoes_->add(
        [c] {
            QString lista;
            // The key is the stores' addresses in order, so the model is rebuilt when notes enter,
            // leave or move. A change inside a note does not alter it and is left to that row's
            // reaction, which spares the list a reset and the loss of its current row.
            for (const auto& s : c->notasFiscaisOfflines()) lista += QString::number(reinterpret_cast<quintptr>(s.get()), 16) + u',';
            return lista;
        },
        [this](const QString&) { model_->definir(controller_->notasFiscaisOfflines.peek()); });
    reacoes_->add(
        [c] {
            // Everything atualizar() draws from goes into one key, so a change in any part
            // refreshes the page. A value newly used there must be added here too.
            return QStringList{flagPendente(c->isLoading()), c->loadingMessage(), flagPendente(c->nenhumRegistroEncontrado()), flagPendente(c->notaFiscalFiltrada()),
                               flagPendente(c->temItensSelecionados()), flagPendente(c->todosItensSelecionados()), flagPendente(c->temItensArquivadosSelecionados()),
                               flagPendente(c->temItensNaoArquivadosSelecionados())}
                .join(u'|');
        },
        [this](const QString&) { atualizar(); });

    if (abrirFiltrado_) {
        // Set before the load starts, because the load reads with the filters the controller
        // holds.
        if (serie) controller_->filtroSerie.setValor(*serie);
        // A failure here is not shown on the page: it goes to the error log.
        detach([](std::shared_ptr<NotaFiscalPendenteController> c) -> QCoro::Task<void> {
            // The toggle waits for the load, as there is nothing to select before it; a failed
            // load skips it. The coroutine shares the controller, so closing the page meanwhile
            // does not pull it away.
            co_await c->carregarNotasFiscais();
            c->selecionarDesselecionarTodos();
        }(controller_));
    }
    model_->definir(controller_->notasFiscaisOfflines.peek());
    atualizar();
}

NotaFiscalPendentePage::~NotaFiscalPendentePage() = default;

QAbstractItemModel* NotaFiscalPendentePage::model() const { return model_; }

std::shared_ptr<NotaFiscalStore> NotaFiscalPendentePage::store(int row) const { return model_->store(row); }

// Returns fresh widgets wired to the controller's filters. Changing one alters the filter state,
// but the notes are read again only through aplicar().
QList<QWidget*> NotaFiscalPendentePage::construirFiltros()
{
    NotaFiscalPendenteController* c = controller_.get();
    auto* caixa = new QWidget;
    auto* l = new QVBoxLayout(caixa);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    l->addWidget(new FiltroPeriodoWidget(c->filtroPeriodo));
    auto titulo = [](const QString& t) {
        auto* q = new QLabel(t);
        q->setStyleSheet(QStringLiteral("font-weight: 600; color: black;"));
        return q;
    };
    l->addWidget(titulo(QStringLiteral("Nota fiscal")));
    l->addWidget(new FiltroNumericoWidget(c->filtroSerie, QStringLiteral("Série"), 0, 999, 1));
    l->addWidget(titulo(QStringLiteral("Opções")));
    const std::pair<FiltroExibicaoNotas, QString> opcoes[] = {{FiltroExibicaoNotas::Todas, QStringLiteral("Mostrar todas")},
                                                              {FiltroExibicaoNotas::SomenteArquivadas, QStringLiteral("Somente arquivadas")},
                                                              {FiltroExibicaoNotas::SomenteNaoArquivadas, QStringLiteral("Somente não arquivadas")}};
    for (const auto& [valor, texto] : opcoes) {
        auto* r = new QRadioButton(texto);
        // Checked before the signal is connected, so showing the present choice does not set the
        // filter again.
        r->setChecked(c->filtro.peek() == valor);
        const FiltroExibicaoNotas v = valor;
        // `toggled` comes both from the button being left and from the one chosen; only the latter
        // may write the filter.
        connect(r, &QRadioButton::toggled, r, [c, v](bool marcado) {
            if (marcado) c->setFiltro(v);
        });
        l->addWidget(r);
    }
    return {caixa};
}

void NotaFiscalPendentePage::aplicar()
{
    // The controller is shared and the page only watched: the load may end after the page has
    // closed, and the focus and dialog steps are then skipped.
    detach([](QPointer<NotaFiscalPendentePage> self, std::shared_ptr<NotaFiscalPendenteController> c) -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            co_await c->carregarNotasFiscais();
        } catch (...) {
            erro = std::current_exception();
        }
        if (!self) co_return;
        if (erro) {
            co_await ErrorDialog::show(self, erro);
        } else if (self->model_->rowCount() > 0) {
            // Gives the keyboard a starting row, as Return, Space and the menu key do nothing
            // without a current one.
            self->lista_->setCurrentIndex(self->model_->index(0));
            self->lista_->setFocus(Qt::OtherFocusReason);
        }
    }(QPointer<NotaFiscalPendentePage>(this), controller_));
}

void NotaFiscalPendentePage::tocar(int row)
{
    // A copy of the pointer, not a reference into the model, whose list may be replaced. Only a
    // note in the Erro status has details to show; a tap on any other does nothing.
    const Store nota = model_->store(row);
    if (!nota || nota->status.peek() != NotaFiscalStore::Status::Erro) return;
    const QString texto = nota->textoErro() + QLatin1Char('\n') + nota->descricaoProdutoErro.peek();
    std::optional<DialogAction> ncm;
    // Only an NCM failure adds the button that leads to the invalid products; otherwise `ncm`
    // stays empty and the dialog has no extra action.
    if (nota->erroDeNcm()) {
        QPointer<NotaFiscalPendentePage> self(this);
        ncm = DialogAction::text(QStringLiteral("VERIFICAÇÃO DE NCM"), [self](DefaultDialog& d) {
            // The error dialog is closed before the new route is opened. The page may be gone by
            // the time the button is pressed, so it is tested before its router is looked up.
            d.dismiss();
            if (!self) return;
            if (Router* r = Router::of(self)) detach([](Router* r) -> QCoro::Task<void> {
                QCoro::Task<QVariant> aberta = r->push(QStringLiteral("/configuracoes/ncm_produtos_invalidos"));
                co_await std::move(aberta);
            }(r));
        });
    }
    detach(ErrorDialog::show(this, texto, QString(), ncm));
}

void NotaFiscalPendentePage::abrirMenu(int row, QPoint posicao)
{
    // The copy is captured by the menu's callbacks and keeps the note alive even if the list is
    // rebuilt while the menu is open.
    const Store s = model_->store(row);
    if (!s) return;
    NotaFiscalPendenteController* c = controller_.get();
    QPointer<QWidget> contexto(window());
    QList<DefaultPopupMenuItem> itens;
    DefaultPopupMenuItem arquivar;
    arquivar.icon = AppIcons::icon(s->isArquivada.peek() ? AppIcons::Kind::unarchive : AppIcons::Kind::archive, QColor(0x55, 0x55, 0x55));
    arquivar.text = s->isArquivada.peek() ? QStringLiteral("Restaurar") : QStringLiteral("Arquivar");
    arquivar.onTap = [s]() -> QCoro::Task<QVariant> {
        // Detached, so the tap ends at once while the action goes on. "Consultar" works alike;
        // "Transmitir" is instead returned as a task, because it has a result to tell in a dialog.
        detach(s->arquivarDesarquivar());
        co_return QVariant();
    };
    DefaultPopupMenuItem consultar;
    consultar.icon = AppIcons::icon(AppIcons::Kind::search, QColor(0x55, 0x55, 0x55));
    consultar.text = QStringLiteral("Consultar");
    consultar.onTap = [s]() -> QCoro::Task<QVariant> {
        detach(s->atualizarSituacaoBySefaz());
        co_return QVariant();
    };
    DefaultPopupMenuItem transmitir;
    transmitir.icon = AppIcons::icon(AppIcons::Kind::send, QColor(0x55, 0x55, 0x55));
    transmitir.text = QStringLiteral("Transmitir");
    transmitir.onTap = [s, c, contexto] { return transmitirPeloMenuPendente(s, c, contexto); };
    itens << arquivar << consultar << transmitir;
    QPointer<QWidget> self(lista_);
    detach([](QPointer<QWidget> self, QPointer<QWidget> contexto, QList<DefaultPopupMenuItem> itens, QPoint posicao) -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            // The list anchors the menu and is tested first, since it may no longer exist when the
            // coroutine runs. A failure is kept and shown after the handler, over the window.
            if (self) co_await showPopupMenu(self, itens, posicao);
        } catch (...) {
            erro = std::current_exception();
        }
        if (erro && contexto) co_await ErrorDialog::show(contexto, erro);
    }(self, contexto, itens, posicao));
}

void NotaFiscalPendentePage::atualizar()
{
    const NotaFiscalPendenteController& c = *controller_;
    const bool carregando = c.isLoading.peek();
    overlay_->setVisible(carregando);
    overlayTexto_->setText(c.loadingMessage.peek());
    // Raised at each loading state so that it stays above the page's other children.
    if (carregando) overlay_->raise();
    // No notes has two meanings: after a filter was applied the result is really empty, and before
    // that the page asks for one.
    if (c.nenhumRegistroEncontrado.peek())
        corpo_->setCurrentWidget(c.notaFiscalFiltrada.peek() ? vazio_ : semFiltro_);
    else
        corpo_->setCurrentWidget(listaPane_);
    {
        // Setting the box from here must not look like a user's change to anyone listening. The
        // braces end the blocking right after the update.
        const QSignalBlocker bloqueio(todas_);
        // "All" is tested before "some", since a fully selected list satisfies both.
        todas_->setCheckState(c.todosItensSelecionados.peek()  ? Qt::Checked
                              : c.temItensSelecionados.peek() ? Qt::PartiallyChecked
                                                              : Qt::Unchecked);
    }
    opcoes_->setVisible(c.temItensSelecionados.peek());
    opcoes_->atualizar();
}

// The body's message as text, chosen by the visible view; empty while the list is shown.
QString NotaFiscalPendentePage::textoCorpo() const
{
    if (corpo_->currentWidget() == semFiltro_) return QStringLiteral("Aplique o filtro para exibir os resultados desejados.");
    if (corpo_->currentWidget() == vazio_) return QStringLiteral("Nenhum registro encontrado.");
    return {};
}

void NotaFiscalPendentePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Done at every show, before the first-time test, so the overlay fits even when no resize came
    // with it.
    overlay_->setGeometry(rect());
    // Qt sends a show event each time the page reappears, for example after a minimised window is
    // restored; the filter drawer is offered only on the first.
    if (aberto_) return;
    aberto_ = true;
    if (abrirFiltrado_) return;
    // On a small screen the filter comes first: the page lists nothing before it.
    QTimer::singleShot(0, this, [this] {
        // Runs from the event loop, after this show event has been handled. With a side panel the
        // filters are already in view, and a page hidden in the meantime is left alone. Passing
        // `this` as context cancels the call if the page is destroyed first.
        if (!host_->sidePanel() && isVisible()) host_->openDrawer();
    });
}

void NotaFiscalPendentePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the overlay, so it must follow the page's size here.
    overlay_->setGeometry(rect());
}
