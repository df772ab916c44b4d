/*
 * Asks for an attendance identifier in a one-field dialog and returns it with a leading "#". The
 * "#" is only drawn beside the text while editing: it is stripped from the initial value and put
 * back by show. For a new attendance, a number is proposed after the first display, chosen with
 * the numbers already in use at hand. Confirming validates the form, saves the text into the
 * answer and closes with it.
 */
#include "modules/mesas_comandas/components/atendimento_avulso_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/stores/observable.h"
#include "shared/utils/number_generate.h"

namespace {

// The panel's width on a wide screen; a narrow one gets what fits, with the field inside.
constexpr int kLargura = 380;

DefaultDialog::Options opcoes(bool novo)
{
    DefaultDialog::Options o;
    o.title = novo ? QStringLiteral("Novo atendimento") : QStringLiteral("Editar atendimento");
    o.textCancelButton = QStringLiteral("CANCELAR");
    // The dialog leaves focus alone because showEvent gives it to the field.
    o.requestFocus = false;
    o.width = kLargura;
    // The cast holds because these options are used only by this class's constructor.
    o.actions = {DialogAction::text(
        novo ? QStringLiteral("ADICIONAR") : QStringLiteral("EDITAR"),
        [](DefaultDialog& d) { static_cast<AtendimentoAvulsoDialog&>(d).confirmar(); }, QStringLiteral("Btn Confirmar"))};
    return o;
}

// Removes just the first "#", wherever it is: "#12" becomes "12", and "##12" becomes "#12".
QString semPrimeiroSustenido(QString texto)
{
    const qsizetype i = texto.indexOf(QLatin1Char('#'));
    if (i >= 0) texto.remove(i, 1);
    return texto;
}

}  // namespace

// An absent identifier means a new attendance, which sets the texts and enables the proposal.
AtendimentoAvulsoDialog::AtendimentoAvulsoDialog(QWidget* context, const std::vector<std::shared_ptr<MesaComandaStore>>& mesasComandas,
                                                 const std::optional<QString>& identificador)
    : DefaultDialog(context, new QWidget, opcoes(!identificador)), emUso_(numerosEmUso(mesasComandas)), novo_(!identificador)
{
    setObjectName(QStringLiteral("atendimento avulso"));
    QWidget* col = content();
    auto* layout = new QVBoxLayout(col);
    layout->setContentsMargins(0, 0, 0, 0);

    form_ = new FormGroup(this);
    TextFormField::Options f;
    f.label = QStringLiteral("Identificador");
    f.key = QStringLiteral("Input identificador");
    f.initialValue = identificador ? semPrimeiroSustenido(*identificador) : QString();
    f.validator = utilvano::InputValidator({}, true);
    // The limit applies to the text without its "#", so 15 characters come back as 16.
    f.maxLength = kTamanhoMaximo;
    // Runs on the form's save, so the answer stays empty until a valid confirmation.
    f.onSaved = [this](const QString& texto) { resposta_ = texto.trimmed(); };
    campo_ = new TextFormField(std::move(f));
    form_->add(campo_);
    layout->addWidget(campo_);

    // The fixed "#" before the text, as the identifier is stored.
    QLineEdit* edit = campo_->edit();
    auto* prefixo = new QLabel(QStringLiteral("#"), edit);
    prefixo->setObjectName(QStringLiteral("prefixo"));
    prefixo->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppTheme::font().name()));
    // Clicks on the label reach the line edit beneath it.
    prefixo->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The text starts after the label: if "#" is 9 pixels wide, the left margin grows by 13.
    const int largura = prefixo->fontMetrics().horizontalAdvance(QStringLiteral("#")) + 4;
    QMargins m = edit->textMargins();
    m.setLeft(m.left() + largura);
    edit->setTextMargins(m);
    prefixo->move(6, 0);
    prefixo->setFixedHeight(edit->sizeHint().height());
    connect(edit, &QLineEdit::returnPressed, this, [this] { confirmar(); });
    setFocusProxy(edit);
}

QList<qint64> AtendimentoAvulsoDialog::numerosEmUso(const std::vector<std::shared_ptr<MesaComandaStore>>& mesasComandas)
{
    QList<qint64> out;
    for (const auto& e : mesasComandas) {
        // Every "#" is dropped here, and text that is not a number converts to 0: "#1234" counts
        // as 1234, while "#balcao" is left out by the test below.
        const qint64 n = e->identificador().remove(QLatin1Char('#')).toLongLong();
        if (n > 0) out.push_back(n);
    }
    return out;
}

void AtendimentoAvulsoDialog::showEvent(QShowEvent* event)
{
    DefaultDialog::showEvent(event);
    campo_->edit()->setFocus();
    // A dialog can be shown more than once; the flag keeps a later showing from overwriting what
    // was typed.
    if (novo_ && !proposto_) {
        proposto_ = true;
        // Once drawn, so the selection is the one the operator sees.
        QTimer::singleShot(0, this, [this] { proporNumero(); });
    }
}

void AtendimentoAvulsoDialog::proporNumero()
{
    try {
        campo_->setText(QString::number(numberGenerate(emUso_, 8999, 1000)));
        campo_->edit()->selectAll();
    } catch (...) {
        // A failure to find a number is shown without closing the dialog, so an identifier can
        // still be typed.
        detach(ErrorDialog::show(this, std::current_exception()));
    }
}

void AtendimentoAvulsoDialog::confirmar()
{
    // The order matters: save fills the answer that closeWith hands over, and an invalid field
    // stops both.
    if (!form_->validate()) return;
    form_->save();
    closeWith(resposta_);
}

QCoro::Task<QString> AtendimentoAvulsoDialog::show(QWidget* context, const std::vector<std::shared_ptr<MesaComandaStore>>& mesasComandas,
                                                   const std::optional<QString>& identificador)
{
    auto* d = new AtendimentoAvulsoDialog(context, mesasComandas, identificador);
    const QVariant r = co_await d->showAndWait();
    const QString texto = r.toString().trimmed();
    // An empty result, as after a cancel, stays empty instead of becoming a lone "#"; "1234"
    // becomes "#1234".
    co_return texto.isEmpty() ? QString() : QStringLiteral("#") + texto;
}
