#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QVariant>

#include "shared/components/form/form_fields.h"

class QComboBox;
class QLabel;

struct DropDownItem {
    QVariant value;
    QString text;
};

struct DropDownButtonOptions {
    QList<DropDownItem> items;
    QVariant value;
    std::function<void(const QVariant&)> onChanged;
    std::function<void(const QVariant&)> onSaved;
    std::function<std::optional<QString>(const QVariant&)> validator;
    QString label;
    QString key;
    // Takes the whole width; otherwise as wide as its longest item.
    bool expanded = false;
};

// The standard drop-down field over values of one kind: label above, the choice, the message
// below. A value not among the items shows as no choice.
class DropDownButtonWidget : public FormField {
    Q_OBJECT
public:
    using Options = DropDownButtonOptions;
    explicit DropDownButtonWidget(Options options, QWidget* parent = nullptr);

    QVariant value() const { return value_; }
    // Shows `value` without telling the owner (the owner set it).
    void setValue(const QVariant& value);
    void setItems(QList<DropDownItem> items, const QVariant& value);
    QComboBox* combo() const { return combo_; }
    QString currentText() const;
    bool validate() override;
    void save() override;
    std::optional<QString> errorText() const override;

private:
    void fill();

    Options options_;
    QVariant value_;
    QComboBox* combo_;
    QLabel* error_;
};
