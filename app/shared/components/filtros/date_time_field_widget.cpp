/*
 * Keeps a date-time and its text in step, has an owner's coroutine supply new values, and adds a
 * small time dialog and a pair of dates that check each other. In the single field, focus, clicks
 * and keys seen by the event filter lead to openPicker(), whose answer goes through setValue() and
 * is then announced by changed(). Three flags keep focus changes from opening a second picker. In
 * the pair, each validator remembers its own date so that the other can compare against it.
 */
#include "shared/components/filtros/date_time_field_widget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/form/date_time_form_field_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/observable.h"

// The base takes options.label before options is moved into options_, which holds because bases
// are initialised ahead of members.
DateTimeFieldWidget::DateTimeFieldWidget(Options options, QWidget* parent)
    : LineEditFormField(options.label, nullptr, parent), options_(std::move(options))
{
    edit()->setReadOnly(true);
    edit()->setCursor(Qt::PointingHandCursor);
    edit()->setObjectName(options_.key.isEmpty() ? options_.label : options_.key);
    edit()->setAccessibleName(options_.label);
    if (!options_.suffixIcon.isNull()) {
        // reset_ stays null in this branch, which is why updateReset() tests it.
        addButton(End::end, options_.suffixIcon, edit()->objectName() + QStringLiteral(" sufixo"), QString());
    } else {
        reset_ = addButton(End::end, AppIcons::icon(AppIcons::Kind::close, QColor(0x75, 0x75, 0x75), 22),
                           edit()->objectName() + QStringLiteral(" limpar"), QStringLiteral("Limpar"));
        connect(reset_, &QToolButton::clicked, this, [this] {
            if (options_.onReset) options_.onReset();
        });
    }
    // The owner's validator gets the stored value, not the text, so text that does not parse
    // reaches it as no value.
    setCheck([this](const QString&) -> std::optional<QString> {
        if (!options_.validator) return std::nullopt;
        return options_.validator(value_);
    });
    // textChanged also fires for setText(), unlike textEdited; the field is read-only, so its text
    // changes from code.
    connect(edit(), &QLineEdit::textChanged, this, &DateTimeFieldWidget::textChanged);
    updateReset();
}

