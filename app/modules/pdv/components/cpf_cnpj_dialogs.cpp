/*
 * Asks for the customer's CPF or CNPJ in two dialogs that share one masked field and one
 * validation. The first only returns what was typed, or an empty document when the note goes out
 * without a customer. The second saves the text through the callbacks in `pdv` and closes only
 * when they succeed, so a failure leaves the typed text in place. In both, Enter and the confirm
 * button run the same function.
 */
#include "modules/pdv/components/cpf_cnpj_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/observable.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/masked/line_edit_formatter.h"
#include "utilvano/validators/validator.h"

std::optional<QString> CpfCnpjNota::validar(const QString& texto, bool obrigatorio)
{
    // Blank text is settled before the validator sees it, so an optional field may stay empty
    // while anything typed must be a valid number.
    if (texto.trimmed().isEmpty()) return obrigatorio ? std::optional<QString>(QStringLiteral("Campo obrigatório")) : std::nullopt;
    if (utilvano::CnpjCpfValidator().hasError(texto)) return QStringLiteral("CPF/CNPJ inválido");
    return std::nullopt;
}

namespace {
// The "CPF/CNPJ" field both dialogs use: label, masked edit, message below.
struct CampoCpfCnpj {
    // Plain pointers to widgets owned by `widget`; copies of this struct in the lambdas are usable
    // only as long as it lives. `limpar` stays null unless the clear button was asked for.
    QWidget* widget = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* erro = nullptr;
    QToolButton* limpar = nullptr;
};

CampoCpfCnpj campoCpfCnpj(bool obrigatorio, const QString& inicial, bool comLimpar)
{
    CampoCpfCnpj c;
    c.widget = new QWidget;
    auto* col = new QVBoxLayout(c.widget);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(new QLabel(obrigatorio ? QStringLiteral("* CPF/CNPJ") : QStringLiteral("CPF/CNPJ")));
    c.edit = new QLineEdit;
    c.edit->setObjectName(QStringLiteral("TextForm CPF/CNPJ"));
    c.edit->setInputMethodHints(Qt::ImhDigitsOnly);
    c.edit->setText(inicial);
    // The dialog keeps its width on a wide window and narrows with a small one (400 px wide).
    c.edit->setMinimumWidth(180);
    // Field and mask get the same initial text, so they start in agreement.
    utilvano::LineEditFormatter::install(c.edit, {utilvano::InputMasked::cnpjCpf(inicial)});
    col->addWidget(c.edit);
    if (comLimpar) {
        // The button sits inside the edit without a layout, so the caller has to place it.
        c.limpar = new QToolButton(c.edit);
        c.limpar->setObjectName(QStringLiteral("Btn limpar"));
        c.limpar->setToolTip(QStringLiteral("Limpar"));
        c.limpar->setAutoRaise(true);
        c.limpar->setFocusPolicy(Qt::NoFocus);
        c.limpar->setCursor(Qt::PointingHandCursor);
        c.limpar->setIcon(AppIcons::icon(AppIcons::Kind::close, QColor(0x9E9E9E), 18));
        // Keeps the text clear of the button: 24 px for its width and 4 px for the gap at the
        // edge, the sizes InformarCpfCnpjNotaDialog uses when placing it.
        c.edit->setTextMargins(0, 0, 28, 0);
    }
    c.erro = new QLabel;
    c.erro->setObjectName(QStringLiteral("erroCpfCnpj"));
    c.erro->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    // Room kept for the message, so the dialog does not grow a scroll bar when it shows.
    c.erro->setMinimumHeight(c.erro->fontMetrics().height() + 2);
    col->addWidget(c.erro);
    return c;
}

// Shows the message or clears the previous one, and returns true when the text is accepted.
bool validarCampo(const CampoCpfCnpj& c, bool obrigatorio)
{
    const auto msg = CpfCnpjNota::validar(c.edit->text(), obrigatorio);
    c.erro->setText(msg.value_or(QString()));
    return !msg;
}
}  // namespace

QCoro::Task<std::optional<DocumentoClienteResponse>> InformarCpfCnpjClienteNotaDialog::show(QWidget* context)
{
    CampoCpfCnpj campo = campoCpfCnpj(true, QString(), false);
    // No error shows while the operator first types. After a refused confirmation this is set, and
    // each change validates again, so the message goes away once the number is right. It is shared
    // because two separate lambdas use it.
    auto autovalidar = std::make_shared<bool>(false);
    QObject::connect(campo.edit, &QLineEdit::textChanged, campo.edit, [campo, autovalidar] {
        if (*autovalidar) validarCampo(campo, true);
    });
    auto confirmar = [campo, autovalidar](DefaultDialog& d) {
        if (d.closing()) return;
        if (!validarCampo(campo, true)) {
            *autovalidar = true;
            return;
        }
        d.closeWith(QVariant::fromValue(campo.edit->text()));
    };
    DefaultDialog::Options o;
    o.title = QStringLiteral("Cliente sem CPF/CNPJ");
    o.width = 400;
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.key = QStringLiteral("informarCpfCnpjClienteNotaDialog");
    o.actions = {DialogAction::text(QStringLiteral("EMITIR SEM CLIENTE"), [](DefaultDialog& d) { d.closeWith(QString()); },
                                    QStringLiteral("Btn Emitir sem cliente")),
                 DialogAction::text(QStringLiteral("CONFIRMAR"), confirmar, QStringLiteral("Btn Confirmar"))};
    auto* d = new DefaultDialog(context, campo.widget, std::move(o));
    QObject::connect(campo.edit, &QLineEdit::returnPressed, d, [d, confirmar] { confirmar(*d); });
    campo.edit->setFocus();
    const QVariant r = co_await d->showAndWait();
    // A null result means the dialog was closed without a choice. "EMITIR SEM CLIENTE" closes with
    // an empty QString, which still counts as a value in the variant and so comes back as an empty
    // document.
    if (r.isNull()) co_return std::nullopt;
    co_return DocumentoClienteResponse{r.toString(), false};
}

