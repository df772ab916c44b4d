#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>

#include "shared/components/dialogs/default_dialog.h"

class IUrlOpener;
class QLineEdit;
class QPushButton;
class QToolButton;
namespace utilvano {
class TextInputFormatter;
}

struct AtivacaoDialogOptions {
    QString title;
    // The caller's explanation, drawn first in a grey box.
    QWidget* header = nullptr;
    QString textoAntesLink;
    std::optional<QString> link;
    QString textoDepoisLink;
    // The caller's field, from which it reads the code; the dialog makes one without it.
    QLineEdit* edit = nullptr;
    QList<std::shared_ptr<utilvano::TextInputFormatter>> formatters;
    // "CONCLUIR"; the callback decides whether and how the dialog closes.
    std::function<void(class AtivacaoDialog&)> onConfirm;
    // Opens the link; the desktop's by default.
    IUrlOpener* urls = nullptr;
};

// Links the business's account at an outside service: open its page, paste the code it gives.
class AtivacaoDialog : public DefaultDialog {
    Q_OBJECT
public:
    using Options = AtivacaoDialogOptions;
    AtivacaoDialog(QWidget* context, Options options);
    ~AtivacaoDialog() override;

    QLineEdit* edit() const { return edit_; }
    QPushButton* linkButton() const { return link_; }
    QToolButton* colarButton() const { return colar_; }
    // The clipboard's text through the formatters, in order, into the field.
    void colar();
    // The address as shown: without its query and without "?".
    static QString linkSemQuery(const QString& link);
    // For an address known only later; `abrivel` false shows it without opening it.
    void setLink(const std::optional<QString>& link, bool abrivel = true);
    // "CONCLUIR" is enabled only while this is true (and a confirm action exists).
    void setConcluirHabilitado(bool habilitado);
    bool concluirHabilitado() const { return concluirHabilitado_ && static_cast<bool>(options_.onConfirm); }
    QPushButton* concluirButton() const;

private:
    Options options_;
    QLineEdit* edit_ = nullptr;
    QPushButton* link_ = nullptr;
    QToolButton* colar_ = nullptr;
    std::unique_ptr<IUrlOpener> ownUrls_;
    bool concluirHabilitado_ = true;
    bool linkAbrivel_ = true;
};
