/*
 * Provides the dialogs of the payment step: typing an amount, choosing a card type and confirming
 * that payments are cancelled. Each is opened through its static show, which awaits the dialog and
 * converts the QVariant it closed with; a null result means that it closed without an answer. The
 * amount is held as text made of cent digits, and keypad keys, physical keys and note buttons
 * change that text before refresh redraws the total. The upper limit is enforced by an exception,
 * which the amount dialog catches and shows as an error.
 */
#include "modules/pdv/pagamento/pagamento_dialogs.h"

#include <cmath>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/stores/observable.h"
#include "utilvano/exceptions/valor_maximo_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Rounds instead of truncating, because products such as 19.99 * 100 come out slightly below 1999
// in binary and would lose a cent. 12.5 becomes "1250".
QString centavos(double valor) { return QString::number(std::llround(valor * 100)); }

// Note values behind the quick buttons, in display order.
constexpr double kCedulas[] = {2, 5, 10, 20, 50, 100};

}  // namespace

// The proposed amount is only a starting text: while editado_ is false, the first digit or note
// replaces it.
ValorFormaPagamentoDigitado::ValorFormaPagamentoDigitado(double proposto) : texto_(centavos(proposto)) {}

// Tests the amount as it would be with the suffix appended, without changing the text. "1250" with
// suffix "0" is tested as 125.00; an empty text counts as zero.
void ValorFormaPagamentoDigitado::validarTotal(const QString& sufixo) const
{
    const QString t = texto_ + sufixo;
    const double v = t.isEmpty() ? 0 : t.toDouble() / 100.0;
    if (v > kValorMaximo) throw utilvano::ValorMaximoException(kValorMaximo);
}

// Digits enter from the right, as on a card terminal. With a proposal of "1250", typing 5 replaces
// it with "5" (0.05), and typing 0 after that gives "50" (0.50).
void ValorFormaPagamentoDigitado::digito(const QString& d)
{
    // Runs before the text changes, so a refused digit leaves the amount as it was.
    validarTotal(d);
    if (editado_) {
        texto_ += d;
    } else {
        texto_ = d;
        editado_ = true;
    }
}

// An untouched proposal is removed whole, since the user did not type its digits. After editing,
// one digit goes at a time, and on an empty text nothing happens.
void ValorFormaPagamentoDigitado::apagar()
{
    if (!editado_) {
        texto_.clear();
        return;
    }
    if (!texto_.isEmpty()) texto_.chop(1);
}

// The first note replaces an untouched proposal and later ones add up: from a proposed 37.50,
// pressing 20 twice gives 20.00 and then 40.00. The limit is not tested here, so confirmar has to
// test the sum.
void ValorFormaPagamentoDigitado::somarCedula(double cedula)
{
    const double novo = editado_ ? valor() + cedula : cedula;
    editado_ = true;
    texto_ = centavos(DoubleExtension::toRound(novo, 2));
}

// The reverse of centavos: "1250" gives 12.50 and an empty text gives 0. Rounding to two places
// removes the residue of multiplying by 0.01.
double ValorFormaPagamentoDigitado::valor() const
{
    if (texto_.isEmpty()) return 0;
    return DoubleExtension::toRound(texto_.toDouble() * 0.01, 2);
}

// ---- amount dialog ----

namespace {

// A free function, because the options are needed as an argument to the base constructor, before
// the dialog's own members exist. The cast in the action holds only while these options are used
// by InformarValorFormaPagamentoDialog alone.
DefaultDialog::Options opcoesValor()
{
    DefaultDialog::Options f;
    f.textCancelButton = QStringLiteral("CANCELAR");
    f.requestFocus = true;
    f.actions = {DialogAction::text(
        QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { static_cast<InformarValorFormaPagamentoDialog&>(d).confirmar(); },
        QStringLiteral("Btn Confirmar"))};
    return f;
}

}  // namespace

