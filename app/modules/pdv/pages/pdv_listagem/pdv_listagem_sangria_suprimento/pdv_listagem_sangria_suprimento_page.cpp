/*
 * Shows cash withdrawals and deposits as a filterable list with their balance, and lets the user
 * open one and cancel it. The page keeps the filter controllers and passes their values to the
 * shared controller's search; the list model reads the controller's rows directly, so it must be
 * reset after each search before the view is right. The delegate measures and paints those rows,
 * and both passes have to add up the same heights. Cancelling runs from the details dialog through
 * checks, a reason, an authorisation and a stepper, and closing the details searches again. Page
 * coroutines and stored callbacks hold guarded pointers because a dialog or the page may disappear
 * while they wait.
 */
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_page.h"

#include <algorithm>
#include <optional>

#include <QAbstractListModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/operador/components/operador_busca_widget.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/pages/pdv_listagem/listagem_filtrada.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/exportar_button_widget.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Row geometry in pixels, shared by sizeHint and paint. A row without texts is 12 + 26 + 12 = 50
// high, and each text adds an 18 pixel label plus its lines. Changing a value in only one of the
// two methods would cut or overlap rows.
constexpr int kMovTopo = 12;
constexpr int kMovPrimeira = 26;
constexpr int kMovRotulo = 18;
constexpr int kMovBase = 12;
constexpr int kMovMargem = 16;
const QColor kMovVermelho(0xD3, 0x2F, 0x2F);

// Missing, empty and blank-only texts all count as not filled in. The model, both delegate passes
// and the details dialog use this same test, so a text that is not painted takes no height either.
bool movimentoPreenchido(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }

// Gives an empty string when the movement has no creation date, so callers can join it without a
// check.
QString quandoMovimento(const MovimentoCaixaDto& m)
{
    const std::optional<QDateTime> criado = m.dataHoraCriado();
    return criado ? DateTimeExtension::formatted(*criado) : QString();
}

