#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <qcoro/qcorotask.h>

#include "shared/components/form/line_edit_form_field.h"

struct DateTimeFormFieldOptions {
    QString label;
    std::function<void(std::optional<QDate>)> onSaved;
    // A message for a date the screen does not accept; nothing (or empty) when it is fine.
    std::function<std::optional<QString>(std::optional<QDate>)> validator;
};

// A read-only, always required date field; a click (or Space) opens the date picker, which
// offers 1 January five years back to 1 January five years ahead.
class DateTimeFormFieldWidget : public LineEditFormField {
    Q_OBJECT
public:
    using Options = DateTimeFormFieldOptions;
    explicit DateTimeFormFieldWidget(Options options, QWidget* parent = nullptr);

    std::optional<QDate> date() const { return date_; }
    QDate now() const { return now_; }
    // Shows `date` as "dd/MM/yyyy"; nothing empties the field.
    void updateDate(std::optional<QDate> date);
    void save() override;

    // Opens the picker and waits for it: the picked date, nothing when cancelled.
    QCoro::Task<std::optional<QDate>> dateWidget();
    // The picker on its own, over the window of `context`.
    static QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last,
                                                      QDate current);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> openPicker();

    Options options_;
    QDate now_;
    std::optional<QDate> date_;
    bool picking_ = false;
};
