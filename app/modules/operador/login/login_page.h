#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

class LoginController;
class Router;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class SenhaFormFieldWidget;
class IToastHost;

// The login: a card with the user drop-down, the password and "Entrar"; below 992 px of width
// the card takes the whole width.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLarguraMinimaGrande = 992;
    // `router` opens the screen the login leads to.
    LoginPage(std::shared_ptr<LoginController> controller, std::weak_ptr<Router> router, bool irParaRelatorios,
              QWidget* parent = nullptr);
    ~LoginPage() override;

    bool layoutPequeno() const { return pequeno_; }
    QComboBox* usuarios() const { return usuarios_; }
    QLineEdit* senhaEdit() const { return senhaEdit_; }
    QCheckBox* lembrar() const { return lembrar_; }
    QPushButton* esquecer() const { return esquecer_; }
    QPushButton* entrarButton() const { return entrar_; }
    QPushButton* redefinirSenhaButton() const { return redefinir_; }
    // Where "E-mail enviado" shows after a resend.
    void setAvisos(std::weak_ptr<IToastHost> avisos) { avisos_ = std::move(avisos); }
    QCoro::Task<void> entrar();
    QCoro::Task<void> esquecerSenha();
    // "Redefinir senha": a code e-mailed to the company, then the new password; logs in.
    QCoro::Task<void> redefinirSenha();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void carregar();
    void refresh();
    void escolher(int index);
    void ajustarCard();

    std::shared_ptr<LoginController> controller_;
    std::weak_ptr<Router> router_;
    std::weak_ptr<IToastHost> avisos_;
    QFrame* card_ = nullptr;
    QComboBox* usuarios_ = nullptr;
    QLineEdit* senhaEdit_ = nullptr;
    SenhaFormFieldWidget* senha_ = nullptr;
    QCheckBox* lembrar_ = nullptr;
    QPushButton* esquecer_ = nullptr;
    QPushButton* entrar_ = nullptr;
    QPushButton* redefinir_ = nullptr;
    QString loginTexto_;
    bool pequeno_ = false;
    bool ocupado_ = false;
};
