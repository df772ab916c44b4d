/*
 * Edits a phone number under a mask and can pass it on to a calling or messaging application. The
 * user's edits go through the mask formatter and then reach onChanged through userEdited. A click
 * on a button builds a URL from the text of that moment, and open hands it to the URL opener and
 * shows a dialog if that fails.
 */
#include "shared/components/form/telefone_form_field_widget.h"

#include <QLineEdit>
#include <QToolButton>
#include <QUrlQuery>

#include "shared/components/default_styles.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/string_extension.h"
#include "shared/plugins/share_services.h"
#include "shared/stores/observable.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/input_validator.h"

namespace {
const QColor kIconColor(0x61, 0x61, 0x61);
}

TelefoneFormFieldWidget::TelefoneFormFieldWidget(Options options, QWidget* parent)
    : LineEditFormField(DefaultStyles::inputLabel(QStringLiteral("Telefone"), options.required), options.edit, parent),
      options_(std::move(options))
{
    QLineEdit* e = edit();
    e->setObjectName(QStringLiteral("Telefone"));
    e->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    setFormatters({utilvano::InputMasked::fone(e->text())});

    auto invalid = std::make_shared<utilvano::CustomValidator>(
        [](const utilvano::OptionalText& text) {
            const qsizetype digits = StringExtension::extractNumbers(text.value_or(QString()).trimmed()).size();
            // "(11) 9876" has 6 digits and is invalid, while "(11) 98765432" has 10 and passes. A
            // text without digits is not invalid here, so an optional field may stay empty; the
            // required flag given to the validator below deals with that case.
            return digits >= 1 && digits <= 9;
        },
        QStringLiteral("Telefone inválido"));
    const utilvano::InputValidator validator({invalid}, options_.required);
    // The validator is captured by value, since the local one ends with the constructor.
    setCheck([validator](const QString& text) { return validator.validate(text); });

    if (options_.telefonar) {
        telefonar_ = addButton(End::end, AppIcons::svg(QStringLiteral("icons/phone_icon.svg"), 22, kIconColor),
                               QStringLiteral("Btn telefone"), QStringLiteral("Telefonar"));
        connect(telefonar_, &QToolButton::clicked, this, [this] {
            open(enderecoTelefone(edit()->text()), QStringLiteral("Não foi possível abrir a aplicação de telefone."));
        });
    }
    if (options_.whatsapp) {
        whatsapp_ = addButton(End::end, AppIcons::svg(QStringLiteral("icons/whatsapp_icon.svg"), 22, kIconColor),
                              QStringLiteral("Btn whatsapp"), QStringLiteral("Enviar mensagem no Whatsapp"));
        connect(whatsapp_, &QToolButton::clicked, this, [this] {
            open(enderecoWhatsapp(edit()->text()), QStringLiteral("Não foi possível abrir o Whatsapp"));
        });
    }
    setEndSpace(0, 30);
}

// setPath takes its text as decoded by default, so the brackets and spaces of the mask need no
// escaping here.
QUrl TelefoneFormFieldWidget::enderecoTelefone(const QString& text)
{
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(text);
    return url;
}

QUrl TelefoneFormFieldWidget::enderecoWhatsapp(const QString& text)
{
    // Only digits go into the address, so nothing typed can change where it leads.
    QUrl url(QStringLiteral("https://api.whatsapp.com/send"));
    QUrlQuery query;
    // "(11) 987654321" becomes phone=5511987654321.
    query.addQueryItem(QStringLiteral("phone"), QStringLiteral("55") + StringExtension::extractNumbers(text.trimmed()));
    url.setQuery(query);
    return url;
}

// An opener that throws counts the same as one that returns false: the user sees `failure`, and
// the opener's exception does not travel into Qt's signal delivery.
void TelefoneFormFieldWidget::open(const QUrl& url, const QString& failure)
{
    // options_.urls is a plain pointer that is not owned here, so a caller's opener has to live as
    // long as the buttons can be clicked.
    IUrlOpener& urls = options_.urls ? *options_.urls : defaultShareServices().urls;
    bool opened = false;
    try {
        opened = urls.open(url);
    } catch (...) {
        opened = false;
    }
    if (!opened) detach(ErrorDialog::show(this, failure));
}

void TelefoneFormFieldWidget::userEdited(const QString& text)
{
    if (options_.onChanged) options_.onChanged(text);
}

void TelefoneFormFieldWidget::save()
{
    if (options_.onSaved) options_.onSaved(edit()->text());
}
