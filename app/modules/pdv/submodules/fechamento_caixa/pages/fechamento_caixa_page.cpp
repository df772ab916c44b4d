/*
 * Shows one cash register session with its totals per form of payment, and lets the operator move
 * between sessions, share or print a closed one, and open or close the register. The controller
 * holds the state; a reaction condenses it into a string and calls atualizar, which sets the
 * buttons and rebuilds the whole body. Loading begins with the first show event. Most actions run
 * through rodar, which shows a failure in a dialog, while printing and closing use dialogs of
 * their own. Each form of payment is a single painted widget, whose measuring, painting and
 * tooltip code share the same geometry and must change together.
 */
#include "modules/pdv/submodules/fechamento_caixa/pages/fechamento_caixa_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/repositories/base_centralizada_context.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// The body's looks, set once on its container: a style sheet of its own on each of its widgets
// parsed and applied that sheet again for every line built.
const char* const kEstiloCorpo =
    "QLabel[caixa=\"nome\"] { font-size: 18px; font-weight: 500; }"
    "QLabel[caixa=\"total\"] { font-weight: 700; font-size: 16px; }"
    "QToolButton[caixa=\"seta\"] { font-size: 20px; }"
    "QToolButton[caixa=\"seta\"]:disabled { color: #BDBDBD; }";

// The object name is what linhas looks for when it collects the texts, and the property selects a
// rule of the body's style sheet. Without a style the label keeps the default look.
QLabel* textoCaixa(QWidget* pai, const QString& t, const char* estilo = nullptr)
{
    auto* l = new QLabel(t, pai);
    l->setObjectName(QStringLiteral("linhaCaixa"));
    if (estilo) l->setProperty("caixa", QLatin1String(estilo));
    return l;
}

// One form of payment: its description and amount, its breakdown indented under them, an arrow,
// then the rule under it. The texts are painted where the labels of its first shape stood, to
// the pixel: a label each (built, styled and laid out on its own) made most of the body's cost.
class LinhaFormaCaixa : public QFrame {
public:
    // One breakdown line, with its amount already formatted. The flag adds the information sign to
    // the description and gives that line its tooltip.
    struct Sub {
        QString descricao;
        QString valor;
        bool semIntegracao = false;
    };

    LinhaFormaCaixa(QWidget* pai, QString descricao, QString valor, std::vector<Sub> sub, bool toca, std::function<void()> tocar)
        : QFrame(pai), descricao_(std::move(descricao)), valor_(std::move(valor)), sub_(std::move(sub))
    {
        setObjectName(QStringLiteral("TotalPorFormaPagamentoListTile"));
        // What its labels told a screen reader.
        setAccessibleName(descricao_ + QLatin1Char(' ') + valor_);
        QStringList detalhe;
        for (const Sub& s : sub_) detalhe << rotulo(s) + QLatin1Char(' ') + s.valor;
        if (!detalhe.isEmpty()) setAccessibleDescription(detalhe.join(QStringLiteral("; ")));
        seta_ = new QToolButton(this);
        seta_->setText(QStringLiteral("›"));
        seta_->setAutoRaise(true);
        seta_->setProperty("caixa", QStringLiteral("seta"));
        seta_->setEnabled(toca);
        // With the arrow itself as context, the connection ends when the arrow is destroyed.
        // Without a callback nothing is connected, though the arrow can still be enabled.
        if (toca && tocar) QObject::connect(seta_, &QToolButton::clicked, seta_, std::move(tocar));
    }

    // Top to bottom: the description and amount, then each breakdown line's.
    QStringList textos() const
    {
        // Gives linhas the texts it cannot find as labels, since this widget paints them.
        QStringList out{descricao_, valor_};
        for (const Sub& s : sub_) out << rotulo(s) << s.valor;
        return out;
    }

