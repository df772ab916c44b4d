/*
 * Sets up a numeric line edit with an optional prefix, a validator and a list of formatters, and
 * passes edits and saves on to the callbacks in its options. A separate helper reads such text as
 * a double.
 */
#include "modules/produto/pages/numero_form_field.h"

#include <QLabel>
#include <QLineEdit>

#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/text_input_formatter.h"

// Empty text, a lone "-" and text the conversion throws on all give 0, so a caller can't tell bad
// input from a real zero.
double numeroDoTexto(const QString& text)
{
    const QString t = QString(text).remove(QChar(0x00A0)).trimmed();
    if (t.isEmpty() || t == QStringLiteral("-")) return 0;
    try {
        return StringExtension::convertToDouble(t);
    } catch (...) {
        return 0;
    }
}

NumeroFormField::NumeroFormField(Options options, QWidget* parent)
    : LineEditFormField(options.label, nullptr, parent), options_(std::move(options))
{
    edit()->setObjectName(options_.key.isEmpty() ? options_.label : options_.key);
    edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (!options_.prefix.isEmpty()) {
        prefixo_ = new QLabel(options_.prefix, edit());
        prefixo_->setAttribute(Qt::WA_TransparentForMouseEvents);
        prefixo_->adjustSize();
        prefixo_->move(10, 0);
        prefixo_->setFixedHeight(44);
        // The 14 is the label's offset of 10 plus a gap of 4: a prefix 20 pixels wide passes 34.
        setEndSpace(prefixo_->width() + 14, 0);
    }
    const utilvano::InputValidator validator = options_.validator;
    setCheck([validator](const QString& t) { return validator.validate(t); });
    setMascara(options_.mascara);
}

void NumeroFormField::setMascara(utilvano::LineEditFormatter::Formatters mascara)
{
    options_.mascara = mascara;
    utilvano::LineEditFormatter::Formatters todos;
    // The mask replaces only the second formatter, so the character filter is put back in front
    // each time.
    todos << std::make_shared<utilvano::AllowCharactersInputFormatter>(options_.permitidos);
    todos << mascara;
    setFormatters(todos);
}

void NumeroFormField::setTextoSemEditar(const QString& text)
{
    // QLineEdit::setText moves the cursor to the end, so equal text is left alone.
    if (edit()->text() != text) edit()->setText(text);
}

void NumeroFormField::setFieldEnabled(bool enabled)
{
    edit()->setEnabled(enabled);
}

void NumeroFormField::setPrefixo(const QString& prefix)
{
    // The label is created only in the constructor, so a field built without a prefix ignores this
    // call.
    if (!prefixo_) return;
    options_.prefix = prefix;
    prefixo_->setText(prefix);
    prefixo_->adjustSize();
    prefixo_->setFixedHeight(44);
    setEndSpace(prefixo_->width() + 14, 0);
}

void NumeroFormField::save()
{
    if (options_.onSaved) options_.onSaved(text());
}

void NumeroFormField::userEdited(const QString& text)
{
    if (options_.onChanged) options_.onChanged(text);
}
