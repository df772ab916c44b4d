#pragma once

#include <functional>

#include <QString>

#include "utilvano/validators/input_validator.h"

class TextFormField;

// The text field of a record form: labelled `label` and keyed by `key` (the label when empty),
// showing `value`, and handing the trimmed text to `onSaved` when the form is saved. Add it with
// ScaffoldForm::addField.
TextFormField* recordTextField(const QString& label, const QString& value, std::function<void(const QString&)> onSaved,
                               utilvano::InputValidator validator = utilvano::InputValidator(),
                               const QString& hint = QString(), const QString& key = QString());
