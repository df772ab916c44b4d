/*
 * Wraps a combo box as a form field whose value is kept apart from what the combo shows. validate
 * and save read value_, and the combo index is derived from it, by fill when the items change and
 * by setValue. A pick by the user travels the other way: into value_, then to onChanged, and last
 * to the changed signal.
 */
#include "shared/components/widgets/drop_down_button_widget.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/utils/assets_path.h"

DropDownButtonWidget::DropDownButtonWidget(Options options, QWidget* parent)
    : FormField(parent), options_(std::move(options)), value_(options_.value)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    QLabel* label = nullptr;
    if (!options_.label.isEmpty()) {
        label = new QLabel(options_.label);
        label->setProperty("role", "fieldLabel");
        col->addWidget(label);
    }
    combo_ = new QComboBox;
    combo_->setObjectName(options_.key.isEmpty() ? options_.label : options_.key);
    combo_->setAccessibleName(options_.label);
    combo_->setMinimumHeight(44);
    combo_->setMaxVisibleItems(12);
    combo_->setFocusPolicy(Qt::StrongFocus);
    combo_->setSizePolicy(options_.expanded ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // No focus colour of its own: the border stays as it is while focused.
    combo_->setStyleSheet(QStringLiteral("QComboBox:focus { border: 1px solid #757575; padding: 8px 10px; }"
                                         "QComboBox::drop-down { border: none; width: 32px; }"
                                         "QComboBox::down-arrow { image: url(%1); width: 24px; height: 24px; }")
                              .arg(AssetsPath::file(QStringLiteral("icons/arrow_drop_down.svg"))));
    if (label) label->setBuddy(combo_);
    col->addWidget(combo_, 0, options_.expanded ? Qt::Alignment() : Qt::AlignLeft);
    error_ = new QLabel;
    error_->setProperty("role", "fieldError");
    error_->setWordWrap(true);
    error_->hide();
    col->addWidget(error_);
    fill();
    // activated fires for the user's own picks, also when the same entry is picked again, hence
    // the comparison with value_. The value is copied out first because onChanged may replace the
    // items through setItems.
    connect(combo_, &QComboBox::activated, this, [this](int i) {
        if (i < 0 || i >= options_.items.size()) return;
        const QVariant v = options_.items.at(i).value;
        if (v == value_) return;
        value_ = v;
        if (options_.onChanged) options_.onChanged(v);
        emit changed();
    });
}

void DropDownButtonWidget::fill()
{
    // clear and the first addItem move the current index by themselves, so signals stay blocked
    // until the final setCurrentIndex. That call also undoes the automatic first choice: -1 shows
    // nothing when no item matches. Among items with equal values the last one wins.
    const QSignalBlocker block(combo_);
    combo_->clear();
    int current = -1;
    for (int i = 0; i < options_.items.size(); ++i) {
        combo_->addItem(options_.items.at(i).text);
        if (options_.items.at(i).value == value_) current = i;
    }
    combo_->setCurrentIndex(current);
}

void DropDownButtonWidget::setValue(const QVariant& value)
{
    // Stored even when no item matches, so validate and save still receive a value that the combo
    // cannot show.
    value_ = value;
    int current = -1;
    for (int i = 0; i < options_.items.size(); ++i)
        if (options_.items.at(i).value == value) current = i;
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(current);
}

void DropDownButtonWidget::setItems(QList<DropDownItem> items, const QVariant& value)
{
    options_.items = std::move(items);
    value_ = value;
    fill();
}

QString DropDownButtonWidget::currentText() const { return combo_->currentText(); }

bool DropDownButtonWidget::validate()
{
    // No validator means valid. The presence of a message decides, not its text, so an empty
    // message still fails.
    const std::optional<QString> message = options_.validator ? options_.validator(value_) : std::nullopt;
    error_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
    combo_->setProperty("error", message.has_value());
    // Changing a dynamic property does not make Qt evaluate the style sheet again, so this must
    // follow setProperty.
    AppTheme::repolish(combo_);
    return !message;
}

void DropDownButtonWidget::save()
{
    if (options_.onSaved) options_.onSaved(value_);
}

std::optional<QString> DropDownButtonWidget::errorText() const
{
    // isVisible would also be false while a parent is not shown, and the message would then seem
    // to be missing.
    return error_->isHidden() ? std::nullopt : std::optional<QString>(error_->text());
}
