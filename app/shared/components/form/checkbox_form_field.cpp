/*
 * Joins a check box and a title into one row that toggles as a whole. A click on the box arrives
 * through its clicked signal and a tap on the row or title through the event filter; both end in
 * setValue(), which keeps the stored value and the box in step and emits changed(). An unset value
 * shows as unchecked and stays unset until the user toggles it, so save() may hand over no value.
 */
#include "shared/components/form/checkbox_form_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>


CheckboxFormField::CheckboxFormField(const QString& title, std::optional<bool> initialValue, Options options,
                                     QWidget* parent)
    : FormField(parent), options_(std::move(options)), value_(initialValue)
{
    auto* label = new QLabel(title);
    label->setWordWrap(true);
    build(label);
}

CheckboxFormField::CheckboxFormField(QWidget* title, std::optional<bool> initialValue, Options options,
                                     QWidget* parent)
    : FormField(parent), options_(std::move(options)), value_(initialValue)
{
    build(title);
}

void CheckboxFormField::build(QWidget* title)
{
    // An empty listener becomes a no-op, so both toggle paths can call it without a test.
    if (!options_.onValueChanged) options_.onValueChanged = [](bool) {};
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    row_ = new QWidget;
    row_->setObjectName(QStringLiteral("Checkbox"));
    row_->setCursor(options_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    box_ = new QCheckBox;
    box_->setChecked(value_.value_or(false));
    layout->addWidget(box_, 0, Qt::AlignVCenter);
    if (title) {
        title->setParent(row_);
        layout->addWidget(title, 1);
        title->installEventFilter(this);
    }
    outer->addWidget(row_);
    row_->installEventFilter(this);
    row_->setEnabled(options_.enabled);

    connect(box_, &QCheckBox::clicked, this, [this](bool checked) {
        if (!options_.enabled) return;
        // Here the value is stored before the listener hears of it, the reverse of a tap on the
        // row.
        setValue(checked);
        options_.onValueChanged(checked);
    });
}

void CheckboxFormField::setValue(bool v)
{
    value_ = v;
    const QSignalBlocker block(box_);
    box_->setChecked(v);
    emit changed();
}

bool CheckboxFormField::eventFilter(QObject* watched, QEvent* event)
{
    // A tap on the row (not on the box itself) toggles too, telling the listener first.
    if (event->type() == QEvent::MouseButtonRelease && watched != box_ && options_.enabled) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const bool next = !value_.value_or(true);
            options_.onValueChanged(next);
            setValue(next);
            // Consuming the release keeps one on the title from also reaching the row, which could
            // toggle twice.
            return true;
        }
    }
    return FormField::eventFilter(watched, event);
}

void CheckboxFormField::save()
{
    if (options_.onSaved) options_.onSaved(value_);
}