InformarValorFormaPagamentoDialog::InformarValorFormaPagamentoDialog(QWidget* context, double restante, double proposto,
                                                                     bool valoresRapidos)
    : DefaultDialog(context, new QWidget, opcoesValor()), valor_(proposto)
{
    setObjectName(QStringLiteral("informar valor forma pagamento"));
    setBarrierDismissible(false);
    // Keys that reach the dialog itself type like the keypad's; Enter confirms on its release.
    options_.onKey = [this](QKeyEvent* e) {
        // A key held down types once.
        if (e->isAutoRepeat()) return;
        const QString t = e->text();
        if (t.size() == 1 && t.front().isDigit()) tecla(t);
        else if (e->key() == Qt::Key_Backspace) tecla(std::nullopt);
    };

    QWidget* col = content();
    col->setFixedWidth(360);
    auto* layout = new QVBoxLayout(col);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* falta = new QLabel(QStringLiteral("Falta pagar: ") + DoubleExtension::money(restante));
    falta->setObjectName(QStringLiteral("falta pagar"));
    falta->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(AppTheme::font().name()));
    layout->addWidget(falta);
    total_ = new QLabel;
    total_->setObjectName(QStringLiteral("valor"));
    total_->setAlignment(Qt::AlignCenter);
    total_->setStyleSheet(QStringLiteral("font-size: 30px; font-weight: 700; color: %1;").arg(AppTheme::font().name()));
    layout->addWidget(total_);
    if (valoresRapidos) {
        auto* linha = new QGridLayout;
        linha->setSpacing(6);
        int n = 0;
        // Three buttons to a row: the fourth note (n = 3) starts row 1 at column 0. The value is
        // captured by copy, so each button keeps its own note.
        for (double c : kCedulas) {
            auto* b = new QPushButton(QStringLiteral("+ ") + DoubleExtension::moneyWithoutSymbol(c));
            b->setObjectName(QStringLiteral("cedula %1").arg(static_cast<int>(c)));
            b->setFocusPolicy(Qt::NoFocus);
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 6px;"
                                            " color: %1; font-weight: 600; background: transparent; }")
                                 .arg(AppTheme::primary().name()));
            connect(b, &QPushButton::clicked, this, [this, c] { cedula(c); });
            linha->addWidget(b, n / 3, n % 3);
            ++n;
        }
        layout->addLayout(linha);
    }
    NumericKeyboardOptions k;
    k.keySize = 25;
    k.doubleZero = true;
    k.requestFocus = true;
    // The keypad passes a digit string, or no value for delete, which is the same convention tecla
    // uses for physical keys.
    keyboard_ = new NumericKeyboardWidget([this](const std::optional<QString>& key) { tecla(key); }, k);
    layout->addWidget(keyboard_);
    // Must stay last, since refresh dereferences both total_ and keyboard_.
    refresh();
}

QCoro::Task<std::optional<double>> InformarValorFormaPagamentoDialog::show(QWidget* context, double restante,
                                                                            double proposto, bool valoresRapidos)
{
    auto* d = new InformarValorFormaPagamentoDialog(context, restante, proposto, valoresRapidos);
    const QVariant r = co_await d->showAndWait();
    // Without a confirmed amount the caller gets nullopt and not zero.
    co_return r.isNull() ? std::nullopt : std::optional<double>(r.toDouble());
}

// Single entry point for the on-screen keypad and for keys caught by the dialog. Exceeding the
// limit throws before the text changes, so the refresh that follows shows the previous amount.
void InformarValorFormaPagamentoDialog::tecla(const std::optional<QString>& key)
{
    try {
        if (key) valor_.digito(*key);
        else valor_.apagar();
    } catch (const std::exception& e) {
        // One keypad error at a time; the others are dropped.
        if (!erroAberto_) detach(mostrarErro(QString::fromUtf8(e.what()), true));
    }
    refresh();
}

void InformarValorFormaPagamentoDialog::cedula(double v)
{
    valor_.somarCedula(v);
    refresh();
}

void InformarValorFormaPagamentoDialog::confirmar()
{
    // Enter gets here without going through the button, so the disabled state of "CONFIRMAR" is
    // not enough and the amount is tested again. A dialog already closing ignores a second
    // confirmation.
    if (closing() || isClosed() || !(valor_.valor() > 0)) return;
    try {
        // A sum of notes or an accepted proposal has not passed the limit check yet. On failure
        // the dialog stays open for correction.
        valor_.validarTotal();
    } catch (const std::exception& e) {
        detach(mostrarErro(QString::fromUtf8(e.what()), false));
        return;
    }
    closeWith(valor_.valor());
}

