#pragma once

#include <exception>
#include <memory>

#include <QMetaType>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_controller.h"
#include "shared/stores/observable.h"

class LoadWidget;
class QLabel;
class QPushButton;

// A text cut to a few lines, with the link that shows it whole and the one that cuts it again.
class TextoVerMais : public QWidget {
    Q_OBJECT
public:
    explicit TextoVerMais(QString texto, int maxLinhas = 3, QWidget* parent = nullptr);
    bool expandido() const { return expandido_; }
    bool cortado() const { return cortado_; }
    QString textoVisivel() const;
    QPushButton* link() const { return link_; }
    void alternar();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QString texto_;
    int maxLinhas_;
    bool expandido_ = false;
    bool cortado_ = false;
    QLabel* label_;
    QPushButton* link_;
};

class IToastHost;
class Router;

class ErroInicializacaoAppPage : public QWidget {
    Q_OBJECT
public:
    ErroInicializacaoAppPage(std::shared_ptr<ErroInicializacaoAppController> controller, std::exception_ptr erro,
                             QString stackTrace, std::shared_ptr<Router> router, std::weak_ptr<IToastHost> avisos = {},
                             QWidget* parent = nullptr);
    ~ErroInicializacaoAppPage() override;

    static QString erroDisplay(std::exception_ptr erro);
    // The failure's own text, as shown under the headline and reported.
    static QString textoErro(std::exception_ptr erro);
    bool erroBancoCorrompido() const { return corrompido_; }
    ErroInicializacaoAppController& controller() const { return *controller_; }

    QCoro::Task<void> restaurarBancoDeDadosCorrompido();
    QCoro::Task<void> restaurarBackup();
    QCoro::Task<void> redefinirDados();
    // "Atenção": the changes that would be lost; true only for "CONTINUAR".
    QCoro::Task<bool> dialogAlertaRestauracao(int quantidade);

private:
    QCoro::Task<void> abrir();
    QWidget* buildContent();

    std::shared_ptr<ErroInicializacaoAppController> controller_;
    std::shared_ptr<Router> router_;
    // The controller's way to this page's dialogs; it outlives the page while an action ends.
    std::shared_ptr<IErroInicializacaoAppUi> ui_;
    std::exception_ptr erro_;
    QString stackTrace_;
    bool corrompido_ = false;
    QWidget* content_ = nullptr;
    LoadWidget* loadWidget_ = nullptr;
    std::unique_ptr<Reaction<bool>> loadingReaction_;
};
