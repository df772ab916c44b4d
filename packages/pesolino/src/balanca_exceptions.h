#pragma once

#include "utilvano/exceptions/app_exception.h"

// The failures of a reading; each one's text is the message the caller shows unchanged.
class BalancaException : public AppException {
public:
    using AppException::AppException;
};

// Nothing was waiting after the request and the pause; retried inside lerPeso.
class BalancaNoDataAvailableException : public BalancaException {
public:
    BalancaNoDataAvailableException();
    static QString texto();
};

// No port was found, or the port could not be opened.
class LeituraBalancaErroPorta : public AppException {
public:
    LeituraBalancaErroPorta();
    static QString texto();
};

// The scale answered something that is no weight; carries what it answered.
class LeituraBalancaException : public AppException {
public:
    LeituraBalancaException(const QString& mensagem, const QString& valor);
    const QString& mensagem() const { return mensagem_; }
    const QString& valor() const { return valor_; }

private:
    QString mensagem_;
    QString valor_;
};

// The scale says the weight is still moving; retried inside lerPeso.
class LeituraBalancaPesoInstavelException : public AppException {
public:
    LeituraBalancaPesoInstavelException();
};

namespace textos_balanca {
// A byte above 127, or no answer worth retrying: most likely the wrong line speed.
QString baudRate();
QString semPeso();
// The port refused a line setting.
QString configuracaoRecusada();
// The port failed while writing or reading (unplugged, hung up).
QString falhaComunicacao();
QString stopBitsNaoSuportados();
}  // namespace textos_balanca