// Gives nothing for empty text and for text that does not fit the format or names no real date,
// such as "31/02/2024 10:00".
std::optional<QDateTime> DateTimeFieldWidget::tryParse(const QString& text, const QString& format)
{
    if (text.isEmpty()) return std::nullopt;
    const QDateTime d = QDateTime::fromString(text, format);
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString DateTimeFieldWidget::tryFormat(const std::optional<QDateTime>& value, const QString& format)
{
    if (!value || !value->isValid()) return QString();
    return value->toString(format);
}

QDateTime DateTimeFieldWidget::combine(QDate date, TimeOfDayWithSecond time)
{
    return QDateTime(date, QTime(time.hour, time.minute, time.second));
}

void DateTimeFieldWidget::setValue(std::optional<QDateTime> value)
{
    // Must be stored before setText(), which calls textChanged() at once. There the text then
    // equals the formatted value and nothing is parsed back. In the other order 10:15:30 shown as
    // "10:15" would come back as 10:15:00, and changed() would be emitted.
    value_ = std::move(value);
    const QString text = tryFormat(value_, options_.format);
    if (edit()->text() != text) edit()->setText(text);
    updateReset();
}

void DateTimeFieldWidget::reset()
{
    // setValue() emits no changed(), so a caller that needs to know about a reset must see to it
    // itself.
    setValue(std::nullopt);
    validate();
}

void DateTimeFieldWidget::textChanged(const QString& text)
{
    // Text written by someone else than setValue: the value follows it.
    if (text != tryFormat(value_, options_.format)) {
        // Text that cannot be parsed stays in the field but leaves value_ empty.
        value_ = tryParse(text, options_.format);
        emit changed();
    }
    updateReset();
}

void DateTimeFieldWidget::updateReset()
{
    if (reset_) reset_->setVisible(!edit()->text().isEmpty() || edit()->hasFocus());
}

// Awaits the owner's picker and takes over its answer. pickerOpen_ is set before the first
// suspension, so further calls return at once until this one has finished.
QCoro::Task<void> DateTimeFieldWidget::openPicker()
{
    if (pickerOpen_ || !options_.picker) co_return;
    pickerOpen_ = true;
    // The field can be destroyed while the picker is awaited. After the co_await no member may be
    // touched until this pointer has been tested.
    QPointer<DateTimeFieldWidget> self(this);
    const std::optional<QDateTime> current = value_;
    std::optional<QDateTime> answer;
    std::exception_ptr error;
    try {
        answer = co_await options_.picker(this, current);
    } catch (...) {
        // Held back so that pickerOpen_ is cleared before the exception goes on; otherwise one
        // failing picker would block all later openings. If the field is gone, the exception is
        // dropped with it.
        error = std::current_exception();
    }
    if (!self) co_return;
    pickerOpen_ = false;
    if (error) std::rethrow_exception(error);
    // An answer of nothing empties the field, so a picker that wants to keep the value on cancel
    // has to return the current one. changed() follows even when the answer equals the old value.
    setValue(answer);
    emit changed();
    // Back on the field for the keyboard, without opening the picker again.
    if (isVisible() && !edit()->hasFocus()) {
        // setFocus() delivers FocusIn while it runs, so the flag needs to be up only around this
        // call.
        restoringFocus_ = true;
        edit()->setFocus(Qt::OtherFocusReason);
        restoringFocus_ = false;
    }
}

bool DateTimeFieldWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit()) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const bool gained = !hadFocus_;
            hadFocus_ = true;
            updateReset();
            // Opens only on a real gain of focus, not on a repeated FocusIn, on the focus handed
            // back by openPicker(), or while a picker is open.
            if (gained && !restoringFocus_ && !pickerOpen_) {
                // After the focus change has been delivered everywhere.
                QTimer::singleShot(0, this, [this] { detach(openPicker()); });
            }
            break;
        }
        case QEvent::FocusOut:
            hadFocus_ = false;
            updateReset();
            break;
        case QEvent::MouseButtonRelease:
            // A click on the field that already has the focus opens the picker again.
            if (edit()->hasFocus() && !pickerOpen_) detach(openPicker());
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                detach(openPicker());
                return true;
            }
            break;
        }
        default: break;
        }
    }
    return LineEditFormField::eventFilter(watched, event);
}

// Shows the hour and minute boxes in a dialog and suspends until it closes. OK and Enter both
// close it with the time in the boxes, with seconds at 0.
QCoro::Task<std::optional<QTime>> TimePicker::pick(QWidget* context, QTime initial)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    auto spin = [](int max, int value, const QString& name) {
        auto* s = new QSpinBox;
        s->setObjectName(name);
        s->setAccessibleName(name);
        s->setRange(0, max);
        // Stepping up from the maximum goes back to 0, so 23 is followed by 0 for the hour.
        s->setWrapping(true);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
        s->setValue(value);
        s->setAlignment(Qt::AlignCenter);
        s->setMinimumSize(96, 56);
        s->setStyleSheet(QStringLiteral("QSpinBox { font-size: 28px; }"));
        return s;
    };
    auto* hora = spin(23, initial.hour(), QStringLiteral("Hora"));
    auto* minuto = spin(59, initial.minute(), QStringLiteral("Minuto"));
    auto* dois = new QLabel(QStringLiteral(":"));
    dois->setStyleSheet(QStringLiteral("font-size: 28px;"));
    row->addStretch(1);
    row->addWidget(hora);
    row->addWidget(dois);
    row->addWidget(minuto);
    row->addStretch(1);
    hora->setFocusPolicy(Qt::StrongFocus);
    minuto->setFocusPolicy(Qt::StrongFocus);

    // Reads the boxes when called, so both ways of confirming get the values as they are at that
    // moment.
    auto escolhido = [hora, minuto] { return QTime(hora->value(), minuto->value()); };
    DefaultDialog::Options o;
    o.title = QStringLiteral("Selecionar horário");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.key = QStringLiteral("timePicker");
    o.actions = {DialogAction::text(
        QStringLiteral("OK"), [escolhido](DefaultDialog& d) { d.closeWith(escolhido()); }, QStringLiteral("btn confirmar"))};
    auto* dialog = new DefaultDialog(context, content, std::move(o));
    dialog->setObjectName(QStringLiteral("timePicker"));
    // Enter in either box confirms.
    // Enter in either box confirms; Tab moves between them and on to the buttons itself, as the
    // layer's own order stops at the boxes' inner line edits.
    struct Teclas : QObject {
        std::function<void()> confirm;
        std::function<void(QObject*, bool)> move;
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            if (e->type() != QEvent::KeyPress) return false;
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                confirm();
                return true;
            }
            if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
                move(watched, k == Qt::Key_Tab);
                // Consumed, or the normal Tab handling would move the focus a second time.
                return true;
            }
            return false;
        }
    };
    auto* teclas = new Teclas;
    // The dialog owns the filter, so the pointers captured below are not used after it is gone.
    teclas->setParent(dialog);
    teclas->confirm = [dialog, escolhido] { dialog->closeWith(escolhido()); };
    teclas->move = [dialog, hora, minuto](QObject* from, bool next) {
        QList<QWidget*> ordem{hora, minuto};
        ordem << dialog->actionWidgets();
        const qsizetype i = ordem.indexOf(qobject_cast<QWidget*>(from));
        const qsizetype n = ordem.size();
        // Adding n - 1 steps back without going negative. With two buttons n is 4: Backtab on the
        // hour gives (0 + 3) % 4 = 3, the last button, and Tab on the minute gives 2, the first. A
        // sender not in the list counts as index 0.
        QWidget* alvo = ordem[((i < 0 ? 0 : i) + (next ? 1 : n - 1)) % n];
        alvo->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        if (auto* s = qobject_cast<QSpinBox*>(alvo)) s->selectAll();
    };
    hora->installEventFilter(teclas);
    minuto->installEventFilter(teclas);
    // Runs once control is back in the event loop, after the dialog has been asked to show; with
    // hora as context it is dropped if the box is destroyed first.
    QTimer::singleShot(0, hora, [hora] {
        hora->setFocus(Qt::OtherFocusReason);
        hora->selectAll();
    });
    const QVariant result = co_await dialog->showAndWait();
    // A chosen midnight is a valid QTime and passes this test; only a result without a value
    // becomes nothing.
    if (!result.isValid() || result.isNull()) co_return std::nullopt;
    co_return result.toTime();
}

