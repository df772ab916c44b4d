#pragma once

#include <functional>
#include <optional>

#include "shared/components/form/form_fields.h"

class QCheckBox;
class QLabel;

struct CheckboxFormFieldOptions {
    bool enabled = true;
    std::function<void(std::optional<bool>)> onSaved;
    std::function<void(bool)> onValueChanged;
};

// A check box before its title, as one form field ("Checkbox"). It never fails validation and
// is saved also while disabled.
class CheckboxFormField : public FormField {
    Q_OBJECT
public:
    using Options = CheckboxFormFieldOptions;
    CheckboxFormField(const QString& title, std::optional<bool> initialValue, Options options = {},
                      QWidget* parent = nullptr);
    // With a widget of the caller's as the title.
    CheckboxFormField(QWidget* title, std::optional<bool> initialValue, Options options = {},
                      QWidget* parent = nullptr);

    std::optional<bool> value() const { return value_; }
    QCheckBox* checkBox() const { return box_; }
    QWidget* row() const { return row_; }
    bool validate() override { return true; }
    void save() override;
    std::optional<QString> errorText() const override { return std::nullopt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(QWidget* title);
    void setValue(bool v);

    Options options_;
    std::optional<bool> value_;
    QWidget* row_ = nullptr;
    QCheckBox* box_ = nullptr;
};
