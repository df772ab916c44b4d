#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "shared/components/form/form_fields.h"

class QLabel;
class QLineEdit;
class QToolButton;

// The field of a record chosen elsewhere: read-only text with the chosen record's name, a tap
// that opens the search, and an optional clear button at its right end. Its owner writes the text.
class BuscaWidget : public FormField {
    Q_OBJECT
public:
    struct Options {
        QString label;
        bool enabled = true;
        bool required = false;
        std::function<void()> onTap;
        // Given: the field has a clear button.
        std::function<void()> onClear;
        // Absent: the clear button shows while the text is not empty.
        std::optional<bool> showClear;
        // Replaces the required check.
        std::function<std::optional<QString>(const QString&)> validator;
        std::function<void(const QString&)> onChanged;
        // Name of the text field in the screen tree; the label when empty.
        QString key;
    };
    explicit BuscaWidget(Options options, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    // Null when the field has no clear button.
    QToolButton* clearButton() const { return clear_; }
    bool clearShown() const;
    QString labelText() const;

    QString text() const;
    void setText(const QString& text);
    bool isFieldEnabled() const { return options_.enabled; }
    void setFieldEnabled(bool enabled);
    void setShowClear(std::optional<bool> show);

    bool validate() override;
    // The field saves nothing itself: its owner keeps the choice.
    void save() override {}
    std::optional<QString> errorText() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateClear();
    void placeClear();

    Options options_;
    QLabel* label_;
    QLineEdit* edit_;
    QToolButton* clear_ = nullptr;
    QLabel* error_;
};