PeriodoWidget::PeriodoWidget(std::function<void(std::optional<QDate>)> onSavedInicial,
                             std::function<void(std::optional<QDate>)> onSavedFinal, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);
    DateTimeFormFieldWidget::Options i;
    i.label = QStringLiteral("Inicial");
    i.onSaved = std::move(onSavedInicial);
    i.validator = [this](std::optional<QDate> d) -> std::optional<QString> {
        // Stored even when empty, which makes the other field skip the comparison.
        inicio_ = d;
        // Only an end seen by an earlier check counts, but as it stands now, not as it stood then.
        if (fim_) fim_ = final_->date();
        // With Inicial 10 May and Final 5 May, checked in that order for the first time, fim_ is
        // still empty here and only Final reports the error. From the second round on both do.
        if (d && fim_ && finalAntesDoInicial(*d, *fim_)) return QStringLiteral("Data inicial maior que data final.");
        return std::nullopt;
    };
    DateTimeFormFieldWidget::Options f;
    f.label = QStringLiteral("Final");
    f.onSaved = std::move(onSavedFinal);
    f.validator = [this](std::optional<QDate> d) -> std::optional<QString> {
        fim_ = d;
        if (inicio_) inicio_ = inicial_->date();
        if (d && inicio_ && finalAntesDoInicial(*inicio_, *d)) return QStringLiteral("Data final menor que data inicial.");
        return std::nullopt;
    };
    // The validators use inicial_ and final_ only once the opposite date has been remembered, so
    // neither pointer is read before it is set here.
    inicial_ = new DateTimeFormFieldWidget(std::move(i));
    final_ = new DateTimeFormFieldWidget(std::move(f));
    row->addWidget(inicial_, 1, Qt::AlignTop);
    row->addWidget(final_, 1, Qt::AlignTop);
}

bool PeriodoWidget::finalAntesDoInicial(QDate inicio, QDate fim)
{
    // Both dates are taken at midnight; equal dates differ by 0 seconds, so a period of one day is
    // accepted.
    return QDateTime(inicio, QTime(0, 0)).secsTo(QDateTime(fim, QTime(0, 0))) < 0;
}

void PeriodoWidget::addTo(FormGroup& form)
{
    form.add(inicial_);
    form.add(final_);
}
