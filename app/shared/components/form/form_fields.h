#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QWidget>

#include "utilvano/validators/input_validator.h"

class QLabel;
class QLineEdit;
class FormGroup;

// A field of a form: it validates its value, shows its message under itself, and hands its
// value to its save handler when the form is saved.
class FormField : public QWidget {
    Q_OBJECT
public:
    explicit FormField(QWidget* parent = nullptr) : QWidget(parent) {}
    // Validates and shows the message (or clears it); true when valid.
    virtual bool validate() = 0;
    virtual void save() = 0;
    virtual std::optional<QString> errorText() const = 0;

signals:
    // The user changed the value.
    void changed();
};

// The form: the fields of a page, validated and saved together. Once a validation has failed
// (autovalidate), every change validates again.
class FormGroup : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void add(FormField* field);
    bool validate();
    void save();
    bool autovalidate() const { return autovalidate_; }
    void setAutovalidate(bool v) { autovalidate_ = v; }
    const QList<FormField*>& fields() const { return fields_; }

signals:
    void changed();

private:
    QList<FormField*> fields_;
    bool autovalidate_ = false;
};

// A labelled text field checked by an InputValidator. A required field's label starts with
// "* " and an empty one fails with the validator's required message.
class TextFormField : public FormField {
    Q_OBJECT
public:
    struct Options {
        QString label;
        QString key;
        QString initialValue;
        utilvano::InputValidator validator;
        std::function<void(const QString&)> onSaved;
        QString hint;
        int maxLength = 0;
    };
    explicit TextFormField(Options options, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);
    bool validate() override;
    void save() override;
    std::optional<QString> errorText() const override;
    QString labelText() const;
    // A label that follows the value (a document's kind); keeps the required mark.
    void setLabel(const QString& label);

private:
    Options options_;
    QLabel* label_;
    QLineEdit* edit_;
    QLabel* error_;
};
