#pragma once

#include <functional>
#include <limits>
#include <optional>

#include <QFont>

#include "shared/components/form/line_edit_form_field.h"

class QToolButton;

struct NumericUpDownFormFieldOptions {
    QString label;
    // Marks the label; without `validator`, an empty field then fails.
    bool required = false;
    std::optional<double> initialValue;
    std::function<void(double)> onSaved;
    double minimo = 0;
    double maximo = std::numeric_limits<double>::infinity();
    // Added or taken by the buttons and the arrow keys.
    double step = 1;
    bool enabled = true;
    std::optional<QFont> font;
    // Replaces the default check (the required one).
    LineEditFormField::Check validator;
    std::function<void(double)> onChanged;
    // The caller's line edit, which keeps its text; the field makes its own without one.
    QLineEdit* edit = nullptr;
    std::function<void()> onSubmitted;
    // Replace the default filters: digits only, then NumericUpDownFormatter within the bounds.
    std::optional<utilvano::LineEditFormatter::Formatters> inputFormatters;
};

// A whole number with a "−" button at the left, a "+" button at the right and Arrow Up/Down
// stepping. The buttons show while the field has the focus, or holds a value and is enabled.
class NumericUpDownFormFieldWidget : public LineEditFormField {
    Q_OBJECT
public:
    using Options = NumericUpDownFormFieldOptions;
    explicit NumericUpDownFormFieldWidget(Options options, QWidget* parent = nullptr);

    double value() const { return value_; }
    // Clamps `v` to the bounds and shows it; false when that changed nothing.
    bool setValue(double v);
    void setStep(double step);
    // Always with step 0; otherwise while the text is not empty.
    bool hasValue() const;
    QToolButton* decreaseButton() const { return decrease_; }
    QToolButton* increaseButton() const { return increase_; }
    void save() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Empty is 0; nothing for a text that is no number (a lone "-"), which leaves the value.
    static std::optional<double> parseValue(const QString& text);
    QString formatText(double v) const;
    void updateValue();
    void refresh();
    bool step(double by);

    Options options_;
    double value_ = 0;
    QToolButton* decrease_ = nullptr;
    QToolButton* increase_ = nullptr;
};