// The message is taken by value because the coroutine outlives the caller's temporary. Only keypad
// errors set the flag, so an error on confirming is shown regardless of it.
QCoro::Task<void> InformarValorFormaPagamentoDialog::mostrarErro(QString message, bool doTeclado)
{
    if (doTeclado) erroAberto_ = true;
    // The dialog may be destroyed while the error is open, so the member is touched afterwards
    // only if the pointer is still set.
    QPointer<InformarValorFormaPagamentoDialog> self(this);
    co_await ErrorDialog::show(this, message);
    if (self && doTeclado) self->erroAberto_ = false;
}

void InformarValorFormaPagamentoDialog::showEvent(QShowEvent* event)
{
    DefaultDialog::showEvent(event);
    // The keypad hears the physical keys from the first one on.
    QPointer<NumericKeyboardWidget> k(keyboard_);
    // The zero timer sets the focus on the next turn of the event loop, after the show handling
    // has finished.
    QTimer::singleShot(0, this, [k] {
        if (k && k->focusNode()) k->focusNode()->setFocus();
    });
}

// Confirms only while this dialog is the top route, so an Enter released over an open error
// message does not also confirm the amount.
void InformarValorFormaPagamentoDialog::keyReleaseEvent(QKeyEvent* event)
{
    // The main Enter only; the keypad's Enter is not a confirmation here.
    if (event->key() == Qt::Key_Return && !event->isAutoRepeat() && ModalRoute::top() == this) {
        confirmar();
        event->accept();
        return;
    }
    DefaultDialog::keyReleaseEvent(event);
}

void InformarValorFormaPagamentoDialog::refresh()
{
    const QString text = DoubleExtension::money(valor_.valor());
    // Repeats the 30 px bold of the label's style sheet for measuring; if one changes, the other
    // must follow, or long amounts are cut at the wrong width. The tooltip keeps the full text.
    QFont f = total_->font();
    f.setPixelSize(30);
    f.setBold(true);
    total_->setText(QFontMetrics(f).elidedText(text, Qt::ElideRight, 340));
    total_->setToolTip(text);
    // Relies on "CONFIRMAR" being the last action; one added after it would be switched here
    // instead.
    if (!actionWidgets().isEmpty()) actionWidgets().back()->setEnabled(valor_.valor() > 0);
    keyboard_->redraw();
}

// ---- card type ----

namespace {

// atalho is only the letter shown and used in the object name, while tecla is what the key handler
// compares, so both must be changed together.
struct EntradaCartao {
    const char* atalho;
    EnumFormaPagamento forma;
    Qt::Key tecla;
    AppIcons::Kind icone;
};
constexpr EntradaCartao kCartoes[] = {
    {"C", EnumFormaPagamento::cartaoCredito, Qt::Key_C, AppIcons::Kind::creditCard},
    {"D", EnumFormaPagamento::cartaoDebito, Qt::Key_D, AppIcons::Kind::creditCard},
    {"A", EnumFormaPagamento::valeAlimentacao, Qt::Key_A, AppIcons::Kind::lunchDining},
    {"R", EnumFormaPagamento::valeRefeicao, Qt::Key_R, AppIcons::Kind::restaurant},
};

// No actions are set: clicking a type or pressing its letter is itself the answer.
DefaultDialog::Options opcoesCartao()
{
    DefaultDialog::Options f;
    f.title = QStringLiteral("Selecione o tipo do cartão");
    f.requestFocus = true;
    return f;
}

}  // namespace

SelecionarTipoCartaoDialog::SelecionarTipoCartaoDialog(QWidget* context)
    : DefaultDialog(context, new QWidget, opcoesCartao())
{
    setObjectName(QStringLiteral("selecionar tipo cartao"));
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    content()->setMinimumWidth(320);
    for (const auto& e : kCartoes) {
        const ShortcutText label{FormaPagamento::descricao(e.forma), QString::fromLatin1(e.atalho)};
        auto* b = new QPushButton(label.value());
        b->setObjectName(QStringLiteral("cartao ") + QString::fromLatin1(e.atalho));
        b->setIcon(AppIcons::icon(e.icone, AppTheme::primary(), 22));
        b->setIconSize(QSize(22, 22));
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px; border: none; font-size: 15px;"
                                        " color: %1; background: transparent; } QPushButton:hover { background: %2; }")
                             .arg(AppTheme::font().name(), AppTheme::primary().lighter(185).name()));
        const EnumFormaPagamento forma = e.forma;
        connect(b, &QPushButton::clicked, this, [this, forma] { escolher(forma); });
        layout->addWidget(b);
    }
}

