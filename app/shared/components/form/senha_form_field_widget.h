#pragma once

#include <functional>
#include <optional>

#include "shared/components/form/line_edit_form_field.h"

class QToolButton;

struct SenhaFormFieldOptions {
    // The caller's line edit holding the password; the field makes its own without one.
    QLineEdit* edit = nullptr;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSaved;
    // Kept by the caller: the toggle button runs `onToggle`, the caller calls setObscured.
    bool obscured = true;
    std::function<void()> onToggle;
    bool required = false;
    // Replaces the default (required) check.
    LineEditFormField::Check validator;
    QString label = QStringLiteral("Senha");
    std::function<void()> onSubmitted;
    bool showToggle = false;
    // Shows "********" instead of the password; saving still hands over the real text.
    bool placeholder = false;
    bool enabled = true;
    utilvano::LineEditFormatter::Formatters inputFormatters;
    int maxLength = 0;
};

// A password field with an optional show/hide button ("Btn senha"). Without that button the
// text is always hidden.
class SenhaFormFieldWidget : public LineEditFormField {
    Q_OBJECT
public:
    using Options = SenhaFormFieldOptions;
    explicit SenhaFormFieldWidget(Options options, QWidget* parent = nullptr);

    void setObscured(bool obscured);
    bool obscured() const { return options_.obscured; }
    void setPlaceholder(bool placeholder);
    // The line edit on screen: the caller's, or the one with the asterisks in placeholder mode.
    QLineEdit* shownEdit() const;
    QToolButton* toggleButton() const { return toggle_; }
    void save() override;

protected:
    void userEdited(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    Options options_;
    QLineEdit* placeholderEdit_ = nullptr;
    QToolButton* toggle_ = nullptr;
};
