#pragma once

#include <exception>

#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "utilvano/exceptions/app_exception.h"

// The order of one print point could not be printed: the inner error's text (which names the
// configured address) and the point, so the screens can lead to its settings.
class PontoImpressaoException : public AppException {
public:
    PontoImpressaoException(QString mensagem, std::exception_ptr erro, PontoImpressaoConfigDto pontoImpressao)
        : AppException(std::move(mensagem)), erro(std::move(erro)), pontoImpressao(std::move(pontoImpressao))
    {
    }

    std::exception_ptr erro;
    PontoImpressaoConfigDto pontoImpressao;
};