// The reason or the note, cut after two lines of `largura`.
QStringList duasLinhasMovimento(const QString& texto, const QFont& fonte, int largura)
{
    QStringList out;
    QTextLayout layout(texto, fonte);
    layout.beginLayout();
    for (;;) {
        // An invalid line means the text is used up, which is how a text of one line ends the
        // loop.
        QTextLine linha = layout.createLine();
        if (!linha.isValid()) break;
        // The floor of 10 keeps a very narrow view from asking for a zero or negative width;
        // MedidaCorpo::umaLinha applies the same floor so that both agree.
        linha.setLineWidth(std::max(10, largura));
        if (out.size() == 1) {
            // The second line takes everything left, not just what the layout would fit on it, so
            // that the elision mark shows when more text follows. Collapsing the white space first
            // turns line breaks in the rest into spaces.
            const QString resto = texto.mid(linha.textStart()).simplified();
            out << QFontMetrics(fonte).elidedText(resto, Qt::ElideRight, largura);
            break;
        }
        out << texto.mid(linha.textStart(), linha.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

// What the rows' heights need of the body font, found once per font. The list measures every row
// of a year of movements before it shows the first, and laying a note out costs microseconds: a
// note of printable Latin-1 characters that fits the line even at twice the widest of their
// advances (room for any kerning and hinting) takes one line without being laid out.
class MedidaCorpo {
public:
    // Measures the 191 printable Latin-1 characters once; the control ranges below 0x20 and from
    // 0x7F to 0x9F are left out here and refused by umaLinha.
    explicit MedidaCorpo(const QFont& fonte) : fonte(fonte), linha(QFontMetrics(fonte).lineSpacing())
    {
        const QFontMetricsF medidas(fonte);
        qreal maior = 0;
        for (char16_t c = 0x20; c < 0x100; ++c)
            if (c < 0x7F || c >= 0xA0) maior = std::max(maior, medidas.horizontalAdvance(QChar(c)));
        // With a widest advance of 12 pixels each character is counted as 24, so a width of 480
        // accepts up to 20 characters without a layout and sends a 21st to the slow path.
        porCaractere_ = 2 * maior;
    }

    // True only when `texto` surely takes one line of `largura`; false when it may take more.
    bool umaLinha(const QString& texto, int largura) const
    {
        // A font that gave no usable advance falls back to the real layout, since zero per
        // character would make every length seem to fit.
        if (porCaractere_ <= 0 || texto.size() * porCaractere_ > std::max(10, largura)) return false;
        // Any character outside the measured set, line breaks included, makes the estimate
        // meaningless, so the text goes to the layout.
        for (const QChar c : texto)
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) || c.unicode() >= 0x100) return false;
        return true;
    }

    // Kept so that a text the quick check refuses is laid out in the very font that was measured.
    const QFont fonte;
    // Height of one text line; paint steps by the same spacing of the same 13 pixel font.
    const int linha;

private:
    qreal porCaractere_ = 0;
};

// The lines duasLinhasMovimento gives `texto`.
int linhasMovimento(const QString& texto, const MedidaCorpo& m, int largura)
{
    // Gives 1 or 2 for the filled-in texts it receives, because duasLinhasMovimento stops at its
    // second line.
    return m.umaLinha(texto, largura) ? 1 : static_cast<int>(duasLinhasMovimento(texto, m.fonte, largura).size());
}

// A plain text box for the reason, in which Enter confirms the dialog instead of breaking the
// line.
class MotivoCancelamentoEdit : public QPlainTextEdit {
public:
    std::function<void()> onSubmit;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Enter submits; Shift+Enter starts a new line.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
            if (onSubmit) onSubmit();
            // Returning here, even with no callback set, keeps the base class from inserting a
            // line break.
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

}  // namespace

// Gives nullopt when the dialog is closed without confirming and an empty string when it is
// confirmed with no text. Callers must tell the two apart: the first stops the cancellation, the
// second lets it go on without a reason.
QCoro::Task<std::optional<QString>> DialogMotivoCancelamentoSangriaSuprimento::show(QWidget* context)
{
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* label = new QLabel(QStringLiteral("Motivo do cancelamento"));
    label->setProperty("role", "fieldLabel");
    col->addWidget(label);
    auto* edit = new MotivoCancelamentoEdit;
    edit->setObjectName(QStringLiteral("motivoCancelamento"));
    edit->setAccessibleName(QStringLiteral("Motivo do cancelamento"));
    // Tab would otherwise be typed into the text and keyboard users could not reach the buttons.
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 4 + 22);
    label->setBuddy(edit);
    col->addWidget(edit);
    // Shared by the confirm handler, which is copied into both the button and the Enter callback,
    // and by this coroutine, which reads it after the dialog has closed.
    auto motivo = std::make_shared<QString>();
    // The text is copied out before closing, so the result does not depend on the edit box still
    // existing afterwards.
    auto confirmar = [edit, motivo](DefaultDialog& d) {
        *motivo = edit->toPlainText().trimmed();
        d.closeWith(true);
    };
    DefaultDialog::Options o;
    o.title = QStringLiteral("Motivo do cancelamento");
    o.width = 400;
    o.actions = {DialogAction::text(QStringLiteral("CONFIRMAR"), confirmar, QStringLiteral("btn confirmar"))};
    auto* d = new DefaultDialog(context, content, std::move(o));
    // Enter runs the same handler as the button, so both ways trim the text and close with the
    // same result.
    edit->onSubmit = [d, confirmar] { confirmar(*d); };
    // Once the dialog is up, which otherwise gives its first button the focus.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
    QCoro::Task<QVariant> aberto = d->showAndWait();
    const QVariant r = co_await std::move(aberto);
    if (r.isNull() || !r.toBool()) co_return std::nullopt;
    co_return *motivo;
}

// Keeps no copy of the rows: count and contents come straight from the controller's list. Whoever
// changes that list has to call recarregar before the view is used again.
class PdvListagemSangriaSuprimentoPage::Model : public QAbstractListModel {
public:
    explicit Model(PdvListagemSangriaSuprimentoController& c, QObject* parent) : QAbstractListModel(parent), c_(c) {}
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(c_.operacoes.items().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const MovimentoCaixa* m = movimento(index.row());
        if (!m || !index.isValid()) return {};
        // Only the textual roles are served, because the delegate paints from the movement itself.
        // The text is one sentence for screen readers, such as date, "Sangria", "Cancelada",
        // amount, then the reason and note when filled in.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            const MovimentoCaixaDto& d = MovimentoCaixaDisplay::dados(*m);
            QStringList partes{quandoMovimento(d), MovimentoCaixaDisplay::tipo(*m)};
            if (d.base.isDeleted()) partes << QStringLiteral("Cancelada");
            partes << DoubleExtension::money(d.valor);
            if (movimentoPreenchido(d.motivoExclusao)) partes << QStringLiteral("Motivo: ") + *d.motivoExclusao;
            if (movimentoPreenchido(d.observacao)) partes << QStringLiteral("Observação: ") + *d.observacao;
            return partes.join(QStringLiteral(", "));
        }
        return {};
    }
    // Returns null for a row out of range, including the -1 of an invalid index. The pointer leads
    // into the controller's list and must not be kept across a search, which replaces the rows.
    const MovimentoCaixa* movimento(int row) const
    {
        const auto& ops = c_.operacoes.items();
        return row >= 0 && row < static_cast<int>(ops.size()) ? &ops[static_cast<size_t>(row)] : nullptr;
    }
    // The rows have already changed in the controller, so nothing happens between the two calls;
    // the reset makes the view ask again for count, sizes and texts. It also drops the current
    // row, which is why aplicarFiltros selects one afterwards.
    void recarregar()
    {
        beginResetModel();
        endResetModel();
    }