    QSize sizeHint() const override
    {
        // The style sheet can change the font, so it must be applied before anything is measured.
        ensurePolished();
        const Medidas m = medidas();
        // The width is that of the widest line: the top one first, then each breakdown line with
        // its indent and insets.
        int texto = largura(m.forma, descricao_) + kEspaco + largura(m.forma, valor_);
        for (const Sub& s : sub_)
            texto = std::max(texto, kRecuoTexto + kSubEsq + largura(m.sub, rotulo(s)) + kSubDir + kSubEsq + largura(m.sub, s.valor) + kSubDir);
        const QSize seta = seta_->sizeHint();
        // The taller of texts and arrow sets the height. With a top line of 18 and two breakdown
        // lines of 15, the texts take 18 + 6 + (4 + 30) = 58, and the widget 8 + 58 + 8 + 7 = 81
        // if the arrow is no taller than 58.
        return {kMargemEsq + texto + kEspaco + seta.width() + kMargemDir,
                kMargemV + std::max(alturaTexto(m), seta.height()) + kMargemV + kDivisor};
    }
    // The layout may not go below the hint, so a long body scrolls instead of squeezing its lines.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QFrame::resizeEvent(e);
        const QSize s = seta_->sizeHint();
        // The arrow is placed by hand, centred between the margins and clear of the rule. At a
        // height of 64 this leaves 41, so an arrow 25 high sits at 8 + 8 = 16. Painting and
        // tooltips read its position back.
        const int alto = height() - kDivisor - 2 * kMargemV;
        seta_->setGeometry(width() - kMargemDir - s.width(), kMargemV + (alto - s.height()) / 2, s.width(), s.height());
    }

    void paintEvent(QPaintEvent* e) override
    {
        QFrame::paintEvent(e);
        QPainter p(this);
        const Medidas m = medidas();
        const int direita = seta_->geometry().left() - kEspaco;  // where the amounts end
        const int alto = height() - kDivisor - 2 * kMargemV;
        // Without a breakdown the line is as tall as its arrow, its texts centred on it.
        const int alturaTopo = sub_.empty() ? alto : m.alturaForma;
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(m.fonteForma);
        const int lv = largura(m.forma, valor_);
        // The box is exactly as wide as the text and ends at direita, so amounts line up on the
        // right despite the left alignment.
        p.drawText(QRect(direita - lv, kMargemV, lv, alturaTopo), Qt::AlignLeft | Qt::AlignVCenter, valor_);
        p.drawText(QRect(kMargemEsq, kMargemV, direita - lv - kEspaco - kMargemEsq, alturaTopo), Qt::AlignLeft | Qt::AlignVCenter,
                   descricao_);
        if (!sub_.empty()) {
            // Breakdown lines start below the top line: with a top line of 18, topo is 8 + 18 + 6
            // = 32 and the first line stands at 34. event computes the same start for its hit
            // test.
            const int topo = kMargemV + m.alturaForma + kEspaco;
            p.setPen(QColor(0x61, 0x61, 0x61));
            p.setFont(font());
            int y = topo + kMargemRecuoV;
            for (const Sub& s : sub_) {
                const int lsv = largura(m.sub, s.valor);
                p.drawText(QRect(direita - kSubDir - lsv, y, lsv, m.alturaSub), Qt::AlignLeft | Qt::AlignVCenter, s.valor);
                const QRect linha = rotuloSub(m, y, lsv);
                p.drawText(linha.adjusted(kSubEsq, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, rotulo(s));
                y += m.alturaSub;
            }
        }
        // The rule to the next form, as a one-pixel line in a band of three.
        p.fillRect(QRect(0, height() - 2, width(), 1), QColor(0xE0, 0xE0, 0xE0));
    }

    // The breakdown lines are not widgets and cannot have tooltips of their own, so the line under
    // the pointer is worked out here.
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::ToolTip) return QFrame::event(e);
        auto* he = static_cast<QHelpEvent*>(e);
        const Medidas m = medidas();
        // Same start and same step as in paintEvent; if they differed, the tooltip would answer
        // for a neighbouring line.
        int y = kMargemV + m.alturaForma + kEspaco + kMargemRecuoV;
        for (const Sub& s : sub_) {
            const QRect linha = rotuloSub(m, y, largura(m.sub, s.valor));
            if (s.semIntegracao && linha.contains(he->pos())) {
                QToolTip::showText(he->globalPos(), QStringLiteral("Pagamento realizado sem integração com o sistema."), this, linha);
                return true;
            }
            y += m.alturaSub;
        }
        QToolTip::hideText();
        // Ignoring the event lets Qt offer it to the parent, while returning true says it was
        // dealt with here.
        e->ignore();
        return true;
    }

