#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class FormGroup;
class IToastHost;
class TextFormField;

// Asks for the code that the account service e-mailed to the company. The service hands the
// code back to us, so the comparison happens here; a code allows a few wrong tries only, after
// which a new one must be sent.
class ConfirmarEmailDialog : public DefaultDialog {
    Q_OBJECT
public:
    // Sends a new e-mail and gives its code.
    using Reenviar = std::function<QCoro::Task<QString>()>;
    static constexpr int kMaxTentativas = 5;
    // The wrong tries of the current code. A caller that opens the dialog again with the same
    // code passes the same counter, so closing and reopening gives no fresh tries.
    struct Tentativas {
        int erradas = 0;
        bool esgotado() const { return erradas >= kMaxTentativas; }
    };

    // `avisos` shows "E-mail enviado" once a new code went out; none shows nothing.
    ConfirmarEmailDialog(QWidget* context, QString codigo, const QString& email, Reenviar reenviar,
                         std::shared_ptr<Tentativas> tentativas = nullptr, std::weak_ptr<IToastHost> avisos = {});

    // True only when the typed code matched; any other way of closing gives false.
    static QCoro::Task<bool> show(QWidget* context, const QString& codigo, const QString& email, Reenviar reenviar,
                                  std::shared_ptr<Tentativas> tentativas = nullptr, std::weak_ptr<IToastHost> avisos = {});

    // "lo*****@x.com": the first two characters of the local part, then asterisks up to its
    // length minus two.
    static QString mascararEmail(const QString& email);

    void confirmar();
    QCoro::Task<void> reenviarEmail();
    TextFormField* campoCodigo() const { return campo_; }
    bool codigoEsgotado() const { return tentativas_->esgotado(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString codigo_;
    Reenviar reenviar_;
    std::shared_ptr<Tentativas> tentativas_;
    std::weak_ptr<IToastHost> avisos_;
    bool reenviando_ = false;
    FormGroup* form_ = nullptr;
    TextFormField* campo_ = nullptr;
};
