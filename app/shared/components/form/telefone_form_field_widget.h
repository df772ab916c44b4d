#pragma once

#include <functional>

#include <QUrl>

#include "shared/components/form/line_edit_form_field.h"

class IUrlOpener;
class QToolButton;

struct TelefoneFormFieldOptions {
    // The caller's line edit, which keeps its text; the field makes its own without one.
    QLineEdit* edit = nullptr;
    std::function<void(const QString&)> onSaved;
    std::function<void(const QString&)> onChanged;
    bool required = false;
    bool telefonar = false;  // "Btn telefone"
    bool whatsapp = false;   // "Btn whatsapp"
    // Opens the addresses; the desktop's by default.
    IUrlOpener* urls = nullptr;
};

// A phone number "(##) #########" ("Telefone"): 1 to 9 digits fail with "Telefone inválido".
// Optional buttons call the number or open a WhatsApp chat with it.
class TelefoneFormFieldWidget : public LineEditFormField {
    Q_OBJECT
public:
    using Options = TelefoneFormFieldOptions;
    explicit TelefoneFormFieldWidget(Options options, QWidget* parent = nullptr);

    void save() override;
    QToolButton* telefonarButton() const { return telefonar_; }
    QToolButton* whatsappButton() const { return whatsapp_; }

    // tel:<the text as typed>
    static QUrl enderecoTelefone(const QString& text);
    // WhatsApp's click-to-chat address for 55 and the digits of the text.
    static QUrl enderecoWhatsapp(const QString& text);

protected:
    void userEdited(const QString& text) override;

private:
    void open(const QUrl& url, const QString& failure);

    Options options_;
    QToolButton* telefonar_ = nullptr;
    QToolButton* whatsapp_ = nullptr;
};
