#pragma once

#include <functional>
#include <optional>

#include <QIcon>
#include <QList>
#include <QPointer>

#include "shared/components/form/form_fields.h"
#include "utilvano/masked/line_edit_formatter.h"

class QLabel;
class QLineEdit;
class QToolButton;

// The frame the ready-made text fields share: label above, the line edit, the message below,
// and small icon buttons laid over the ends of the line edit. The line edit may be the
// caller's (it keeps its text and is only placed here) or one the field makes.
class LineEditFormField : public FormField {
    Q_OBJECT
public:
    using Check = std::function<std::optional<QString>(const QString& text)>;

    QLineEdit* edit() const { return edit_; }
    QString text() const;
    QString labelText() const;
    bool validate() override;
    std::optional<QString> errorText() const override;
    // Hides the message, as after a reset of the form.
    void clearError();

protected:
    enum class End { start, end };

    LineEditFormField(const QString& label, QLineEdit* edit, QWidget* parent);

    void setLabel(const QString& label);
    void setCheck(Check check) { check_ = std::move(check); }
    // The user's edits go through these, in order.
    void setFormatters(utilvano::LineEditFormatter::Formatters formatters);
    // The room kept free at each end of the text, at least that of the buttons there.
    void setEndSpace(int start, int end);
    // A flat icon button over one end; it never takes the keyboard focus from the text.
    QToolButton* addButton(End end, const QIcon& icon, const QString& key, const QString& tooltip);
    void placeButtons();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The user changed the text (after the formatters); not called for text set by code.
    virtual void userEdited(const QString& text);

private:
    void connectEdited();

    QLabel* label_;
    QLineEdit* edit_;
    QLabel* error_;
    Check check_;
    QList<QToolButton*> startButtons_;
    QList<QToolButton*> endButtons_;
    int startSpace_ = 0;
    int endSpace_ = 0;
    QString lastEdited_;
    bool editing_ = false;
    QMetaObject::Connection editedConnection_;
};
