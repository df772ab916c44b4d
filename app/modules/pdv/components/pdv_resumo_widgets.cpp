/*
 * Builds the summary side of the sale screen: the lines of the sale, its totals, the
 * closed-register notice, the bottom bar and the panel of the last sale. The totals and the bottom
 * bar redraw through a Reaction whose key joins the values they show, while an item line redraws
 * when atualizar() is called and the last-sale panel takes its figures once, when built. Buttons
 * start detached coroutines that call the controller and show a failure in a dialog. Since a
 * widget may vanish while such a coroutine waits, the coroutines hold it by QPointer and check it
 * before showing anything.
 */
#include "modules/pdv/components/pdv_resumo_widgets.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/desktop_share_ui.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/plugins/share_services.h"
#include "shared/services/logger.h"
#include "utilvano/extensions/double_extension.h"

namespace {

QLabel* rotulo(const QString& texto, const QString& estilo, QWidget* parent = nullptr)
{
    auto* l = new QLabel(texto, parent);
    l->setStyleSheet(estilo);
    // Descriptions and notes are free text; as plain text, a "<" or "&" in them appears as
    // written, where QLabel's automatic detection could take it for markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The shortest decimal text that reads back as the number, always with a point: 0.5, 1.0.
QString textoDecimal(double v)
{
    // Seventeen significant digits are enough to read back every finite double, so this is the
    // fallback. The loop looks for fewer: 0.25 fails with one digit and matches with two, giving
    // "0.25"; 1 matches as "1" and then gets ".0".
    QString t = QString::number(v, 'g', 17);
    for (int p = 1; p <= 17; ++p) {
        const QString c = QString::number(v, 'g', p);
        if (c.toDouble() == v) {
            t = c;
            break;
        }
    }
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}

// Takes the controller and the context by value, so both stay usable in the coroutine after the
// click handler has returned and even after the payment button has been replaced.
QCoro::Task<void> pagarPelaBarra(std::shared_ptr<PdvController> c, QPointer<QWidget> contexto)
{
    std::exception_ptr falha;
    try {
        // In a negotiation the register is checked first; if the check throws, the payment does
        // not start and the error goes to the same dialog.
        if (c->isNegociacao()) c->validarCaixaAberto();
        auto pagamento = c->pagamento();
        co_await pagamento;
    } catch (...) {
        // Kept for after the handler, because co_await is not allowed inside a catch block. If the
        // bar is gone by then, the error is dropped, as there is nothing to show it over.
        falha = std::current_exception();
    }
    if (falha && contexto) {
        auto erro = ErrorDialog::show(contexto, falha);
        co_await erro;
    }
}

// Follows the pattern of pagarPelaBarra(): do the work, keep the exception, and show it only if
// the bar still exists.
QCoro::Task<void> abrirCaixaPelaBarra(std::shared_ptr<PdvController> c, QPointer<QWidget> contexto)
{
    std::exception_ptr falha;
    try {
        auto abertura = c->abrirCaixaDialog();
        co_await abertura;
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && contexto) {
        auto erro = ErrorDialog::show(contexto, falha);
        co_await erro;
    }
}

// The banner's share behind the screen's loader, which clears on every path; a file saved here
// gets the notice that opens it.
QCoro::Task<void> compartilharUltimaVenda(QPointer<QWidget> contexto, std::shared_ptr<PdvController> c)
{
    // The controller is null when the panel's weak pointer could no longer be locked at the click.
    if (!contexto || !c) co_return;
    // The destructor switches the loader off however the coroutine ends, early returns included.
    // It is created before the loader is switched on, so nothing after that point can leave it on.
    struct Loader {
        std::weak_ptr<PdvController> c;
        ~Loader()
        {
            if (auto forte = c.lock()) forte->ultimaVendaStore.setLoader(false);
        }
    } loader{c};
    c->ultimaVendaStore.setLoader(true);
    const VendaStorePtr ultima = c->ultimaVendaStore.venda.peek();
    const std::optional<QString> nota = ultima ? ultima->idNotaFiscal.peek() : std::nullopt;
    // A blank note id counts as none: a sale with an id of spaces is shared as a non-fiscal one,
    // and so is a missing sale.
    const bool fiscal = nota && !nota->trimmed().isEmpty();
    std::exception_ptr falha;
    std::optional<SharePluginResponse> r;
    try {
        QCoro::Task<std::optional<SharePluginResponse>> compartilhando = fiscal ? c->compartilharNFCe() : c->compartilharVendaNaoFiscal();
        r = co_await std::move(compartilhando);
    } catch (...) {
        falha = std::current_exception();
    }
    // The panel may have closed during the wait, and both the error and the notice need it.
    // Returning here drops them, while the loader is still cleared by the guard.
    if (!contexto) co_return;
    if (falha) {
        // The work is over: the error shows without the loader behind it.
        c->ultimaVendaStore.setLoader(false);
        // Showing the error can itself fail. This coroutine is started detached, with no caller to
        // take an exception, so a second failure goes to the log.
        try {
            auto erro = ErrorDialog::show(contexto, falha);
            co_await std::move(erro);
        } catch (...) {
            Logger::saveLogFile(QStringLiteral("Erro ao mostrar a falha do compartilhamento."), Logger::currentStackTrace());
        }
        co_return;
    }
    // The notice appears only for a result in SO mode with a location that is not blank. An empty
    // result shows nothing.
    if (r && r->mode == EnumSharingMode::SO && r->location && !r->location->trimmed().isEmpty())
        SnackBarOpenFile::show(contexto->window(), *r->location, defaultShareServices().urls);
}

// The banner's reprint; the receipt dialog shows printer errors itself, anything else (reading
// the sale's data) shows here.
QCoro::Task<void> reimprimirUltimaVenda(QPointer<QWidget> contexto, std::shared_ptr<PdvController> c)
{
    if (!contexto || !c) co_return;
    std::exception_ptr falha;
    try {
        QCoro::Task<void> abrindo = c->reimprimir(contexto);
        co_await std::move(abrindo);
    } catch (...) {
        falha = std::current_exception();
    }
    // Ends quietly when the reprint went well or when the panel closed in the meantime; the dialog
    // needs the panel as its context.
    if (!falha || !contexto) co_return;
    QCoro::Task<void> mostrando = ErrorDialog::show(contexto, falha);
    co_await std::move(mostrando);
}

}  // namespace

// ---- item line ----

ResumoItemWidget::ResumoItemWidget(VendaItemPtr item, Opcoes opcoes, QWidget* parent)
    : QFrame(parent), item_(std::move(item)), o_(opcoes)
{
    setObjectName(QStringLiteral("ResumoItemWidget"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // atualizar() swaps the contents of this layout through layout(), so it has to exist before
    // the call at the end of the constructor.
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(10, 6, 10, 6);
    col->setSpacing(2);
    atualizar();
}

// Draws the line again from the item's present values. It does not watch the item: the values are
// read with peek(), so whoever changes the item or needs a fresh line has to call this.
void ResumoItemWidget::atualizar()
{
    // The line is drawn into a new body that takes the old one's place at once.
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    QLayout* externo = layout();
    // The old body is hidden at once and deleted later from the event loop, so a redraw asked for
    // from an event of the old body does not destroy it while in use. takeAt() hands over the
    // layout item, which is deleted here.
    while (QLayoutItem* it = externo->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    externo->addWidget(corpo);
    corpo->show();
    // An item that belongs to a composition stands for all of it: description, quantity, prices,
    // discount, note and cancelled state then come from the composition. The number of decimals
    // and the operator are still the item's own.
    const auto& c = item_->composicao;
    const QString descricao = c ? c->descricao.value_or(QString()) : item_->descricao.peek();
    const double qtd = c ? c->qtd.peek() : item_->qtd.peek();
    const int casas = item_->casasDecimaisUnidade.peek();
    const QString unidade = c ? c->descricaoUnidade.peek().value_or(QString()) : item_->descricaoUnidade.peek();
    const double unitario = c ? c->valorUnitario() : item_->valorUnitario.peek();
    const double total = c ? c->valorTotalLiquido() : item_->valorTotalLiquido();
    const bool temDesconto = c ? c->temDesconto() : item_->temDesconto();
    const double desconto = c ? c->descontoPercentual() : item_->descontoPercentual.peek();
    const QString complementos = c ? c->itensComplementosComValoresCalculadosDisplay() : item_->itensComplementosComValoresCalculadosDisplay();
    const std::optional<QString> observacao = c ? c->observacao.peek() : item_->observacao.peek();
    const bool cancelado = c ? c->cancelado() : item_->cancelado.peek();

    QString cor = QStringLiteral("#1d1d1f");
    QString extra;
    // The struck-out state wins over the saved one: a line both saved and cancelled is red with a
    // line through it, not grey.
    if (cancelado || o_.riscado) {
        cor = QStringLiteral("#d32f2f");
        extra = QStringLiteral("text-decoration: line-through;");
    } else if (o_.salvo) {
        cor = QStringLiteral("#8a8a8e");
    }
    const QString principal = QStringLiteral("color: %1; font-size: 15px; %2").arg(cor, extra);
    const QString secundario = QStringLiteral("color: %1; font-size: 13px; %2").arg(cor + QStringLiteral("; opacity: 0.5"), extra);
    const QString fraco = QStringLiteral("color: rgba(%1, 0.55); font-size: 13px; %2")
                              .arg(cancelado || o_.riscado ? QStringLiteral("211,47,47") : QStringLiteral("60,60,67"), extra);
    Q_UNUSED(secundario);

    auto* linha1 = new QHBoxLayout;
    auto* nome = rotulo(descricao, principal);
    nome->setObjectName(QStringLiteral("descricao"));
    nome->setMinimumWidth(40);
    // With the Ignored policy the length of the description does not widen the panel; the name
    // takes the space left over, down to 40 px, and the total beside it keeps its full width.
    nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    linha1->addWidget(nome, 1);
    auto* valor = rotulo(DoubleExtension::money(total), principal + QStringLiteral("font-weight: 600;"));
    valor->setObjectName(QStringLiteral("total"));
    linha1->addSpacing(8);
    linha1->addWidget(valor);
    col->addLayout(linha1);

    auto* linha2 = new QHBoxLayout;
    QString qtdTexto = DoubleExtension::numberFormat(qtd, casas) + QStringLiteral(" ") + unidade + QStringLiteral(" x ") +
                       DoubleExtension::money(unitario) + QStringLiteral(" ");
    // Removes parentheses from the whole text, including any in the unit's name: a unit "(kg)"
    // reads "kg".
    qtdTexto.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    auto* qtdLabel = rotulo(qtdTexto, fraco);
    qtdLabel->setObjectName(QStringLiteral("quantidade"));
    linha2->addWidget(qtdLabel);
    if (o_.salvo) {
        auto* check = new QLabel;
        check->setPixmap(AppIcons::pixmap(AppIcons::Kind::check, QColor(0x8a, 0x8a, 0x8e), 14));
        linha2->addWidget(check);
    }
    linha2->addStretch(1);
    // The discount is red whatever the state of the line, unlike the other texts, which follow the
    // colour chosen above.
    if (temDesconto)
        linha2->addWidget(rotulo(QStringLiteral("Desc. (- ") + DoubleExtension::numberFormat(desconto, 2) + QStringLiteral("%)"),
                                 QStringLiteral("color: #d32f2f; font-size: 12px;")));
    col->addLayout(linha2);

    if (!complementos.trimmed().isEmpty()) col->addWidget(rotulo(complementos, fraco));
    if (o_.exibirOperador && item_->operador.peek())
        col->addWidget(rotulo(QStringLiteral("👤 ") + item_->operador.peek()->nome.peek(), fraco));
    if (observacao && !observacao->trimmed().isEmpty()) {
        col->addWidget(rotulo(QStringLiteral("Obs.:"), fraco));
        auto* obs = rotulo(QStringLiteral("*") + *observacao, fraco);
        obs->setObjectName(QStringLiteral("observacao"));
        col->addWidget(obs);
    }
    // Under a composition comes one block for each item that itensVivos() returns. These lines
    // show no discount, note or extras of their own.
    if (c) {
        for (const VendaItemPtr& sabor : c->itensVivos()) {
            auto* bloco = new QFrame;
            // QLabel derives from QFrame, so the first rule would also draw the side bar and
            // margin on each label in the block; the second rule takes them off again.
            bloco->setStyleSheet(QStringLiteral("QFrame { border-left: 3px solid #c7c7cc; margin-left: 8px; }"
                                                "QLabel { border: none; margin-left: 0px; }"));
            auto* b = new QVBoxLayout(bloco);
            b->setContentsMargins(8, 0, 0, 0);
            b->setSpacing(0);
            // A flavour is struck out for its own cancellation or because the whole line is drawn
            // struck, so one flavour can be crossed out among others that are not.
            const bool riscado = sabor->cancelado.peek() || o_.riscado;
            const QString estilo = riscado ? QStringLiteral("color: #d32f2f; text-decoration: line-through;")
                                           : (o_.salvo ? QStringLiteral("color: #8a8a8e;") : QStringLiteral("color: #1d1d1f;"));
            b->addWidget(rotulo(sabor->descricao.peek(), estilo + QStringLiteral("font-size: 14px;")));
            // The quantity goes through textoDecimal(), so half a unit reads "0.5". The amount at
            // the end is valorTotalBruto() after evenRound(), whereas the line's main total is
            // valorTotalLiquido().
            b->addWidget(rotulo(textoDecimal(sabor->qtd.peek()) + QStringLiteral(" ") + sabor->descricaoUnidade.peek() +
                                    QStringLiteral(" ") + DoubleExtension::money(sabor->valorUnitario.peek()) + QStringLiteral(" ") +
                                    DoubleExtension::money(DoubleExtension::evenRound(sabor->valorTotalBruto())),
                                estilo + QStringLiteral("font-size: 12px;")));
            col->addWidget(bloco);
        }
    }
}

// Reports a left click with its position on the screen, such as a menu needs to open there. The
// base class still handles the event after the callback, so onTap must not delete this line
// directly; deleteLater() is fine.
void ResumoItemWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onTap) onTap(event->globalPosition().toPoint());
    QFrame::mouseReleaseEvent(event);
}

// ---- totals ----

PdvValoresWidget::PdvValoresWidget(std::function<std::shared_ptr<VendaStore>()> venda, QWidget* parent)
    : QWidget(parent), venda_(std::move(venda))
{
    setObjectName(QStringLiteral("PdvValoresWidget"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 6, 12, 6);
    col->setSpacing(4);
    // Adds one row of caption and amount and stores the amount's label in the member passed by
    // reference. The caption also serves as the object name of that label, so changing it changes
    // the name the label is found by. The returned row lets the caller hide caption and amount
    // together.
    auto linha = [&](const QString& texto, QLabel*& valor, bool forte) {
        auto* w = new QWidget;
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        const QString estilo = forte ? QStringLiteral("font-size: 18px; font-weight: 700;") : QStringLiteral("font-size: 14px;");
        l->addWidget(rotulo(texto, estilo));
        l->addStretch(1);
        valor = rotulo(QString(), estilo);
        valor->setObjectName(texto);
        l->addWidget(valor);
        col->addWidget(w);
        return w;
    };
    linha(QStringLiteral("Subtotal"), subtotal_, false);
    linha(QStringLiteral("Desconto na venda"), desconto_, false);
    taxasLinha_ = linha(QStringLiteral("Taxas"), taxas_, false);
    linha(QStringLiteral("Total"), total_, true);
    // venda_ is a function and is called again at each evaluation, so the totals move on to the
    // new sale when the open one is replaced, where a stored pointer would stay with the old one.
    // The sale type is part of the key because it decides whether the fees row shows.
    reaction_ = std::make_unique<Reaction<QString>>(
        [this] {
            const auto v = venda_();
            return QStringLiteral("%1|%2|%3|%4|%5")
                .arg(v->valorTotalLiquidoItens())
                .arg(v->preco.descontoReaisTotal())
                .arg(v->valorTotalTaxas())
                .arg(v->valorTotal())
                .arg(static_cast<int>(v->tipoVenda()));
        },
        [this](const QString&) { atualizar(); });
    atualizar();
}

void PdvValoresWidget::atualizar()
{
    const auto v = venda_();
    // Subtotal and fees are rounded to two places before formatting; the discount and the total
    // are formatted as the sale gives them.
    subtotal_->setText(QStringLiteral(" ") + DoubleExtension::money(DoubleExtension::toRound(v->valorTotalLiquidoItens(), 2)));
    desconto_->setText(QStringLiteral("- ") + DoubleExtension::money(v->preco.descontoReaisTotal()));
    // Only the fees row depends on the sale type: it is hidden for a negotiation, and the layout
    // closes the gap.
    taxasLinha_->setVisible(v->tipoVenda() != EnumTipoVenda::negociacao);
    taxas_->setText(QStringLiteral(" ") + DoubleExtension::money(DoubleExtension::toRound(v->valorTotalTaxas(), 2)));
    total_->setText(QStringLiteral(" ") + DoubleExtension::money(v->valorTotal()));
}

// ---- closed register ----

CaixaFechadoWidget::CaixaFechadoWidget(std::function<void()> onPressed, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("CaixaFechadoWidget"));
    setFixedHeight(50);
    // The selector names this object, so the background and rounded corners stay off the icon, the
    // label and the button inside.
    setStyleSheet(QStringLiteral("#CaixaFechadoWidget { background: #fdecea; border-radius: 10px; }"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(14, 0, 6, 0);
    auto* icone = new QLabel;
    icone->setPixmap(AppIcons::pixmap(AppIcons::Kind::warning, QColor(0xd3, 0x2f, 0x2f), 20));
    l->addWidget(icone);
    l->addWidget(rotulo(QStringLiteral("Caixa fechado"), QStringLiteral("color: #d32f2f; font-size: 15px; font-weight: 600;")));
    l->addStretch(1);
    botao_ = new QPushButton(QStringLiteral("ABRIR CAIXA"));
    botao_->setObjectName(QStringLiteral("BtnAbrirCaixaWidget"));
    botao_->setFocusPolicy(Qt::NoFocus);
    botao_->setCursor(Qt::PointingHandCursor);
    botao_->setStyleSheet(QStringLiteral("QPushButton { color: #d32f2f; font-weight: 700; border: none; background: transparent; padding: 8px; }"));
    // The callback is copied into the connection and may be empty, in which case the button does
    // nothing.
    QObject::connect(botao_, &QPushButton::clicked, this, [onPressed] {
        if (onPressed) onPressed();
    });
    l->addWidget(botao_);
}

// ---- bottom bar ----

PdvBottomWidget::PdvBottomWidget(std::shared_ptr<PdvController> controller, bool flutuante, QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("PDV Bottom Widget"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, flutuante ? 15 : 5, 8, 8);
    row->setSpacing(5);
    // The callback reads salvar_ through this when the button is pressed, so it does not matter
    // that the member is only being assigned here.
    salvar_ = new ButtonWidget(
        [this] {
            // Disabled while saving, so a second press does not save twice.
            if (!salvar_->isEnabled()) return;
            salvar_->setEnabled(false);
            QPointer<QWidget> botao(salvar_);
            // The controller and the button are passed as parameters, not captured. Parameters are
            // copied into the coroutine's frame, whereas captures live in the lambda object, a
            // temporary that is gone once this statement ends, while the coroutine may still be
            // waiting.
            detach([](std::shared_ptr<PdvController> c, QPointer<QWidget> botao) -> QCoro::Task<void> {
                try {
                    auto salvando = c->salvarAtendimento();
                    co_await std::move(salvando);
                } catch (...) {
                }
                // Reached after a failed save as well, so the button does not stay disabled. The
                // check covers a bar that was destroyed while the save ran.
                if (botao) botao->setEnabled(true);
            }(c_, botao));
        },
        ShortcutText{QStringLiteral("Salvar"), QStringLiteral("CTRL+S")}.value(), [] {
            ButtonWidget::Options o;
            o.style = ButtonDefaultStyle::secondary;
            o.key = QStringLiteral("pdv salvar atendimento button");
            return o;
        }());
    salvar_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(salvar_, 1);
    // A lasting holder for the payment button, which atualizar() replaces: the new button comes
    // back in the same place in the row, and showing or hiding the holder does not depend on which
    // button is inside.
    pagamentoHost_ = new QWidget;
    auto* ph = new QHBoxLayout(pagamentoHost_);
    ph->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pagamentoHost_, 1);
    QPointer<QWidget> self(this);
    // Captures the controller and a guarded pointer instead of this, because opening the register
    // may outlast the bar.
    caixaFechado_ = new CaixaFechadoWidget([c = c_, self] { detach(abrirCaixaPelaBarra(c, self)); });
    row->addWidget(caixaFechado_, 1);
    // The key is made of yes-or-no values written as 1 and 0, so it changes when one of them
    // flips, not with every change of the sale. A second item leaves it alone, while the first
    // item of an empty sale makes it payable and leads to atualizar().
    reaction_ = std::make_unique<Reaction<QString>>(
        [this] {
            const auto& v = c_->venda();
            const bool pagavel = !v->itensNaoCancelados().empty() || !v->taxasServicoSelecionadas().empty() || !v->listaRecebimentos().empty();
            return QStringLiteral("%1%2%3%4%5%6")
                .arg(pagavel)
                .arg(c_->isAtendimento() && !v->finalizacaoAtendimentos)
                .arg(c_->visibleCaixaAbertoMesasDelivery())
                .arg(c_->visibleCaixaFechadoNegociacao())
                .arg(c_->isDelivery())
                .arg(v.get() != nullptr);
        },
        [this](const QString&) { atualizar(); });
    atualizar();
}

void PdvBottomWidget::atualizar()
{
    const auto& v = c_->venda.peek();
    // There is something to pay when the sale has an item that is not cancelled, a selected
    // service fee or a payment received. The test repeats the one in the Reaction's key, and the
    // two must stay the same, or the button's look would lag behind the sale.
    const bool pagavel = !v->itensNaoCancelados().empty() || !v->taxasServicoSelecionadas().empty() || !v->listaRecebimentos().empty();
    salvar_->setVisible(c_->isAtendimento() && !v->finalizacaoAtendimentos);
    // The old button is deleted later, since its own press can lead to this redraw. On the first
    // call there is none yet.
    if (pagamento_) pagamento_->deleteLater();
    QPointer<QWidget> self(this);
    auto c = c_;
    // Caption and style are handed to the button when it is made, so a change of either means a
    // new button. It reads "Confirmar" for a delivery and "Pagamento" otherwise, both with F9.
    pagamento_ = new ButtonWidget([c, self] { detach(pagarPelaBarra(c, self)); },
                                  ShortcutText{c_->isDelivery() ? QStringLiteral("Confirmar") : QStringLiteral("Pagamento"), QStringLiteral("F9")}.value(),
                                  [pagavel] {
                                      ButtonWidget::Options o;
                                      o.style = pagavel ? ButtonDefaultStyle::primary : ButtonDefaultStyle::disabled;
                                      o.key = QStringLiteral("pdv pagamento button");
                                      return o;
                                  }());
    pagamento_->setFocusPolicy(Qt::NoFocus);
    pagamentoHost_->layout()->addWidget(pagamento_);
    pagamentoHost_->setVisible(c_->visibleCaixaAbertoMesasDelivery());
    caixaFechado_->setVisible(c_->visibleCaixaFechadoNegociacao());
}

// ---- last sale ----

namespace {
// Return and Enter press it too, as Space does.
class BotaoIconeUltimaVenda : public QToolButton {
protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // A key held down sends repeats, and these are left to the base class, so holding Return
        // does not press the button over and over. animateClick() shows the button pressed and
        // emits clicked as a mouse click would.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
            animateClick();
            e->accept();
            return;
        }
        QToolButton::keyPressEvent(e);
    }
};
}  // namespace

UltimaVendaWidget::UltimaVendaWidget(std::shared_ptr<PdvController> controller, bool flutuante, QWidget* parent)
    : QFrame(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("UltimaVendaWidget"));
    setStyleSheet(QStringLiteral("#UltimaVendaWidget { background: white; border-radius: 12px; }"));
    // Only the floating form has a shadow; the effect belongs to the widget, which deletes it.
    if (flutuante) {
        auto* sombra = new QGraphicsDropShadowEffect(this);
        sombra->setBlurRadius(12);
        sombra->setOffset(0, 2);
        sombra->setColor(QColor(0, 0, 0, 60));
        setGraphicsEffect(sombra);
    }
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(14, 10, 8, flutuante ? 10 : 18);
    raiz->setSpacing(8);
    // Extra height goes above: the panel keeps to the bottom of the summary.
    raiz->addStretch(1);
    // The success card, once per finished sale (not after a delivery), for 5 s; it carries the
    // step that did not complete.
    UltimaVendaStore& store = c_->ultimaVendaStore;
    if (store.animation.peek() && !c_->isDelivery()) {
        auto* cartao = new QFrame;
        cartao->setObjectName(QStringLiteral("cartaoSucessoUltimaVenda"));
        cartao->setStyleSheet(QStringLiteral("#cartaoSucessoUltimaVenda { background: #f1f8f2; border-radius: 10px; }"));
        // Limits the card to the height its text needs, so that spare height goes to the stretch
        // above and not into the card.
        cartao->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto* cc = new QVBoxLayout(cartao);
        cc->setContentsMargins(10, 8, 10, 8);
        cc->setSpacing(6);
        auto* topo = new QHBoxLayout;
        auto* icone = new QLabel;
        AppIcons::setOn(icone, AppIcons::Kind::checkCircle, QColor(QStringLiteral("#2e7d32")), 26);
        topo->addWidget(icone);
        auto* texto = rotulo(QStringLiteral("Negociação realizada com sucesso."), QStringLiteral("font-size: 14px; color: #1b5e20;"));
        texto->setWordWrap(true);
        topo->addWidget(texto, 1);
        cc->addLayout(topo);
        // The grey box with the message is part of the card, so it disappears with it when the
        // time is up.
        if (store.finalizadaComPendencia.peek()) {
            auto* pendencia = new QFrame;
            pendencia->setObjectName(QStringLiteral("pendenciaUltimaVenda"));
            pendencia->setStyleSheet(QStringLiteral("#pendenciaUltimaVenda { background: #ececef; border-radius: 8px; }"));
            pendencia->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
            auto* pl = new QHBoxLayout(pendencia);
            pl->setContentsMargins(8, 6, 8, 6);
            auto* info = new QLabel;
            AppIcons::setOn(info, AppIcons::Kind::info, QColor(QStringLiteral("#5f5f66")), 18);
            pl->addWidget(info);
            auto* msg = rotulo(store.mensagemFinalizadaComPendencia.peek(), QStringLiteral("font-size: 13px; color: #3a3a3f;"));
            msg->setObjectName(QStringLiteral("mensagemPendenciaUltimaVenda"));
            msg->setWordWrap(true);
            pl->addWidget(msg, 1);
            cc->addWidget(pendencia);
        }
        raiz->addWidget(cartao);
        QPointer<QFrame> fraco(cartao);
        // The card is the timer's context, so the call is dropped if the panel is destroyed within
        // the five seconds. The card is only hidden, and the layout gives its space back.
        QTimer::singleShot(5000, cartao, [fraco] {
            if (fraco) fraco->hide();
        });
    }
    // Cleared whether or not the card was shown. A panel built again for the same sale then has no
    // card, and a delivery does not leave the flag set for the panel that follows.
    store.setAnimation(false);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    raiz->addLayout(row);
    auto* col = new QVBoxLayout;
    const auto& v = c_->ultimaVendaStore.venda.peek();
    auto linha = [&](const QString& texto, double valor, bool vermelho) {
        auto* l = new QHBoxLayout;
        const QString cor = vermelho ? QStringLiteral("color: #d32f2f;") : QString();
        l->addWidget(rotulo(texto, cor + QStringLiteral("font-size: 14px;")));
        l->addStretch(1);
        l->addWidget(rotulo(DoubleExtension::money(valor), cor + QStringLiteral("font-size: 14px; font-weight: 700;")));
        col->addLayout(l);
    };
    // Without a last sale the three amounts show as zero. The change is red only above zero, when
    // there is money to hand back.
    linha(QStringLiteral("Total"), v ? v->valorTotal() : 0, false);
    linha(QStringLiteral("Pago"), v ? v->valorPago() : 0, false);
    const double troco = v ? v->valorTroco() : 0;
    linha(QStringLiteral("Troco"), troco, troco > 0);
    row->addLayout(col, 1);
    auto* botoes = new QVBoxLayout;
    QPointer<QWidget> self(this);
    // Round icon buttons, reached by Tab and pressed with Return or Space as well.
    auto botao = [&](const QString& dica, AppIcons::Kind icone, const QString& chave) {
        auto* b = new BotaoIconeUltimaVenda;
        b->setObjectName(chave);
        b->setToolTip(dica);
        // The button has an icon and no text, so the tooltip's words are also given as its name
        // for screen readers.
        b->setAccessibleName(dica);
        b->setIcon(AppIcons::icon(icone, QColor(0x1d, 0x1d, 0x1f), 24));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(40, 40);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; }"
                                        "QToolButton:hover { background: #f0f0f3; }"
                                        "QToolButton:focus { background: #e3e3e8; }"
                                        "QToolButton:pressed { background: #d8d8de; }"));
        botoes->addWidget(b);
        return b;
    };
    // The connections hold the controller weakly, so the panel's buttons do not keep it alive. If
    // it is gone at the click, lock() gives null and the coroutines return at once; otherwise the
    // locked pointer keeps it alive for the whole reprint or share.
    std::weak_ptr<PdvController> fraco = c_;
    QObject::connect(botao(QStringLiteral("Imprimir"), AppIcons::Kind::print, QStringLiteral("BtnImprimirUltimaVenda")), &QToolButton::clicked,
                     this, [self, fraco] { detach(reimprimirUltimaVenda(self, fraco.lock())); });
    QObject::connect(botao(QStringLiteral("Compartilhar"), AppIcons::Kind::share, QStringLiteral("BtnCompartilharUltimaVenda")),
                     &QToolButton::clicked, this, [self, fraco] { detach(compartilharUltimaVenda(self, fraco.lock())); });
    row->addLayout(botoes);
}
