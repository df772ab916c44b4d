/*
 * Connects a line edit to the check, save and edit callbacks given in its Options.
 */
#include "modules/administrativo/nfe_config/components/campo_texto_form_field.h"

#include <QLineEdit>

// The base is initialised before options_, so the label is read before the options are moved.
CampoTextoFormField::CampoTextoFormField(Options options, QWidget* parent)
    : LineEditFormField(options.label, new QLineEdit, parent), options_(std::move(options))
{
    edit()->setObjectName(options_.key);
    edit()->setText(options_.initialValue);
    edit()->setReadOnly(options_.readOnly);
    setCheck(options_.check);
}

void CampoTextoFormField::save()
{
    if (options_.onSaved) options_.onSaved(text());
}

void CampoTextoFormField::setText(const QString& text)
{
    // Setting equal text would still move the cursor to the end.
    if (edit()->text() != text) edit()->setText(text);
}

void CampoTextoFormField::userEdited(const QString& text)
{
    LineEditFormField::userEdited(text);
    if (options_.onEdited) options_.onEdited(text);
}