QCoro::Task<std::optional<bool>> InformarCpfCnpjNotaDialog::show(QWidget* context, PdvCpfCnpjNota pdv, QString textoConfirmar,
                                                                 QString textoCancelar, bool fechaAoClicarFora)
{
    // Without the callback the field starts empty.
    const QString inicial = pdv.cpfCnpjNotaFiscal ? pdv.cpfCnpjNotaFiscal() : QString();
    CampoCpfCnpj campo = campoCpfCnpj(false, inicial, true);
    QLineEdit* edit = campo.edit;
    QToolButton* limpar = campo.limpar;
    // Shows the button only when there is text to clear and puts it 4 px from the right edge,
    // centred in height: in an edit of 300 by 32 px it lands at x 272, y 4.
    auto posicionar = [edit, limpar] {
        limpar->setVisible(!edit->text().isEmpty());
        const QSize s(24, 24);
        limpar->resize(s);
        limpar->move(edit->width() - s.width() - 4, (edit->height() - s.height()) / 2);
    };
    QObject::connect(edit, &QLineEdit::textChanged, edit, posicionar);
    QObject::connect(limpar, &QToolButton::clicked, edit, [edit, posicionar] {
        // Text set by code becomes the mask's previous value, so the next digits start afresh.
        edit->clear();
        posicionar();
    });
    // Set while a save is running, so a second Enter or click does not start another one.
    auto emAndamento = std::make_shared<bool>(false);
    auto confirmar = [campo, pdv, emAndamento](DefaultDialog& d) {
        if (d.closing() || *emAndamento) return;
        if (!validarCampo(campo, false)) return;
        *emAndamento = true;
        // The coroutine takes its data as parameters and captures nothing: the lambda object is
        // gone at the end of this statement, while parameters are kept in the coroutine's frame.
        // The QPointer tells whether the dialog survived the wait.
        detach([](QPointer<DefaultDialog> dialogo, QString texto, PdvCpfCnpjNota pdv, std::shared_ptr<bool> emAndamento) -> QCoro::Task<void> {
            std::exception_ptr falha;
            try {
                // This check runs only when no document was typed; if it throws, nothing is saved.
                if (texto.trimmed().isEmpty() && pdv.verificarValorLimiteCpf) pdv.verificarValorLimiteCpf();
            } catch (...) {
                falha = std::current_exception();
            }
            // Skipped after a failed check. When the callback is not set there is nothing to save
            // and the dialog closes with true.
            if (!falha && pdv.adicionarCpfCnpjNota) {
                try {
                    QCoro::Task<void> gravando = pdv.adicionarCpfCnpjNota(texto);
                    co_await std::move(gravando);
                } catch (...) {
                    // Kept for later because co_await is not allowed inside a catch handler, and
                    // showing the error needs one.
                    falha = std::current_exception();
                }
            }
            *emAndamento = false;
            if (falha) {
                // Shown; the dialog stays open with the text typed.
                QCoro::Task<void> mostrando = ErrorDialog::show(dialogo, falha);
                co_await std::move(mostrando);
                co_return;
            }
            if (dialogo) dialogo->closeWith(true);
        }(&d, campo.edit->text(), pdv, emAndamento));
    };
    DefaultDialog::Options o;
    o.title = QStringLiteral("CPF/CNPJ na nota");
    o.width = 400;
    o.textCancelButton = textoCancelar.isEmpty() ? QStringLiteral("CANCELAR") : textoCancelar;
    o.key = QStringLiteral("informarCpfCnpjNotaDialog");
    o.actions = {DialogAction::text(textoConfirmar.isEmpty() ? QStringLiteral("CONFIRMAR") : textoConfirmar, confirmar,
                                    QStringLiteral("Btn Confirmar"))};
    auto* d = new DefaultDialog(context, campo.widget, std::move(o));
    d->setBarrierDismissible(fechaAoClicarFora);
    QObject::connect(edit, &QLineEdit::returnPressed, d, [d, confirmar] { confirmar(*d); });
    edit->setFocus();
    // The edit gets its final size only when the dialog is laid out, so the first placement waits
    // for the event loop. With the edit as context, the call is dropped if it is destroyed first.
    QTimer::singleShot(0, edit, posicionar);
    const QVariant r = co_await d->showAndWait();
    // A close without a value is reported as none, apart from the true of a completed save.
    if (r.isNull()) co_return std::nullopt;
    co_return r.toBool();
}