private:
    // The margins and gaps the labels of its first shape had.
    static constexpr int kMargemEsq = 16, kMargemDir = 8, kMargemV = 8, kEspaco = 6;
    // Indents the breakdown by 17 px, so its box starts at 16 + 17 = 33 and its text at 41.
    static constexpr int kRecuoTexto = 4 + 1 + 12, kMargemRecuoV = 2;
    // A breakdown text sat that far inside its label, on the left and on the right.
    static constexpr int kSubEsq = 8, kSubDir = 4;
    static constexpr int kDivisor = 4 + 3;  // the gap above the rule and its band

    // Worked out anew at each use instead of stored, so a change of font needs no invalidation.
    struct Medidas {
        QFont fonteForma;
        QFontMetrics forma;
        QFontMetrics sub;
        int alturaForma, alturaSub;  // a line's height, as a label's
    };
    Medidas medidas() const
    {
        // The top line uses the widget's font at 15 px; breakdown lines use that font unchanged,
        // which is why paintEvent goes back to font() for them.
        QFont f = font();
        f.setPixelSize(15);
        const QFontMetrics forma(f), sub(font());
        auto altura = [](const QFontMetrics& fm) { return fm.boundingRect(QRect(0, 0, 4000, 1000), Qt::AlignLeft, QStringLiteral("X")).height(); };
        return {f, forma, sub, altura(forma), altura(sub)};
    }
    // As a label measures its text.
    static int largura(const QFontMetrics& fm, const QString& t) { return fm.boundingRect(QRect(0, 0, 4000, 1000), Qt::AlignLeft, t).width(); }
    // The one place that adds the sign, so the measured, painted, spoken and collected texts
    // agree.
    static QString rotulo(const Sub& s) { return s.semIntegracao ? s.descricao + QStringLiteral(" ⓘ") : s.descricao; }
    // Where a breakdown line's description stood, beside an amount `larguraValor` wide.
    QRect rotuloSub(const Medidas& m, int y, int larguraValor) const
    {
        // With the arrow at 360 and an amount 60 wide, the box runs from 33 to 360 - 6 - (8 + 60 +
        // 4) = 282, so it is 249 wide. The tooltip therefore does not cover the amount.
        const int x = kMargemEsq + kRecuoTexto;
        return {x, y, seta_->geometry().left() - kEspaco - (kSubEsq + larguraValor + kSubDir) - x, m.alturaSub};
    }
    // The breakdown's height with a 2 px margin above and below: two lines of 15 give 34.
    int alturaRecuo(const Medidas& m) const { return 2 * kMargemRecuoV + int(sub_.size()) * m.alturaSub; }
    int alturaTexto(const Medidas& m) const
    {
        return sub_.empty() ? m.alturaForma : m.alturaForma + kEspaco + alturaRecuo(m);
    }

    QString descricao_;
    QString valor_;
    std::vector<Sub> sub_;
    QToolButton* seta_ = nullptr;
};

}  // namespace