private:
    PdvListagemSangriaSuprimentoController& c_;
};

namespace {

// Draws a movement as a first line with date, kind and amount, followed by the reason and the note
// when present. It fetches the movement by row number through a callback, and rows have different
// heights depending on their texts.
class MovimentoDelegate : public QStyledItemDelegate {
public:
    using Fonte = std::function<const MovimentoCaixa*(int)>;
    MovimentoDelegate(Fonte fonte, QListView* view) : QStyledItemDelegate(view), fonte_(std::move(fonte)), view_(view) {}

    // The body font of both passes; measuring with one size and painting with another would break
    // lines at different places.
    static QFont corpo(const QFont& base)
    {
        QFont f = base;
        f.setPixelSize(13);
        return f;
    }

    // The text width left between the side margins, for example 600 - 2 * 16 = 568, and never
    // under 100. It has to match the width of the area paint uses, or a text could be measured as
    // one line and drawn as two.
    int largura() const { return std::max(100, view_->viewport()->width() - 2 * kMovMargem); }

    // Adds up the height paint will use: with a line spacing of 16, a row whose only text takes
    // two lines is 50 + 18 + 2 * 16 = 100 pixels high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const MovimentoCaixa* m = fonte_(index.row());
        int h = kMovTopo + kMovPrimeira + kMovBase;
        if (m) {
            const MovimentoCaixaDto& d = MovimentoCaixaDisplay::dados(*m);
            // The character measures are taken again only when the view's font differs from the
            // one they were taken for; otherwise every row would repeat them.
            if (!medida_ || fonteMedida_ != option.font) {
                medida_.emplace(corpo(option.font));
                fonteMedida_ = option.font;
            }
            for (const std::optional<QString>* t : {&d.motivoExclusao, &d.observacao})
                if (movimentoPreenchido(*t)) h += kMovRotulo + medida_->linha * linhasMovimento(**t, *medida_, largura());
        }
        return {largura(), h};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const MovimentoCaixa* m = fonte_(index.row());
        if (!m) return;
        const MovimentoCaixaDto& d = MovimentoCaixaDisplay::dados(*m);
        const bool cancelado = d.base.isDeleted();
        // Paired with the restore at the end, so the pen, brush, font and antialiasing set for
        // this row do not carry over to the next one. The early return above comes before it on
        // purpose of that pairing.
        p->save();
        const QRect r = option.rect;
        p->fillRect(r, option.state & (QStyle::State_Selected | QStyle::State_HasFocus) ? QColor(0xE8, 0xE6, 0xF4) : QColor(Qt::white));
        p->setPen(QColor(0xE0, 0xE0, 0xE0));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(option.palette.highlight().color(), 2));
            p->drawRect(r.adjusted(1, 1, -2, -2));
        }
        const QRect area = r.adjusted(kMovMargem, kMovTopo, -kMovMargem, -kMovBase);
        QFont forte = option.font;
        forte.setPixelSize(15);
        forte.setBold(true);
        forte.setStrikeOut(cancelado);
        p->setFont(forte);
        const QColor cor = cancelado ? kMovVermelho : QColor(0x21, 0x21, 0x21);
        p->setPen(cor);
        const QRect primeira(area.left(), area.top(), area.width(), kMovPrimeira);
        const QString valor = DoubleExtension::money(d.valor);
        const int wValor = QFontMetrics(forte).horizontalAdvance(valor);
        p->drawText(primeira, Qt::AlignRight | Qt::AlignVCenter, valor);
        const QString titulo = quandoMovimento(d) + QStringLiteral("  ") + MovimentoCaixaDisplay::tipo(*m);
        // The title and badge must end 12 pixels before the amount. In a 600 pixel row starting at
        // 0 the first line runs from 16 to 583, so an 80 pixel amount gives a limit of 583 - 80 -
        // 12 = 491.
        const int limite = primeira.right() - wValor - 12;
        QFont selo = option.font;
        selo.setPixelSize(11);
        selo.setBold(true);
        const QString texto = QStringLiteral("Cancelada");
        // The badge keeps its room before the amount: on a narrow row the title gives way.
        const int wSelo = cancelado ? QFontMetrics(selo).horizontalAdvance(texto) + 12 : 0;
        // Continuing that example, a 70 pixel badge plus its gap of 8 leaves the title 491 - 16 -
        // 78 = 397 pixels. On a row too narrow for this the room is held at zero rather than going
        // negative.
        const int espacoTitulo = std::max(0, limite - primeira.left() - (cancelado ? wSelo + 8 : 0));
        const QString mostrado = QFontMetrics(forte).elidedText(titulo, Qt::ElideRight, espacoTitulo);
        p->drawText(QRect(primeira.left(), primeira.top(), espacoTitulo, kMovPrimeira), Qt::AlignLeft | Qt::AlignVCenter, mostrado);
        // The badge follows the title as actually shown, after elision, so a short title has its
        // badge right beside it.
        int x = primeira.left() + QFontMetrics(forte).horizontalAdvance(mostrado) + 8;
        // A title filling its 397 pixels puts the badge at 421, and 421 + 70 is exactly 491, so it
        // still fits. The test fails only when the row lacks room for the badge itself, which is
        // then left out instead of covering the amount.
        if (cancelado && x + wSelo <= limite) {
            const QRect caixa(x, primeira.top() + 4, wSelo, kMovPrimeira - 8);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(kMovVermelho);
            p->drawRoundedRect(caixa, 8, 8);
            p->setFont(selo);
            p->setPen(Qt::white);
            p->drawText(caixa, Qt::AlignCenter, texto);
        }
        const QFont f = corpo(option.font);
        QFont rotulo = f;
        rotulo.setPixelSize(12);
        rotulo.setBold(true);
        const int linha = QFontMetrics(f).lineSpacing();
        // QRect::bottom() is the last pixel inside the rectangle, so one more is needed to start
        // right under the first line.
        int y = primeira.bottom() + 1;
        // Both texts go through the same loop, and y must advance by exactly what sizeHint
        // counted: 18 for the label and one line spacing for each line.
        const std::pair<QString, std::optional<QString>> blocos[] = {{QStringLiteral("Motivo:"), d.motivoExclusao},
                                                                      {QStringLiteral("Observação:"), d.observacao}};
        for (const auto& [nome, texto] : blocos) {
            if (!movimentoPreenchido(texto)) continue;
            p->setFont(rotulo);
            p->setPen(QColor(0x61, 0x61, 0x61));
            p->drawText(QRect(area.left(), y, area.width(), kMovRotulo), Qt::AlignLeft | Qt::AlignVCenter, nome);
            y += kMovRotulo;
            p->setFont(f);
            p->setPen(QColor(0x42, 0x42, 0x42));
            // Broken again with the same function, font and width as in the measuring pass, which
            // is what keeps the number of lines equal.
            for (const QString& l : duasLinhasMovimento(*texto, f, area.width())) {
                p->drawText(QRect(area.left(), y, area.width(), linha), Qt::AlignLeft | Qt::AlignVCenter, l);
                y += linha;
            }
        }
        p->restore();
    }

