#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "modules/administrativo/nfe_config/nfe_config_enums.h"
#include "shared/dtos/base_dto_fields.h"
#include "shared/exceptions/app_exception.h"

// The certificate inside the settings. The password is in clear here; only its column is
// encrypted. Password and file never reach a text form.
struct CertificadoDigitalDto {
    std::optional<QString> senha;
    std::optional<QDateTime> vencimento;
    std::optional<QString> sujeito;
    std::optional<QByteArray> certificadoDigitalArquivo;
};

// The one NF-e/NFC-e settings row (config_nfe).
struct NfeConfigDto {
    BaseDtoFields base;
    std::optional<CertificadoDigitalDto> certificadoDigital;
    std::optional<EnumVersaoQrCode> versaoQrCode;
    std::optional<int> idCsc;
    std::optional<QString> csc;
    std::optional<QString> motivoCancelamentoNfce;
    std::optional<EnumTipoEmissaoNfce> tipoEmissaoNfce = EnumTipoEmissaoNfce::normal;
    std::optional<QString> justificativaContingenciaNfce = QStringLiteral("Problemas técnicos ao transmitir NFC-e");
    std::optional<int> serieNfce = 0;
    std::optional<int> serieNfe = 0;
    std::optional<int> ultimoNumeroNfce = 0;
    std::optional<int> ultimoNumeroNfe = 0;
    std::optional<QDateTime> dataHoraEntradaEmContingencia;
    std::optional<EnumAmbiente> ambiente = EnumAmbiente::producao;
    std::optional<bool> nfcHabilitada = true;
    bool informacoesPosHabilitado = false;
    std::optional<bool> obrigatorioInformarInstituicaoFinanceira;
    std::optional<bool> obrigatorioInformarBandeiraCartao;
    std::optional<bool> obrigatorioInformarNumeroAutorizacao;
    std::optional<QString> uuidCertificadoDigital;
    EnumTipoCrtNotaFiscal codigoRegimeTributario = EnumTipoCrtNotaFiscal::simplesNacional;
    std::optional<bool> imprimirComprovanteNaoFiscal;
    std::optional<bool> emitirNFeAutomaticamenteParaPessoaJuridica;
    std::optional<QString> informacoesAdicionais;

    // Issuing is on only when the flag says true.
    bool habilitada() const { return nfcHabilitada.value_or(false); }
    bool emContingencia() const { return tipoEmissaoNfce == EnumTipoEmissaoNfce::contingencia; }

    // For logs: the CSC, the certificate's password and its file are left out.
    QString toString() const;
};

// An action needs the settings row and there is none.
class NFeConfigNotConfiguredException : public AppException {
public:
    NFeConfigNotConfiguredException() : AppException(QStringLiteral("NFC-e não configurada")) {}
};

// A document is to be issued while issuing is switched off.
class NfeEmissaoDesabilitadaException : public AppException {
public:
    NfeEmissaoDesabilitadaException()
        : AppException(QStringLiteral("A emissão de notas fiscais está desativada. Acesse as configurações para ativar.")) {}
};

namespace NfeConfigHelper {
// Whether a company of that state may issue NFC-e in offline contingency.
inline bool UfPodeEmitirOffline(const QString& uf) { return uf.toUpper() != QStringLiteral("CE"); }
}  // namespace NfeConfigHelper

// The code of the technical responsible a document may carry (infRespTec).
struct CSRT {
    QString idCsrt;
    QString csrt;
    QString uf;
    EnumAmbiente ambiente = EnumAmbiente::producao;
};
