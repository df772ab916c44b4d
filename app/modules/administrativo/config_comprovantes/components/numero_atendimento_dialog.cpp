/*
 * Lets the user switch the attendance number on or off and choose the next one. The widget edits
 * the caller's record by reference: the switch writes to it at once, the number only on `save`.
 * The dialog around it validates, saves into the record, runs the caller's callback under a
 * loading dialog and closes on success. When the callback fails, the error is shown and the dialog
 * stays open for another try.
 */
#include "modules/administrativo/config_comprovantes/components/numero_atendimento_dialog.h"

#include <climits>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/administrativo/impressora_config/components/impressora_conexao_widgets.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"

NumeroAtendimentoWidget::NumeroAtendimentoWidget(ConfigComprovantesDto& record, QWidget* parent) : QWidget(parent), record_(record)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    habilitar = new SwitchLinhaWidget(QStringLiteral("Habilitar número para atendimentos"));
    habilitar->check()->setObjectName(QStringLiteral("habilitarNumeroAtendimento"));
    col->addWidget(habilitar);

    auto* linha = new QHBoxLayout;
    linha->setSpacing(8);
    // A record with no number yet starts the field at 1, the lowest value the check accepts.
    proximo = new ImpressoraCampoTexto(QStringLiteral("proximoNumero"),
                                       record.proximoNumeroAtendimento ? QString::number(*record.proximoNumeroAtendimento)
                                                                       : QStringLiteral("1"));
    proximo->setLabel(QStringLiteral("* Próximo número"));
    // Digits only, so no sign can be typed. The pattern also accepts an empty text, which is left
    // to the check below.
    proximo->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), proximo->edit()));
    proximo->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    proximo->setCheck([this](const QString& t) -> std::optional<QString> {
        // The rules apply only while the feature is on, so a blank field cannot block confirming
        // it switched off.
        if (!record_.habilitadoNumeroAtendimento) return std::nullopt;
        if (t.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
        if (lerNumero(t) < 1) return QStringLiteral("Próximo número deve ser maior que zero.");
        return std::nullopt;
    });
    linha->addWidget(proximo, 1);
    reiniciar = new QPushButton(QStringLiteral("Reiniciar"));
    reiniciar->setObjectName(QStringLiteral("reiniciar"));
    reiniciar->setProperty("variant", "text");
    reiniciar->setCursor(Qt::PointingHandCursor);
    reiniciar->setIcon(AppIcons::icon(AppIcons::Kind::refresh, AppTheme::primary(), 18));
    linha->addWidget(reiniciar, 0, Qt::AlignBottom);
    col->addLayout(linha);

    connect(habilitar, &SwitchLinhaWidget::toggled, this, [this](bool on) {
        record_.habilitadoNumeroAtendimento = on;
        atualizar();
    });
    connect(reiniciar, &QPushButton::clicked, this, [this] {
        proximo->edit()->setText(QStringLiteral("1"));
        proximo->edit()->setCursorPosition(1);
        proximo->edit()->setFocus();
    });
    // Brings the switch and the enabled state in line with the record before the first display.
    atualizar();
}

// Parsed as 64 bits first, so a value beyond `int` is detected instead of being cut by the cast.
// Text that is not a number gives 1, while "0" gives 0, which lets the check refuse it.
int NumeroAtendimentoWidget::lerNumero(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n > INT_MAX || n < INT_MIN) return 1;
    return static_cast<int>(n);
}

void NumeroAtendimentoWidget::atualizar()
{
    const bool on = record_.habilitadoNumeroAtendimento;
    habilitar->setCheckedQuietly(on);
    proximo->edit()->setEnabled(on);
    reiniciar->setEnabled(on);
    // Off: nothing to check, so an earlier message goes.
    if (!on) proximo->validate();
}

bool NumeroAtendimentoWidget::validate() { return proximo->validate(); }

// Runs whether the switch is on or off; with it off, an empty field is stored as 1.
void NumeroAtendimentoWidget::save() { record_.proximoNumeroAtendimento = lerNumero(proximo->text()); }