FechamentoCaixaPage::FechamentoCaixaPage(std::shared_ptr<FechamentoCaixaController> controller, std::optional<QString> idDispositivo,
                                         std::optional<QString> nomeDispositivo, bool readOnly, QWidget* parent)
    // Only this device's cash register is opened and closed here: another device's shows read-only.
    : QWidget(parent), c_(std::move(controller)),
      readOnly_(readOnly || (idDispositivo && *idDispositivo != BaseCentralizadaContext::idDispositivo())),
      comNome_(nomeDispositivo.has_value())
{
    setObjectName(QStringLiteral("fechamentoCaixaPage"));
    // No id means this device. The controller gets its target here, before showEvent can start the
    // load.
    c_->idDispositivo = idDispositivo.value_or(BaseCentralizadaContext::idDispositivo());
    c_->nomeDispositivo = nomeDispositivo.value_or(QString());

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    compartilhar = new QToolButton;
    compartilhar->setObjectName(QStringLiteral("Btn Compartilhar"));
    compartilhar->setText(QStringLiteral("Compartilhar"));
    compartilhar->setToolTip(QStringLiteral("Compartilhar"));
    imprimir = new QToolButton;
    imprimir->setObjectName(QStringLiteral("Btn Imprimir"));
    imprimir->setText(QStringLiteral("Imprimir"));
    imprimir->setToolTip(QStringLiteral("Imprimir"));
    AppBarWidget::Options bar;
    bar.actions = {compartilhar, imprimir};
    col->addWidget(new AppBarWidget(QStringLiteral("Totais em caixa"), bar, this));

    // Index 0 is the loading indicator and index 1 the body; carregando and atualizar depend on
    // this order.
    pilha_ = new QStackedWidget;
    auto* carregando = new QWidget;
    auto* cl = new QVBoxLayout(carregando);
    auto* barra = new QProgressBar;
    // An equal minimum and maximum make Qt show a busy bar with no percentage.
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedSize(160, 6);
    cl->addWidget(barra, 0, Qt::AlignCenter);
    pilha_->addWidget(carregando);
    rolagem_ = new QScrollArea;
    rolagem_->setWidgetResizable(true);
    rolagem_->setFrameShape(QFrame::NoFrame);
    pilha_->addWidget(rolagem_);
    col->addWidget(pilha_, 1);

    auto* nav = new QHBoxLayout;
    nav->setContentsMargins(12, 6, 12, 6);
    anterior = new QPushButton(QStringLiteral("← ANTERIOR"));
    anterior->setObjectName(QStringLiteral("Btn Anterior"));
    anterior->setProperty("variant", "text");
    proximo = new QPushButton(QStringLiteral("PRÓXIMO →"));
    proximo->setObjectName(QStringLiteral("Btn Proximo"));
    proximo->setProperty("variant", "text");
    nav->addWidget(anterior);
    nav->addStretch();
    nav->addWidget(proximo);
    col->addLayout(nav);
    // In read-only mode the button is never created and its pointer is tested in atualizar before
    // use.
    if (!readOnly_) {
        abrirFechar = new QPushButton;
        abrirFechar->setObjectName(QStringLiteral("Btn Abrir Fechar Caixa"));
        abrirFechar->setMinimumHeight(44);
        auto* base = new QHBoxLayout;
        base->setContentsMargins(12, 0, 12, 12);
        base->addWidget(abrirFechar);
        col->addLayout(base);
        connect(abrirFechar, &QPushButton::clicked, this, [this] {
            // Decided at the moment of the click, by the same condition that gives the button its
            // text in atualizar: an open register with no later session is closed, and anything
            // else asks to open.
            if (!c_->hasNext() && c_->caixaAberto()) detach(fecharCaixa());
            else detach(rodar(c_->abrirCaixaAction(this)));
        });
    }
    connect(anterior, &QPushButton::clicked, this, [this] { detach(rodar(c_->sendToPrevious())); });
    connect(proximo, &QPushButton::clicked, this, [this] { detach(rodar(c_->sendToNext())); });
    connect(compartilhar, &QToolButton::clicked, this, [this] { detach(rodar(c_->compartilharFechamento())); });
    connect(imprimir, &QToolButton::clicked, this, [this] {
        QPointer<FechamentoCaixaPage> self(this);
        // The page goes in as a parameter, not a capture. Parameters are copied into the coroutine
        // frame, whereas the lambda object is a temporary gone after this statement, and its
        // captures would dangle after the first suspension.
        detach([](QPointer<FechamentoCaixaPage> self) -> QCoro::Task<void> {
            std::exception_ptr falha;
            try {
                std::function<QCoro::Task<void>(LoadingDialogController&)> op = [self](LoadingDialogController&) {
                    return self->c_->imprimirFechamento();
                };
                QCoro::Task<void> imprimindo = LoadingDialog::inProgress<void>(self, QStringLiteral("Imprimindo fechamento"), op);
                co_await std::move(imprimindo);
            } catch (...) {
                falha = std::current_exception();
            }
            if (!falha || !self) co_return;
            // Printing failures go to their own dialog, which also receives a function that prints
            // again.
            QCoro::Task<std::optional<bool>> erro = PrinterErrorDialog::show(self, falha, [self]() -> QCoro::Task<void> {
                if (self) return self->c_->imprimirFechamento();
                // The function must return a task in either case, so with the page gone it returns
                // one that finishes at once.
                return []() -> QCoro::Task<void> { co_return; }();
            });
            co_await std::move(erro);
        }(self));
    });

    reacao_ = std::make_unique<Reaction<QString>>(
        [c = c_.get()] {
            QString s = QString::number(c->isLoading()) + QString::number(c->hasPrevious()) + QString::number(c->hasNext());
            // The session's address is part of the string, so moving between two sessions with
            // equal totals and dates still gives a different one.
            if (const auto& atual = c->current()) {
                s += QString::number(quintptr(atual.get())) + QString::number(c->caixaAberto()) +
                     QString::number(atual->dataFechamento().has_value()) + QString::number(atual->valorTotal());
            }
            return s;
        },
        [this](const QString&) { atualizar(); });
    atualizar();
}

FechamentoCaixaPage::~FechamentoCaixaPage() = default;

void FechamentoCaixaPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (carregado_) return;
    // Set before the load starts, so showing the page again while it is suspended does not start a
    // second one.
    carregado_ = true;
    detach(carregar());
}

