#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/operador/log_autenticacao/log_autenticacao_dto.h"
#include "shared/components/dialogs/default_dialog.h"

class IOperadorService;
class ILogAutenticacaoService;
class QLineEdit;
class SenhaFormFieldWidget;
class TextFormField;

// How guarded actions ask for an administrator: true only when one authorised. Tests fake it.
class ISolicitarPermissaoAdmin {
public:
    virtual ~ISolicitarPermissaoAdmin() = default;
    virtual QCoro::Task<bool> solicitar(QWidget* context, const QString& detalhes, const QString& mensagem,
                                        EnumTipoAutenticacao tipo, std::optional<QString> titulo = std::nullopt) = 0;
};

// One opening of the dialog: its log row, the typed credentials and the failed tries.
class SolicitarPermissaoAdminDialogController {
public:
    // More wrong tries than this close the dialog unauthorised.
    static constexpr int kMaximoTentativas = 5;

    SolicitarPermissaoAdminDialogController(std::shared_ptr<IOperadorService> operadores,
                                            std::shared_ptr<ILogAutenticacaoService> log, std::optional<QString> idOperadorLogado);
    // Writes the not-granted row of this opening; a failure is only printed.
    void load(EnumTipoAutenticacao tipo);
    // Grants when the typed credentials are an administrator's and the row is written;
    // otherwise throws the message to show and counts the try.
    void permitir(const QString& detalhes);

    void setLogin(const QString& v) { login_ = v; }
    void setSenha(const QString& v) { senha_ = v; }
    void setMostrarSenha() { mostrarSenha_ = !mostrarSenha_; }
    bool mostrarSenha() const { return mostrarSenha_; }
    int tentativasErradas() const { return tentativas_; }
    bool esgotado() const { return tentativas_ >= kMaximoTentativas; }
    const LogAutenticacaoDto& logDto() const { return logDto_; }
    QString toString() const;

private:
    std::shared_ptr<IOperadorService> operadores_;
    std::shared_ptr<ILogAutenticacaoService> log_;
    std::optional<QString> idOperadorLogado_;
    LogAutenticacaoDto logDto_;
    QString login_;
    QString senha_;
    bool mostrarSenha_ = false;
    int tentativas_ = 0;
};

class SolicitarPermissaoAdminDialog : public DefaultDialog {
    Q_OBJECT
public:
    SolicitarPermissaoAdminDialog(QWidget* context, std::shared_ptr<SolicitarPermissaoAdminDialogController> controller,
                                  QString detalhes, const QString& mensagem, std::optional<QString> titulo);

    // Opens the dialog and completes with true only after a grant.
    static QCoro::Task<bool> show(QWidget* context, std::shared_ptr<SolicitarPermissaoAdminDialogController> controller,
                                  const QString& detalhes, const QString& mensagem, EnumTipoAutenticacao tipo,
                                  std::optional<QString> titulo = std::nullopt);

    QLineEdit* loginEdit() const;
    QLineEdit* senhaEdit() const { return senhaEdit_; }
    SenhaFormFieldWidget* senhaField() const { return senha_; }
    QCoro::Task<void> submeter();

private:
    std::shared_ptr<SolicitarPermissaoAdminDialogController> controller_;
    QString detalhes_;
    TextFormField* login_ = nullptr;
    QLineEdit* senhaEdit_ = nullptr;
    SenhaFormFieldWidget* senha_ = nullptr;
    bool ocupado_ = false;
};

// The real dialog over the operators' and the log's services and the logged operator.
class SolicitarPermissaoAdmin : public ISolicitarPermissaoAdmin {
public:
    SolicitarPermissaoAdmin(std::shared_ptr<IOperadorService> operadores, std::shared_ptr<ILogAutenticacaoService> log,
                            std::function<std::optional<QString>()> idOperadorLogado);
    QCoro::Task<bool> solicitar(QWidget* context, const QString& detalhes, const QString& mensagem, EnumTipoAutenticacao tipo,
                                std::optional<QString> titulo = std::nullopt) override;

private:
    std::shared_ptr<IOperadorService> operadores_;
    std::shared_ptr<ILogAutenticacaoService> log_;
    std::function<std::optional<QString>()> idOperadorLogado_;
};