namespace {

// Hosts the widget and runs the confirmation. `record_` is a reference, so the caller's record
// must outlive the dialog.
class NumeroAtendimentoDialogo : public DefaultDialog {
public:
    NumeroAtendimentoDialogo(QWidget* context, ConfigComprovantesDto& record, NumeroAtendimentoDialog::Confirmar confirmar)
        : DefaultDialog(context, new QWidget, opcoes(this)), record_(record), confirmar_(std::move(confirmar))
    {
        setObjectName(QStringLiteral("NumeroAtendimentoDialog"));
        auto* col = new QVBoxLayout(content());
        col->setContentsMargins(0, 0, 0, 0);
        widget = new NumeroAtendimentoWidget(record_);
        col->addWidget(widget);
        // Enter in the number confirms, as the keypad's done key.
        connect(widget->proximo->edit(), &QLineEdit::returnPressed, this, [this] { detach(this->confirmar()); });
    }

    QCoro::Task<void> confirmar()
    {
        // Enter and the button both lead here, so the flag stops a second save while one is
        // running. It is set only after validation, so a refused number does not lock the dialog.
        if (salvando_ || !widget->validate()) co_return;
        salvando_ = true;
        // The dialog may be destroyed while the save is awaited; this pointer then becomes null
        // and is tested before any member is touched again.
        QPointer<NumeroAtendimentoDialogo> self(this);
        // C++ does not allow `co_await` inside a catch handler, so the exception is kept here and
        // shown after the block.
        std::exception_ptr erro;
        try {
            widget->save();
            // The operation captures the record's address and a copy of the callback, not `this`,
            // so it does not reach through the dialog for them.
            ConfigComprovantesDto* record = &record_;
            auto confirmar = confirmar_;
            std::function<QCoro::Task<void>(LoadingDialogController&)> op = [record, confirmar](LoadingDialogController&) -> QCoro::Task<void> {
                QCoro::Task<void> t = confirmar(*record);
                co_await std::move(t);
            };
            QCoro::Task<void> salvando = LoadingDialog::inProgress<void>(this, QStringLiteral("Salvando configurações da negociação..."), op);
            co_await std::move(salvando);
        } catch (...) {
            erro = std::current_exception();
        }
        if (!self) co_return;
        // Cleared before the error is shown, so the user can confirm again. The record already
        // holds the new number at this point, even though the callback failed.
        salvando_ = false;
        if (erro) {
            QCoro::Task<void> mostrando = ErrorDialog::show(this, erro);
            co_await std::move(mostrando);
            co_return;
        }
        closeWith(true);
    }

    NumeroAtendimentoWidget* widget = nullptr;

private:
    // Static because it runs while the base class is still being constructed; the pointer it
    // receives is not used. The cast in the action holds because these options are given only to
    // this class, and the action needs a complete dialog.
    static DefaultDialog::Options opcoes(NumeroAtendimentoDialogo*)
    {
        DefaultDialog::Options o;
        o.title = QStringLiteral("Número de atendimento");
        o.width = 500;
        o.actions = {DialogAction::text(
            QStringLiteral("CONFIRMAR"),
            [](DefaultDialog& d) { detach(static_cast<NumeroAtendimentoDialogo&>(d).confirmar()); }, QStringLiteral("confirmar"))};
        return o;
    }
    ConfigComprovantesDto& record_;
    NumeroAtendimentoDialog::Confirmar confirmar_;
    bool salvando_ = false;
};

}  // namespace

// The record is taken by reference into a coroutine, so it must stay alive until the returned task
// ends. The dialog's result is dropped: the caller learns of a confirmation through `confirmar`.
QCoro::Task<void> NumeroAtendimentoDialog::show(ConfigComprovantesDto& record, QWidget* context, Confirmar confirmar)
{
    auto* d = new NumeroAtendimentoDialogo(context, record, std::move(confirmar));
    QCoro::Task<QVariant> aberto = d->showAndWait();
    co_await std::move(aberto);
}
