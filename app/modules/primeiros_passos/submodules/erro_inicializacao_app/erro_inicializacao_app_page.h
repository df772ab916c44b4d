#pragma once

#include <exception>
#include <memory>

#include <QMetaType>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_service.h"

// What a failed start shows: the failure, and the ways out that need no working start-up.
Q_DECLARE_METATYPE(std::exception_ptr)

class ErroInicializacaoAppPage : public QWidget {
    Q_OBJECT
public:
    ErroInicializacaoAppPage(std::shared_ptr<ErroInicializacaoAppService> service, std::exception_ptr erro,
                             QString stackTrace, QWidget* parent = nullptr);
    static QString erroDisplay(std::exception_ptr erro);
    bool erroBancoCorrompido() const { return corrompido_; }
    // Runs the repair behind the loading dialog, reports it and restarts the application.
    QCoro::Task<void> restaurarBancoDeDadosCorrompido();

private:
    QCoro::Task<bool> dialogAlertaRestauracao(int quantidade);
    std::shared_ptr<ErroInicializacaoAppService> service_;
    std::exception_ptr erro_;
    QString stackTrace_;
    bool corrompido_ = false;
};
