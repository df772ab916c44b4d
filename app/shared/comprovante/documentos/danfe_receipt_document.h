#pragma once

#include <optional>

#include <QDateTime>

#include "fiskaro/src/nfe/nfe.h"
#include "modules/app_config/app_config_dto.h"
#include "shared/comprovante/comprovante_documento.h"

// The NFC-e's DANFE on the receipt printer: gathers company, printer and note and lets
// ComprovanteDanfe lay it out, cut and print once.
class ComprovanteDANFE : public ComprovanteDocumento {
public:
    ComprovanteDANFE(DadosEmpresaDto dadosEmpresa, ImpressoraConfigDto impressoraConfig, bool logoHabilitada, fiskaro::NFe nfe,
                     QString protocolo, QDateTime dataAutorizacao, AppConfigDto appConfig, std::optional<bool> viaConsumidor,
                     QString mensagemFisco, QString observacao, std::optional<int> numeroAtendimento);
    QCoro::Task<void> build();

private:
    fiskaro::NFe nfe_;
    QString protocolo_;
    QDateTime dataAutorizacao_;
    AppConfigDto appConfig_;
    std::optional<bool> viaConsumidor_;
    QString mensagemFisco_;
    QString observacao_;
    std::optional<int> numeroAtendimento_;
};
