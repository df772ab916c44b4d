/*
 * Turns a line edit into a read-only date field whose value comes from a calendar dialog. A click
 * or Space starts openPicker(), which waits for the dialog through dateWidget() and pickDate() and
 * passes a picked date to updateDate(). The value lives in date_ and the text only displays it, so
 * the screen's validator and save() receive date_.
 */
#include "shared/components/form/date_time_form_field_widget.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTextCharFormat>

#include "shared/components/default_styles.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/stores/observable.h"
#include "utilvano/validators/input_validator.h"

DateTimeFormFieldWidget::DateTimeFormFieldWidget(Options options, QWidget* parent)
    : LineEditFormField(DefaultStyles::inputLabel(options.label, true), nullptr, parent),
      options_(std::move(options)),
      now_(QDate::currentDate())
{
    edit()->setReadOnly(true);
    edit()->setCursor(Qt::PointingHandCursor);
    edit()->setObjectName(options_.label);
    // The required message comes first, so the screen's validator is not asked about an empty
    // field.
    setCheck([this](const QString& text) -> std::optional<QString> {
        if (auto required = utilvano::InputValidator::required(text)) return required;
        if (!options_.validator) return std::nullopt;
        const std::optional<QString> message = options_.validator(date_);
        if (message && !message->isEmpty()) return message;
        return std::nullopt;
    });
}

void DateTimeFormFieldWidget::updateDate(std::optional<QDate> date)
{
    // Stored before changed() goes out, because a form may validate in response and the check
    // reads date_.
    date_ = date;
    edit()->setText(date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QString());
    // Text set by code does not raise textEdited, so the base would not report this change by
    // itself.
    emit changed();
}

void DateTimeFormFieldWidget::save()
{
    if (options_.onSaved) options_.onSaved(date_);
}

QCoro::Task<std::optional<QDate>> DateTimeFormFieldWidget::pickDate(QWidget* context, QDate initial, QDate first,
                                                                     QDate last, QDate current)
{
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePicker"));
    calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    calendar->setMinimumSize(320, 260);
    QTextCharFormat today = calendar->dateTextFormat(current);
    today.setFontWeight(QFont::Bold);
    today.setFontUnderline(true);
    calendar->setDateTextFormat(current, today);

    DefaultDialog::Options o;
    o.title = QStringLiteral("Selecionar data");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.actions = {DialogAction::text(
        QStringLiteral("OK"), [calendar](DefaultDialog& d) { d.closeWith(calendar->selectedDate()); },
        QStringLiteral("btn confirmar"))};
    auto* dialog = new DefaultDialog(context, calendar, std::move(o));
    // A double click or Enter on a day picks it at once.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog,
                     [dialog](QDate d) { dialog->closeWith(d); });
    const QVariant result = co_await dialog->showAndWait();
    // An invalid result means the dialog closed without a date.
    if (!result.isValid()) co_return std::nullopt;
    co_return result.toDate();
}

QCoro::Task<std::optional<QDate>> DateTimeFormFieldWidget::dateWidget()
{
    // The range hangs on the day the field was made: 15 June 2024 gives 1 January 2019 to 1
    // January 2029, so the last year offers a single day.
    const QDate first(now_.year() - 5, 1, 1);
    const QDate last(now_.year() + 5, 1, 1);
    const QDate initial = date_.value_or(now_);
    return pickDate(this, initial, first, last, now_);
}

QCoro::Task<void> DateTimeFormFieldWidget::openPicker()
{
    // Further clicks are ignored while a picker is open.
    if (picking_) co_return;
    picking_ = true;
    QPointer<DateTimeFormFieldWidget> self(this);
    const std::optional<QDate> picked = co_await dateWidget();
    // The field may be deleted while the dialog is open; from then on no member may be touched,
    // picking_ included.
    if (!self) co_return;
    picking_ = false;
    // Cancelling keeps the earlier date.
    if (picked) updateDate(picked);
}

bool DateTimeFormFieldWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit() && isEnabled()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            detach(openPicker());
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            detach(openPicker());
            return true;
        }
    }
    // The base still needs the other events: it places the buttons when the line edit resizes.
    return LineEditFormField::eventFilter(watched, event);
}
