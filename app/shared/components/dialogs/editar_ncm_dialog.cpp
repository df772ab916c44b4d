#include "shared/components/dialogs/editar_ncm_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "shared/stores/observable.h"

namespace {
DefaultDialog::Options opcoes()
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Digite o código do NCM");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.width = 360;
    o.actions = {DialogAction::text(
        QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { static_cast<EditarNcmDialog&>(d).confirmar(); },
        QStringLiteral("Btn Confirmar"))};
    return o;
}

utilvano::InputValidator validador()
{
    auto curto = std::make_shared<utilvano::CustomValidator>(
        [](const utilvano::OptionalText& t) { return t && !t->isEmpty() && t->size() < EditarNcmDialog::kMaximo; },
        QStringLiteral("NCM deve conter 8 dígitos."));
    return utilvano::InputValidator({curto}, true);
}
}  // namespace

EditarNcmDialog::EditarNcmDialog(QWidget* context, const std::optional<QString>& ncm)
    : DefaultDialog(context, new QWidget, opcoes())
{
    setObjectName(QStringLiteral("EditarNcmDialog"));
    options_.onKey = [this](QKeyEvent* e) { onKey(e); };
    form_ = new FormGroup(this);
    TextFormField::Options f;
    f.label = QStringLiteral("Código NCM");
    f.key = QStringLiteral("Código NCM");
    f.initialValue = ncm.value_or(QString());
    f.validator = validador();
    f.maxLength = kMaximo;
    campo_ = new TextFormField(f);
    campo_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), campo_->edit()));
    campo_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(campo_->edit(), &QLineEdit::returnPressed, this, [this] { confirmar(); });
    form_->add(campo_);

    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addSpacing(8);
    col->addWidget(campo_);
    col->addSpacing(12);
    NumericKeyboardWidget::Options k;
    k.keySize = 25;
    k.doubleZero = true;
    k.requestFocus = true;
    teclado_ = new NumericKeyboardWidget([this](const std::optional<QString>& key) { tecla(key); }, k);
    col->addWidget(teclado_);
}

QCoro::Task<std::optional<QString>> EditarNcmDialog::show(QWidget* context, std::optional<QString> ncm)
{
    auto* d = new EditarNcmDialog(context, ncm);
    const QVariant r = co_await d->showAndWait();
    co_return r.isNull() ? std::nullopt : std::optional<QString>(r.toString());
}

void EditarNcmDialog::tecla(const std::optional<QString>& key)
{
    QString t = campo_->text();
    if (!key) {
        if (t.size() < 2) t.clear();
        else t.chop(1);
    } else if (t.size() + key->size() <= kMaximo) {
        t += *key;
    }
    campo_->setText(t);
    if (form_->autovalidate()) campo_->validate();
    teclado_->redraw();
}

void EditarNcmDialog::onKey(QKeyEvent* event)
{
    const int k = event->key();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !event->isAutoRepeat()) confirmar();
    else if (k == Qt::Key_Escape) ModalRoute::keyPressEvent(event);
}

void EditarNcmDialog::confirmar()
{
    if (closing()) return;
    try {
        if (!form_->validate()) {
            form_->setAutovalidate(true);
            return;
        }
        form_->save();
        closeWith(campo_->text());
    } catch (...) {
        detach(ErrorDialog::show(this, std::current_exception()));
    }
}