// Awaits the action and turns an exception into a dialog, so callers can detach the result without
// handling errors. The dialog is awaited after the catch block, where co_await is not allowed.
QCoro::Task<void> FechamentoCaixaPage::rodar(QCoro::Task<void> acao)
{
    QPointer<FechamentoCaixaPage> self(this);
    std::exception_ptr falha;
    try {
        co_await std::move(acao);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && self) {
        QCoro::Task<void> mostrando = ErrorDialog::show(self, falha);
        co_await std::move(mostrando);
    }
}

QCoro::Task<void> FechamentoCaixaPage::carregar()
{
    QCoro::Task<void> t = rodar(c_->load());
    co_await std::move(t);
}

QCoro::Task<void> FechamentoCaixaPage::fecharCaixa()
{
    QPointer<FechamentoCaixaPage> self(this);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Confirmar fechamento?");
    o.isConfirmation = true;
    o.textCancelButton = QStringLiteral("CANCELAR");
    // This action closes the dialog with true, the one answer that lets the closing go on.
    o.actions = {DialogAction::text(QStringLiteral("CONFIRMAR FECHAMENTO"), [](DefaultDialog& d) { d.closeWith(true); },
                                    QStringLiteral("btn confirmar"))};
    o.key = QStringLiteral("confirmarFechamentoCaixa");
    auto* texto = new QLabel(QStringLiteral("Os totais em caixa serão zerados após o fechamento."));
    texto->setWordWrap(true);
    auto* d = new DefaultDialog(this, texto, std::move(o));
    d->setBarrierDismissible(false);
    const QVariant r = co_await d->showAndWait();
    // Anything but true ends here, an empty result included. The page is tested too, as it may
    // have gone while the dialog was waiting.
    if (!r.toBool() || !self) co_return;
    // The closing and, when it prints by itself, the report; the dialog stays for the operator.
    QCoro::Task<void> passos = StepperLoadingDialog::show(self, c_->passosFechamento(), {}, false);
    co_await std::move(passos);
}

bool FechamentoCaixaPage::carregando() const { return pilha_->currentIndex() == 0; }

// Walks the body's widgets and collects the texts in order. Rows are found with dynamic_cast
// because LinhaFormaCaixa has no Q_OBJECT macro, which qobject_cast requires. Other widgets, such
// as the one holding the total, are searched inside.
QStringList FechamentoCaixaPage::linhas() const
{
    QStringList out;
    // In the order the lines were made, which is the order they stand in.
    std::function<void(const QObject*)> juntar = [&](const QObject* o) {
        for (const QObject* filho : o->children()) {
            if (const auto* l = qobject_cast<const QLabel*>(filho); l && l->objectName() == QLatin1String("linhaCaixa")) out << l->text();
            else if (const auto* forma = dynamic_cast<const LinhaFormaCaixa*>(filho)) out << forma->textos();
            else if (filho->isWidgetType()) juntar(filho);
        }
    };
    // Until the first session is drawn there is no body, and the list comes back empty.
    if (QWidget* corpo = rolagem_->widget()) juntar(corpo);
    return out;
}

