/*
 * Builds a labelled line edit whose input is masked as a postal code, with an error label below
 * it. A user's edit goes through the mask, then to options_.onChanged and the changed() signal.
 * validate() puts its verdict in the error label and the edit's "error" property, and errorText()
 * reads it back from that label. save() hands over the text as shown, without checking it first.
 */
#include "shared/components/endereco/cep_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/default_styles.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/masked/line_edit_formatter.h"
#include "utilvano/validators/input_validator.h"

CepField::CepField(Options options, QWidget* parent) : FormField(parent), options_(std::move(options))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    label_ = new QLabel(DefaultStyles::inputLabel(QStringLiteral("CEP"), options_.required), this);
    label_->setProperty("role", "fieldLabel");
    col->addWidget(label_);
    edit_ = new QLineEdit(options_.text, this);
    edit_->setObjectName(QStringLiteral("Cep"));
    edit_->setMinimumHeight(44);
    edit_->setInputMethodHints(Qt::ImhDigitsOnly);
    utilvano::LineEditFormatter::install(edit_, {utilvano::InputMasked::cep()});
    col->addWidget(edit_);
    label_->setBuddy(edit_);
    error_ = new QLabel(this);
    error_->setProperty("role", "fieldError");
    error_->setWordWrap(true);
    error_->hide();
    col->addWidget(error_);
    // Connected after the mask, so the callback sees the masked text.
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        if (options_.onChanged) options_.onChanged(edit_->text());
        emit changed();
    });
    edit_->setEnabled(options_.enabled);
}

QString CepField::labelText() const { return label_->text(); }

bool CepField::validate()
{
    const bool required = options_.required;
    // True means the text is refused. Only digits count: "12345-678" leaves 8 and passes,
    // "12345-67" leaves 7 and fails.
    auto incompleto = std::make_shared<utilvano::CustomValidator>(
        [required](const utilvano::OptionalText& t) {
            const QString text = t.value_or(QString());
            // Without this exit an empty optional field would count 0 digits and be refused.
            if (text.isEmpty() && !required) return false;
            QString digits = text;
            digits.remove(QRegularExpression(QStringLiteral("\\D")));
            return digits.size() < 8;
        },
        QStringLiteral("CEP inválido"));
    const std::optional<QString> message = utilvano::InputValidator({incompleto}, required).validate(edit_->text());
    error_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
    edit_->setProperty("error", message.has_value());
    // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the new
    // "error" value shows only after a repolish.
    AppTheme::repolish(edit_);
    return !message;
}

void CepField::save()
{
    if (options_.onSaved) options_.onSaved(edit_->text());
}

std::optional<QString> CepField::errorText() const
{
    // isHidden() rather than !isVisible(): a label inside a form that is not on screen is
    // invisible, but its error still counts.
    return error_->isHidden() ? std::nullopt : std::optional<QString>(error_->text());
}
