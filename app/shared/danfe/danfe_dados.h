#pragma once

#include <optional>

#include <QString>

#include "fiskaro/src/nfe/nfe.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"

// What a DANFE draws: the parsed document and the texts printed beside it. The blocks of the
// form read these; the request (danfe.h) lays them out.
struct DanfeDados {
    fiskaro::NFe nfe;
    std::optional<fiskaro::InfProt> protocolo;
    QString fonteNcm;
    std::optional<QString> observacao;
    std::optional<QString> mensagemFisco;
    std::optional<int> numeroAtendimento;

    // "55" or "65"; throws AppException "Modelo não implementado." for anything else.
    static QString modelo(const fiskaro::NFe& nfe);
};