// A shortcut chooses at once, with no Enter needed. Auto-repeat and other keys go on to the base
// dialog.
void SelecionarTipoCartaoDialog::keyPressEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        for (const auto& e : kCartoes)
            if (event->key() == e.tecla) {
                event->accept();
                escolher(e.forma);
                return;
            }
    DefaultDialog::keyPressEvent(event);
}

// The first choice wins. The flag stops a second click or key that arrives after the close was
// requested but before the dialog is closed. The form travels as its integer value, which show
// turns back into the enum.
void SelecionarTipoCartaoDialog::escolher(EnumFormaPagamento forma)
{
    if (escolhido_ || isClosed()) return;
    escolhido_ = true;
    closeWith(FormaPagamento::value(forma));
}

QCoro::Task<std::optional<EnumFormaPagamento>> SelecionarTipoCartaoDialog::show(QWidget* context)
{
    auto* d = new SelecionarTipoCartaoDialog(context);
    const QVariant r = co_await d->showAndWait();
    if (r.isNull()) co_return std::nullopt;
    co_return FormaPagamento::getByValue(r.toInt());
}

// ---- cancelling payments ----

QString CancelarPagamentosDialog::mensagemPadrao()
{
    return QStringLiteral("Deseja cancelar os pagamentos? Todas as parcelas pagas serão canceladas e a operação não será finalizada.");
}

namespace {

// The usual cancel button is hidden because "CANCELAR" would be ambiguous in a question about
// cancelling; "NÃO" and "SIM" close with an explicit false or true.
DefaultDialog::Options opcoesCancelar()
{
    DefaultDialog::Options f;
    f.title = QStringLiteral("Cancelar pagamentos");
    f.showCancelButton = false;
    f.requestFocus = true;
    f.actions = {DialogAction::text(QStringLiteral("NÃO"), [](DefaultDialog& d) { d.closeWith(false); }, QStringLiteral("Btn Nao")),
                 DialogAction::text(QStringLiteral("SIM"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("Btn Sim"))};
    return f;
}

}  // namespace

CancelarPagamentosDialog::CancelarPagamentosDialog(QWidget* context, const QString& mensagem,
                                                   std::optional<EnumFormaPagamento> forma)
    : DefaultDialog(context, new QWidget, opcoesCancelar())
{
    setObjectName(QStringLiteral("cancelar pagamentos"));
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    // An empty message selects the standard question.
    auto* texto = new QLabel(mensagem.isEmpty() ? mensagemPadrao() : mensagem);
    texto->setObjectName(QStringLiteral("mensagem"));
    texto->setWordWrap(true);
    texto->setMaximumWidth(420);
    layout->addWidget(texto);
    // An empty optional compares unequal to pix, so the note does not appear when no form is
    // given.
    if (forma == EnumFormaPagamento::pix) {
        auto* nota = new QLabel(QStringLiteral("ⓘ  O valor pago com Pix não será estornado."));
        nota->setObjectName(QStringLiteral("nota pix"));
        nota->setStyleSheet(QStringLiteral("background: #EEEEEE; border-radius: 8px; padding: 8px; color: #616161;"
                                           " font-size: 12px; font-weight: 500;"));
        layout->addWidget(nota);
    }
}

QCoro::Task<bool> CancelarPagamentosDialog::show(QWidget* context, const QString& mensagem,
                                                 std::optional<EnumFormaPagamento> forma)
{
    auto* d = new CancelarPagamentosDialog(context, mensagem, forma);
    const QVariant r = co_await d->showAndWait();
    // Closing without an answer counts as "NÃO", so payments are cancelled only on an explicit
    // "SIM".
    co_return !r.isNull() && r.toBool();
}
