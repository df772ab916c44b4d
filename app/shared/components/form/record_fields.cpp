/*
 * Packs a label, a value and callbacks into the options of a new TextFormField.
 */
#include "shared/components/form/record_fields.h"

#include "shared/components/form/form_fields.h"

TextFormField* recordTextField(const QString& label, const QString& value, std::function<void(const QString&)> onSaved,
                               utilvano::InputValidator validator, const QString& hint, const QString& key)
{
    TextFormField::Options o;
    o.label = label;
    o.key = key.isEmpty() ? label : key;
    o.initialValue = value;
    o.validator = std::move(validator);
    o.hint = hint;
    // The check allows a caller without onSaved, as calling an empty std::function throws.
    o.onSaved = [onSaved = std::move(onSaved)](const QString& text) {
        if (onSaved) onSaved(text.trimmed());
    };
    // No parent is passed here; the field gets its place when added to a form.
    return new TextFormField(std::move(o));
}
