/*
 * Turns three fiscal records (the NF-e settings, the DF-e query state and a CPF or CNPJ allowed to
 * fetch XML) into JSON and back. Each fromJson fills a local DTO through a sinc::Leitor and
 * assigns idDispositivo and record only once the last key is read, so a read that fails leaves the
 * contract as it was. Each toJson writes through a sinc::Escritor in a fixed key order; without a
 * record it gives the same keys, in the same order, through sinc::nulos. A key added to a writer
 * therefore belongs in its nulos list too.
 */
#include "modules/administrativo/sincronizacao/submodules/config_fiscal/config_fiscal_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_config_json.h"
#include "utilvano/utils/encrypt.h"

using sinc::Json;

void NfeConfigContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    NfeConfigDto r;  // the device-local fields keep their defaults
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.versaoQrCode = NfeConfigEnums::versaoQrCodeByValue(in.texto("versaoQrCode"));
    r.idCsc = in.int32("idCsc");
    r.csc = in.texto("csc");
    CertificadoDigitalDto certificado;
    // An absent password leaves certificado.senha empty without an error; one that is present must
    // decrypt, because the DTO holds the plain text that toJson encrypts again.
    if (const std::optional<QString> senha = in.texto("senha")) {
        try {
            certificado.senha = Encrypt::decrypt(*senha);
        } catch (const AppException&) {
            in.falha("senha", QStringLiteral("a senha do certificado não pôde ser descriptografada"));
        }
    }
    certificado.sujeito = in.texto("sujeito");
    certificado.vencimento = in.dataHora("vencimento");
    certificado.certificadoDigitalArquivo = in.base64("certificadoDigitalArquivo");
    // Set even when no certificate key came, so after a read the optional being filled does not
    // show that a certificate exists; test the fields inside it.
    r.certificadoDigital = std::move(certificado);
    r.uuidCertificadoDigital = in.texto("uuidCertificadoDigital");
    r.imprimirComprovanteNaoFiscal = in.booleanoOu("imprimirComprovanteNaoFiscal", false);
    r.motivoCancelamentoNfce = in.texto("motivoCancelamentoNfce");
    r.informacoesAdicionais = in.texto("informacoesAdicionais");
    // The tax regime has no fallback: a missing code fails the read, whereas the flags read before
    // and after it become false.
    r.codigoRegimeTributario = NfeConfigEnums::crtByValue(in.inteiroObrigatorio("codigoRegimeTributario"));
    r.emitirNFeAutomaticamenteParaPessoaJuridica = in.booleanoOu("emitirNFeAutomaticamenteParaPessoaJuridica", false);
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json NfeConfigContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "versaoQrCode", "idCsc", "csc",
                            "senha", "sujeito", "vencimento", "certificadoDigitalArquivo", "uuidCertificadoDigital",
                            "imprimirComprovanteNaoFiscal", "motivoCancelamentoNfce", "informacoesAdicionais",
                            "codigoRegimeTributario", "emitirNFeAutomaticamenteParaPessoaJuridica"},
                           idDispositivo);
    const NfeConfigDto& r = *record;
    // A record without a certificate is written from an empty one, so the four certificate keys
    // stay in the output and its shape does not change.
    const CertificadoDigitalDto certificado = r.certificadoDigital.value_or(CertificadoDigitalDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("versaoQrCode", r.versaoQrCode ? std::optional<QString>(NfeConfigEnums::value(*r.versaoQrCode)) : std::nullopt);
    out.inteiro("idCsc", r.idCsc);
    out.texto("csc", r.csc);
    out.texto("senha", certificado.senha ? std::optional<QString>(Encrypt::encrypt(*certificado.senha)) : std::nullopt);
    out.texto("sujeito", certificado.sujeito);
    out.dataHora("vencimento", certificado.vencimento);
    out.base64("certificadoDigitalArquivo", certificado.certificadoDigitalArquivo);
    out.texto("uuidCertificadoDigital", r.uuidCertificadoDigital);
    out.booleano("imprimirComprovanteNaoFiscal", r.imprimirComprovanteNaoFiscal);
    // A record without a reason goes out with the default text, so reading the output back gives a
    // reason where there was none: writing and reading are not exact inverses here.
    out.texto("motivoCancelamentoNfce", r.motivoCancelamentoNfce.value_or(kMotivoCancelamentoPadrao));
    out.texto("informacoesAdicionais", r.informacoesAdicionais);
    out.inteiro("codigoRegimeTributario", NfeConfigEnums::value(r.codigoRegimeTributario));
    out.booleano("emitirNFeAutomaticamenteParaPessoaJuridica", r.emitirNFeAutomaticamenteParaPessoaJuridica);
    return out.pronto();
}

void DfeConfigContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    DfeConfigDto r;
    r.base = in.base();
    r.ultNSU = in.inteiroObrigatorio("ultNSU");
    r.maxNSU = in.inteiroObrigatorio("maxNSU");
    r.dataHoraProximaConsulta = in.dataHoraObrigatoria("dataHoraProximaConsulta");
    // Assigned straight to the member because it is the last read: a missing key fails before the
    // assignment, and both members keep their old values.
    idDispositivo = in.textoObrigatorio("idDispositivo");
    record = std::move(r);
}

Json DfeConfigContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "dataHoraUltimaAlteracao", "ultNSU", "maxNSU",
                            "dataHoraProximaConsulta", "idDispositivo"},
                           idDispositivo);
    const DfeConfigDto& r = *record;
    sinc::Escritor out;
    // No device id is passed here, so idDispositivo is written on its own, after the other keys.
    sinc::baseComAlteracao(out, r.base);
    out.inteiro("ultNSU", r.ultNSU);
    out.inteiro("maxNSU", r.maxNSU);
    out.dataHora("dataHoraProximaConsulta", r.dataHoraProximaConsulta);
    out.texto("idDispositivo", idDispositivo);
    return out.pronto();
}

void AutorizacaoObterXmlContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    AutorizacaoObterXmlDto r;
    r.base = in.base();
    // Held in a local because a missing cpfCnpj fails the read on the next line, and the new
    // device id must not end up beside the old record.
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.cpfCnpj = in.textoObrigatorio("cpfCnpj");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json AutorizacaoObterXmlContract::toJson() const
{
    if (!record) return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "cpfCnpj"}, idDispositivo);
    sinc::Escritor out;
    out.base(record->base, idDispositivo);
    out.texto("cpfCnpj", record->cpfCnpj);
    return out.pronto();
}