// Brings the page in line with the controller. The buttons and the stack are updated on each call,
// but the body is replaced only when nothing is loading, so the previous lines stay in place
// behind the indicator.
void FechamentoCaixaPage::atualizar()
{
    FechamentoCaixaController& c = *c_;
    const auto atual = c.current.peek();
    // A session counts as closed once it has a closing date. Being true also guarantees that atual
    // is set, which the closing line below relies on.
    const bool fechado = atual && atual->dataFechamento.peek().has_value();
    compartilhar->setVisible(fechado);
    imprimir->setVisible(fechado && c.podeImprimir());
    anterior->setEnabled(c.previous.peek().has_value());
    proximo->setEnabled(c.next.peek().has_value());
    if (abrirFechar) {
        // While a later session exists, this is false and so is the enabling test below: the
        // button reads "Abrir caixa" but stays disabled. On the last session it closes an open
        // register, or opens one if podeAbrirCaixa agrees.
        const bool fechar = !c.next.peek().has_value() && c.caixaAberto();
        abrirFechar->setText(fechar ? QStringLiteral("Fechar caixa") : QStringLiteral("Abrir caixa"));
        abrirFechar->setEnabled(fechar || (!c.caixaAberto() && !c.next.peek().has_value() && c.podeAbrirCaixa()));
    }
    pilha_->setCurrentIndex(c.isLoading.peek() ? 0 : 1);
    // The body is built once the session is in, not for every step of its loading, nor under
    // the first loading indicator.
    if (c.isLoading.peek()) return;

    // Built apart and put in at once: lines added one by one to the body on screen were each
    // shown, polished and laid out again on their own.
    auto* conteudo = new QWidget(rolagem_->viewport());
    conteudo->setStyleSheet(QLatin1String(kEstiloCorpo));
    auto* corpo = new QVBoxLayout(conteudo);
    corpo->setContentsMargins(16, 12, 16, 12);
    corpo->setSpacing(4);
    if (comNome_)
        corpo->addWidget(textoCaixa(conteudo, c.nomeDispositivo, "nome"));
    // Without a session, or without an opening date, the line shows a dash.
    const auto abertura = atual ? atual->dataAbertura.peek() : std::nullopt;
    corpo->addWidget(textoCaixa(conteudo, QStringLiteral("Abertura: ") +
                                (abertura ? DateTimeExtension::formatted(*abertura) : QStringLiteral("-"))));
    if (fechado) corpo->addWidget(textoCaixa(conteudo, QStringLiteral("Fechamento: ") + DateTimeExtension::formatted(*atual->dataFechamento.peek())));
    corpo->addSpacing(8);
    if (atual) {
        // Summed once before the loop, as the credit card entry uses it for both its total and its
        // breakdown.
        const auto credito = atual->operacoesCartaoCreditoSomadas();
        for (const auto& f : atual->formasPagamento.peek()) {
            double valor = f->valor.peek();
            std::vector<LinhaFormaCaixa::Sub> sub;
            if (f->formaPagamento == EnumFormaPagamento::cartaoCredito) {
                // The credit card amount is rebuilt from the summed operations instead of the
                // form's own value, so the total always matches those sums: 100 and 50 give 150.
                // If it is not above zero, no breakdown is added.
                valor = 0;
                for (const auto& l : credito) valor += l.valor;
                if (valor > 0)
                    for (const auto& l : credito) {
                        const bool indefinido = l.tipoParcelamento == EnumFormaPagamentoCartaoCredito::indefinido;
                        // Only the undefined kind is dropped at zero; the other kinds keep their
                        // line even with nothing in it.
                        if (indefinido && l.valor == 0) continue;
                        // The last value marks the undefined kind as made without integration,
                        // which brings up the sign and the tooltip.
                        sub.push_back({FormaPagamentoCartaoCredito::descricao(*l.tipoParcelamento), DoubleExtension::money(l.valor), indefinido});
                    }
            } else if (f->formaPagamento == EnumFormaPagamento::dinheiro) {
                // Cash is broken down by type of operation, and the form's own value stays as its
                // total.
                for (const auto& l : atual->operacoesEmDinheiroSomadas())
                    sub.push_back({TipoOperacaoFechamentoCaixa::descricao(l.tipoOperacao), DoubleExtension::money(l.valor), false});
            }
            // A copy for the callback, which runs long after the loop variable has gone.
            const EnumFormaPagamento forma = f->formaPagamento;
            // The arrow works only for an amount above zero, so a form at zero or below cannot be
            // opened. The breakdown is moved in and must not be used afterwards.
            corpo->addWidget(new LinhaFormaCaixa(conteudo, FormaPagamento::descricao(forma), DoubleExtension::money(valor), std::move(sub),
                                                 valor > 0, [this, forma] { c_->visualizarConferenciaFormaPagamento(forma); }));
        }
    }
    auto* total = new QHBoxLayout;
    auto* totalW = new QWidget(conteudo);
    // The stretch goes to the caption, which pushes the amount to the right edge.
    total->addWidget(textoCaixa(totalW, QStringLiteral("Total"), "total"), 1);
    total->addWidget(textoCaixa(totalW, DoubleExtension::money(atual ? atual->valorTotal.peek() : 0.0), "total"));
    totalW->setLayout(total);
    corpo->addWidget(totalW);
    // Takes up the spare height when the body is shorter than the view, keeping the lines at the
    // top.
    corpo->addStretch();
    // The lines gone may hold the arrow whose tap got here: freed once it has returned.
    if (QWidget* antes = rolagem_->takeWidget()) antes->deleteLater();
    // The old body must already be taken out at this point, because setWidget deletes at once any
    // widget it replaces.
    rolagem_->setWidget(conteudo);
}
