#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QIcon>
#include <qcoro/qcorotask.h>

#include "shared/components/form/line_edit_form_field.h"

class DateTimeFormFieldWidget;
class FormGroup;
class QToolButton;

// A time of day with seconds.
struct TimeOfDayWithSecond {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct DateTimeFieldOptions {
    QString label;
    QString key;
    // Shows and reads the value.
    QString format = QStringLiteral("dd/MM/yyyy HH:mm");
    // Asked for a new value with the current one; nothing empties the field.
    std::function<QCoro::Task<std::optional<QDateTime>>(QWidget* context, std::optional<QDateTime> current)> picker;
    // The reset icon's action; the icon shows while the field has text or the focus.
    std::function<void()> onReset;
    // An icon of the owner's at the end; the reset icon is then never shown.
    QIcon suffixIcon;
    std::function<std::optional<QString>(const std::optional<QDateTime>&)> validator;
};

// A read-only field holding one date-time. Gaining the focus (a click or Tab) opens the
// owner's picker, once: while it is open nothing opens another. Enter, Space or a click on the
// focused field open it again.
class DateTimeFieldWidget : public LineEditFormField {
    Q_OBJECT
public:
    using Options = DateTimeFieldOptions;
    explicit DateTimeFieldWidget(Options options, QWidget* parent = nullptr);

    std::optional<QDateTime> value() const { return value_; }
    // Shows `value` (formatted; empty for nothing) without asking the picker.
    void setValue(std::optional<QDateTime> value);
    // The form's reset: no value, no text.
    void reset();
    bool pickerOpen() const { return pickerOpen_; }
    QToolButton* resetButton() const { return reset_; }
    void save() override {}

    static std::optional<QDateTime> tryParse(const QString& text, const QString& format);
    static QString tryFormat(const std::optional<QDateTime>& value, const QString& format);
    static QDateTime combine(QDate date, TimeOfDayWithSecond time);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> openPicker();
    void textChanged(const QString& text);
    void updateReset();

    Options options_;
    std::optional<QDateTime> value_;
    QToolButton* reset_ = nullptr;
    bool pickerOpen_ = false;
    bool hadFocus_ = false;
    bool restoringFocus_ = false;
};

// The small time dialog: hour and minute; nothing when cancelled.
namespace TimePicker {
QCoro::Task<std::optional<QTime>> pick(QWidget* context, QTime initial);
}

// Two required dates side by side, "Inicial" and "Final"; the start may not lie after the end.
class PeriodoWidget : public QWidget {
    Q_OBJECT
public:
    PeriodoWidget(std::function<void(std::optional<QDate>)> onSavedInicial,
                  std::function<void(std::optional<QDate>)> onSavedFinal, QWidget* parent = nullptr);
    DateTimeFormFieldWidget* inicialField() const { return inicial_; }
    DateTimeFormFieldWidget* finalField() const { return final_; }
    void addTo(FormGroup& form);

private:
    static bool finalAntesDoInicial(QDate inicio, QDate fim);
    DateTimeFormFieldWidget* inicial_;
    DateTimeFormFieldWidget* final_;
    std::optional<QDate> inicio_;
    std::optional<QDate> fim_;
};