private:
    Fonte fonte_;
    QListView* view_;
    // Mutable because sizeHint is const yet refreshes these two on a font change; they must be set
    // together.
    mutable QFont fonteMedida_;  // the view's font the measures were taken for
    // Empty until the first row with a movement is measured.
    mutable std::optional<MedidaCorpo> medida_;
};

// The label is rich text, so both parts are escaped and a "<" or "&" typed in a note shows as
// typed. Passing both to one arg call also keeps a "%1" inside the text from being replaced.
QLabel* linhaDetalheMovimento(const QString& rotulo, const QString& valor)
{
    auto* l = new QLabel(QStringLiteral("<b>%1</b> %2").arg(rotulo.toHtmlEscaped(), valor.toHtmlEscaped()));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

}  // namespace

// The order matters: filters get their starting values, then the frame, model and delegate are
// connected, and only then does the first search run, since it reads the filters and reloads the
// model.
PdvListagemSangriaSuprimentoPage::PdvListagemSangriaSuprimentoPage(std::shared_ptr<PdvListagemSangriaSuprimentoController> controller,
                                                                   Ambiente ambiente, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("pdvListagemSangriaSuprimentoPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    periodo_ = std::make_unique<FiltroPeriodoController>(amb_.agora);
    operador_ = std::make_shared<OperadorBuscaWidgetController>();
    // Starts in administrator mode; the check near the end of the constructor takes it back for
    // other operators.
    operador_->setOperadorAdmin(true);
    // The device lookup needs its services; without them the field is left out.
    Injector& inj = Injector::instance();
    if (inj.isBound<BaseCentralizadaStore>() && inj.isBound<IDispositivoClienteService>())
        dispositivo_ = std::make_shared<DispositivoBuscaWidgetController>(inj);
    // The item numbers are what aplicarFiltros hands to getByValue, so they must stay in step with
    // the status enumeration.
    situacao_ = std::make_unique<FiltroOpcoesChipController>(
        std::vector<FiltroOpcoesItem>{{QStringLiteral("Concluídas"), 0}, {QStringLiteral("Canceladas"), 1}, {QStringLiteral("Qualquer"), 2}},
        2);
    // The numbers match EnumTipoOperacoesFiltradas: sangrias 0, suprimentos 1, qualquer 2.
    tipo_ = std::make_unique<FiltroOpcoesChipController>(
        std::vector<FiltroOpcoesItem>{{QStringLiteral("Sangrias"), 0}, {QStringLiteral("Suprimentos"), 1}, {QStringLiteral("Qualquer"), 2}},
        2);

    // The callbacks below test this pointer because they may be called after the page is gone.
    QPointer<PdvListagemSangriaSuprimentoPage> self(this);
    ListagemFiltrada::Opcoes op;
    op.titulo = QStringLiteral("Sangrias e suprimentos");
    op.nomeLista = QStringLiteral("listaSangriasSuprimentos");
    op.nomeAcessivelLista = QStringLiteral("Sangrias e suprimentos");
    op.nomeRodape = QStringLiteral("rodapeSangriasSuprimentos");
    op.nomeCard = QStringLiteral("cardSaldo");
    op.tituloCard = QStringLiteral("Saldo das sangrias e suprimentos filtrados");
    op.nomeValor = QStringLiteral("saldoOperacoes");
    op.cardLargo = true;
    op.textoBuscando = QStringLiteral("Buscando sangrias/suprimentos");
    op.filtros = [this] { return construirFiltros(); };
    op.aplicar = [self] {
        if (self) detach(self->aplicarFiltros());
    };
    // Holds its own reference to the controller and does not touch the page, so an export does not
    // need the page to stay open.
    op.exportar = [c = controller_](bool pdf) { return pdf ? c->exportarParaPdf() : c->exportarParaCsv(); };
    op.abrir = [self](int row) {
        if (self) detach(self->abrirMovimento(row));
    };
    frame_ = new ListagemFiltrada(std::move(op));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(frame_);

    // The model must exist before the delegate is made, because the delegate's row callback
    // captures it.
    model_ = new Model(*controller_, this);
    frame_->lista()->setModel(model_);
    frame_->lista()->setItemDelegate(new MovimentoDelegate([m = model_](int row) { return m->movimento(row); }, frame_->lista()));

    // Packs both busy flags into one number: 1 while searching, 2 while a report is generated, 3
    // for both. A change in either flag gives a different number, and the page refreshes.
    ocupado_ = std::make_unique<Reaction<int>>(
        [c = controller_.get()] { return (c->filtrando() ? 1 : 0) | (c->gerandoRelatorio() ? 2 : 0); },
        [self](const int&) {
            if (self) self->mostrar();
        });

    // An operator who is not an administrator starts with the filter set to themselves and
    // administrator mode off. This has to come before the first search, or that search would list
    // everyone's movements. A page given no operadorAdmin callback behaves as for an
    // administrator, as it does in excluir.
    if (amb_.operadorAdmin && !amb_.operadorAdmin()) {
        operador_->setOperador(amb_.operador);
        operador_->setOperadorAdmin(false);
    }
    periodo_->setHoje();
    mostrar();
    // The constructor cannot wait, so the search runs on its own and reports its own errors.
    detach(aplicarFiltros());
}

PdvListagemSangriaSuprimentoPage::~PdvListagemSangriaSuprimentoPage() = default;

QAbstractItemModel* PdvListagemSangriaSuprimentoPage::model() const { return model_; }

LoadWidget* PdvListagemSangriaSuprimentoPage::carregando() const { return frame_->carregando(); }
FiltrosHost* PdvListagemSangriaSuprimentoPage::filtros() const { return frame_->filtros(); }
QListView* PdvListagemSangriaSuprimentoPage::lista() const { return frame_->lista(); }
NenhumRegistroWidget* PdvListagemSangriaSuprimentoPage::vazio() const { return frame_->vazio(); }
ExportarButtonWidget* PdvListagemSangriaSuprimentoPage::exportar() const { return frame_->exportar(); }
QLabel* PdvListagemSangriaSuprimentoPage::saldo() const { return frame_->valor(); }

// Makes new field widgets around controllers that belong to the page. aplicarFiltros reads the
// controllers, not the widgets, so the search does not depend on the fields being on screen.
QList<QWidget*> PdvListagemSangriaSuprimentoPage::construirFiltros()
{
    QList<QWidget*> campos{new FiltroPeriodoWidget(*periodo_), new OperadorBuscaWidget(operador_, QStringLiteral("Usuário"))};
    if (dispositivo_) campos << new DispositivoBuscaWidget(dispositivo_);
    campos << new FiltroOpcoesChipWidget(*situacao_, QStringLiteral("Situação"))
           << new FiltroOpcoesChipWidget(*tipo_, QStringLiteral("Operações"));
    return campos;
}

// Searches with the current filter values, then brings the model, balance and export button up to
// date. Also used after the details dialog closes.
QCoro::Task<void> PdvListagemSangriaSuprimentoPage::aplicarFiltros()
{
    // Both are taken before the first wait: the guarded pointer tells whether the page survived
    // it, and the copied reference keeps the controller alive during the search even if the page
    // did not.
    QPointer<PdvListagemSangriaSuprimentoPage> self(this);
    auto c = controller_;
    // A number that matches no status falls back to no restriction.
    const EnumStatusOperacoesFiltradas status =
        StatusOperacoesFiltradas::getByValue(situacao_->itemSelecionado.peek()).value_or(EnumStatusOperacoesFiltradas::qualquer);
    const EnumTipoOperacoesFiltradas tipo =
        TipoOperacoesFiltradas::getByValue(tipo_->itemSelecionado.peek()).value_or(EnumTipoOperacoesFiltradas::qualquer);
    // An exception is kept and shown later because C++ does not allow co_await inside a catch
    // block.
    std::exception_ptr erro;
    try {
        QCoro::Task<void> t = c->filtrar(periodo_->dataHoraInicial.peek(), periodo_->dataHoraFinal.peek(), operador_->operador.peek(),
                                         status, tipo, dispositivo_ ? dispositivo_->dispositivo.peek() : std::nullopt);
        co_await std::move(t);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    // Done after a failure too: the controller then leaves the list empty, and the view must stop
    // showing the old rows.
    model_->recarregar();
    mostrar();
    if (erro) {
        co_await ErrorDialog::show(self, erro);
    } else if (model_->rowCount() > 0 && !frame_->filtros()->drawerOpen()) {
        // Puts the keyboard on the first row after a search with results. With the filter drawer
        // open this is skipped, so that focus is not taken from the fields.
        frame_->lista()->setCurrentIndex(model_->index(0, 0));
        frame_->lista()->setFocus(Qt::OtherFocusReason);
    }
}

// Shows one movement's details and, when they close, searches again whether or not something was
// cancelled, so rows and balance match what is stored.
QCoro::Task<void> PdvListagemSangriaSuprimentoPage::abrirMovimento(int row)
{
    const MovimentoCaixa* achado = model_->movimento(row);
    // A row out of range, or a second activation while a details dialog is open, does nothing.
    if (!achado || abrindo_) co_return;
    // A copy is needed because a search may replace the controller's rows while the dialog is
    // open; the reference below points into this copy, which lives as long as the coroutine.
    const MovimentoCaixa movimento = *achado;
    const MovimentoCaixaDto& d = MovimentoCaixaDisplay::dados(movimento);
    QPointer<PdvListagemSangriaSuprimentoPage> self(this);
    abrindo_ = true;

    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(linhaDetalheMovimento(QStringLiteral("Data:"), quandoMovimento(d)));
    col->addWidget(linhaDetalheMovimento(QStringLiteral("Valor:"), DoubleExtension::money(d.valor)));
    if (movimentoPreenchido(d.motivoExclusao)) col->addWidget(linhaDetalheMovimento(QStringLiteral("Motivo:"), *d.motivoExclusao));
    if (movimentoPreenchido(d.observacao)) col->addWidget(linhaDetalheMovimento(QStringLiteral("Observação:"), *d.observacao));
    DefaultDialog::Options o;
    o.title = MovimentoCaixaDisplay::sangria(movimento) ? QStringLiteral("Informações da sangria") : QStringLiteral("Informações do suprimento");
    o.width = 500;
    o.showCancelButton = false;
    o.actions = {DialogAction::text(QStringLiteral("VOLTAR"), [](DefaultDialog& dlg) { dlg.dismiss(); }, QStringLiteral("btn voltar"))};
    // A movement already cancelled offers only the way back.
    if (!d.base.isDeleted()) {
        o.actions.push_back(DialogAction::text(
            QStringLiteral("EXCLUIR ") + MovimentoCaixaDisplay::palavra(movimento).toUpper(),
            [self, movimento](DefaultDialog& dlg) {
                if (self) detach(self->excluir(dlg, movimento));
            },
            QStringLiteral("btn excluir")));
    }
    auto* dialogo = new DefaultDialog(this, content, std::move(o));
    QCoro::Task<QVariant> fechado = dialogo->showAndWait();
    co_await std::move(fechado);
    if (!self) co_return;
    // Cleared before the new search rather than after it, so another row can be opened while that
    // search is still running.
    abrindo_ = false;
    QCoro::Task<void> busca = self->aplicarFiltros();
    co_await std::move(busca);
}

// Takes the movement by value because the reason is written into it and the original may be
// replaced meanwhile. Each way out before the stepper leaves the stored movement as it was.
QCoro::Task<void> PdvListagemSangriaSuprimentoPage::excluir(DefaultDialog& detalhe, MovimentoCaixa movimento)
{
    QPointer<DefaultDialog> dlg(&detalhe);
    QPointer<PdvListagemSangriaSuprimentoPage> self(this);
    auto c = controller_;
    const QString palavra = MovimentoCaixaDisplay::palavra(movimento);
    const bool sangria = MovimentoCaixaDisplay::sangria(movimento);
    std::exception_ptr erro;
    // The checks read on the worker: a second tap meanwhile is ignored.
    if (excluindo_) co_return;
    excluindo_ = true;
    // Clears the flag on every way out, early returns and exceptions included; otherwise one
    // abandoned attempt would block later cancellations on this page.
    const auto fim = qScopeGuard([self] {
        if (self) self->excluindo_ = false;
    });
    try {
        QCoro::Task<void> validando = c->validarExclusao(movimento);
        co_await std::move(validando);
        if (!dlg || !self) co_return;  // the details were closed meanwhile
        QCoro::Task<std::optional<QString>> pedindo = DialogMotivoCancelamentoSangriaSuprimento::show(dlg);
        const std::optional<QString> motivo = co_await std::move(pedindo);
        // Giving up on the reason closes the details as well. An empty reason is not giving up and
        // continues.
        if (!motivo || !self) {
            if (dlg) dlg->dismiss();
            co_return;
        }
        // Has to be set before the movement is copied for the cancel step below, since that copy
        // is what the controller receives.
        MovimentoCaixaDisplay::dados(movimento).motivoExclusao = *motivo;
        const MovimentoCaixaDto& d = MovimentoCaixaDisplay::dados(movimento);
        // Stays false when the operator is not an administrator and there is no supervisor to ask,
        // so that case ends without cancelling.
        bool autorizado = false;
        // An administrator only confirms; anyone else needs the supervisor's authentication, whose
        // type depends on whether a withdrawal or a deposit is cancelled.
        if (!amb_.operadorAdmin || amb_.operadorAdmin()) {
            QCoro::Task<bool> confirmando = ConfirmDialog::confirm(dlg, QStringLiteral("Cancelamento de ") + palavra,
                                                                   QStringLiteral("Deseja realizar o cancelamento da operação de ") + palavra +
                                                                       QLatin1Char('?'));
            autorizado = co_await std::move(confirmando);
        } else if (amb_.supervisor) {
            QString mensagem = QStringLiteral("Uma autenticação adicional é necessária para o cancelamento de ") + palavra + QLatin1Char('.');
            if (!motivo->isEmpty()) mensagem += QStringLiteral("\nMotivo do cancelamento: ") + *motivo;
            const QString detalhes = QStringLiteral("Permissão concedida para cancelar ") + MovimentoCaixaDisplay::comArtigo(movimento) +
                                     QStringLiteral(" no valor de ") + DoubleExtension::money(d.valor) + QStringLiteral(", de ") + quandoMovimento(d) +
                                     QLatin1Char('.');
            auto supervisor = amb_.supervisor;
            QCoro::Task<bool> pedindoAdmin =
                supervisor->solicitar(dlg, detalhes, mensagem,
                                      sangria ? EnumTipoAutenticacao::cancelamentoOperacaoSangria
                                              : EnumTipoAutenticacao::cancelamentoOperacaoSuprimento,
                                      QStringLiteral("Autenticação necessária"));
            autorizado = co_await std::move(pedindoAdmin);
        }
        if (!autorizado || !self) {
            if (dlg) dlg->dismiss();
            co_return;
        }
        // Both settings are read before any step exists, so a failure here goes to the error
        // dialog with nothing cancelled yet.
        const bool imprime = c->verificaImpressoraHabilitada();
        const ConfigComprovantesDto config = c->getConfigComprovantes();
        std::vector<std::shared_ptr<StepStore>> passos;
        // Held by pointer because the controller's excluir takes a modifiable reference, while a
        // lambda's own copies are constant.
        auto alvo = std::make_shared<MovimentoCaixa>(movimento);
        passos.push_back(std::make_shared<StepStore>(
            sangria ? QStringLiteral("Cancelar sangria") : QStringLiteral("Cancelar suprimento"),
            QStringLiteral("Cancelando ") + palavra + QStringLiteral("..."),
            [c, alvo](StepStore&, bool) -> QCoro::Task<void> {
                // The cancellation comes first: if it throws, the drawer stays shut. The drawer
                // call after it only logs its failures, so a drawer problem cannot make a
                // completed cancellation look failed.
                c->excluir(*alvo);
                QCoro::Task<void> gaveta = c->abrirGavetaSemExibirErro();
                co_await std::move(gaveta);
            },
            sangria ? QStringLiteral("Sangria cancelada") : QStringLiteral("Suprimento cancelado")));
        // The receipt step is added after the cancel step, and only when the printer is enabled
        // and the receipt settings ask for a cancellation receipt.
        if (imprime && config.habilitadoCancelamento) {
            const double valor = d.valor;
            // An empty reason is passed on as no reason at all.
            const std::optional<QString> motivoImpresso = motivo->isEmpty() ? std::nullopt : motivo;
            // The captures live in the lambda object, not in the coroutine's frame, so the step
            // has to stay alive until the printing ends.
            passos.push_back(std::make_shared<StepImpressora>([c, valor, motivoImpresso, config]() -> QCoro::Task<void> {
                QCoro::Task<void> t = c->imprimirCancelamentoSangriaSuprimento(valor, motivoImpresso, config);
                co_await std::move(t);
            }));
        }
        QCoro::Task<void> stepper = StepperLoadingDialog::show(dlg, std::move(passos), {}, false);
        co_await std::move(stepper);
        // Closing the details lets abrirMovimento continue, which runs the search that shows the
        // movement as cancelled.
        if (dlg) dlg->dismiss();
        co_return;
    } catch (...) {
        erro = std::current_exception();
    }
    // Shown here, outside the catch block, because it has to be awaited; the details dialog serves
    // as its parent.
    if (erro && dlg) co_await ErrorDialog::show(dlg, erro);
}

// Passes the controller's busy flags, emptiness and total to the frame. It runs on each busy
// change and after each search, so it only copies state and starts nothing.
void PdvListagemSangriaSuprimentoPage::mostrar()
{
    const bool vazio = controller_->operacoes.items().empty();
    frame_->mostrar(controller_->filtrando.peek(), controller_->gerandoRelatorio.peek(), vazio,
                    DoubleExtension::money(controller_->valorTotalOperacoes()));
    // With no rows there is nothing to export, so the button is disabled.
    frame_->exportar()->setEnabled(!vazio);
}
