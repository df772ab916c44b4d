/*
 * Binds the config_nfe table to NfeConfigDto: each column has its SQL type, its constraint and the
 * way its field is written and read. Fields that need no conversion are bound by member pointer,
 * the others by a pair of lambdas that turn enums, unset values and encrypted texts into column
 * values and back. The certificate columns and the password have an empty reader, so loading a row
 * through this binding does not fill certificadoDigital. The table is built once and shared by
 * both accessors at the end.
 */
#include "modules/administrativo/nfe_config/config_nfe_schema.h"

#include "utilvano/utils/encrypt.h"

namespace NfeConfigSchema {
namespace {

using Dto = NfeConfigDto;
using schema::Convert;

// Lets the compiler deduce M from the argument. In certificado the argument is a std::optional, so
// the converter for the optional type is the one picked, without spelling it out there.
template <typename M>
QVariant to(const M& v)
{
    return Convert<M>::to(v);
}

// Certificate columns: written from the certificate record, read by the repository.
template <typename M>
schema::Access<Dto> certificado(std::optional<M> CertificadoDigitalDto::*m)
{
    // A config without a certificate record gives a null QVariant here instead of dereferencing an
    // empty optional. The empty second argument is the missing reader.
    return schema::custom<Dto>(
        [m](const Dto& r) { return r.certificadoDigital ? to((*r.certificadoDigital).*m) : QVariant(); }, {});
}

// Rows written by earlier builds hold the CSC in clear: read as it is and encrypted at the
// row's next write. A clear token that happens to pass the decryption gives bytes that are no
// token (a CSC is printable ASCII), so it is kept as it is.
QString cscGuardado(const QString& coluna)
{
    if (coluna.isEmpty()) return coluna;
    try {
        const QString claro = Encrypt::decrypt(coluna);
        // An empty result must be refused explicitly: the loop below has no character to reject in
        // it and would let it pass as a token.
        bool imprimivel = !claro.isEmpty();
        // The range leaves out the space (0x20), DEL (0x7f) and everything beyond ASCII. A result
        // such as "AB 12" is refused for its space alone, and the column's own text is returned
        // instead.
        for (const QChar c : claro) imprimivel = imprimivel && c.unicode() >= 0x21 && c.unicode() <= 0x7e;
        if (imprimivel) return claro;
    } catch (const std::exception&) {
    }
    // Reached in two ways: the decryption threw, or its result was no printable token. Both mean
    // the column is taken as clear text.
    return coluna;
}

// Access for an optional flag in an INTEGER column. Unset is written as 0, just like false, so a
// NOT NULL column gets no null, but the two can't be told apart once stored. The column's SQL
// default plays no part in such a write: an unset nfcHabilitada goes in as 0 although its column
// says DEFAULT 1.
schema::Access<Dto> flag(std::optional<bool> Dto::*m)
{
    return schema::custom<Dto>([m](const Dto& r) { return QVariant((r.*m).value_or(false) ? 1 : 0); },
                               [m](Dto& r, const QVariant& v) { r.*m = Convert<bool>::from(v); });
}

}  // namespace

const schema::Bound<NfeConfigDto>& table()
{
    const QString text = QStringLiteral("TEXT");
    const QString integer = QStringLiteral("INTEGER");
    const QString notNull = QStringLiteral("NOT NULL");
    // Built on the first call and kept for the whole run, so callers may hold the returned
    // reference. C++ makes this initialisation happen once even when threads race for it.
    static const schema::Bound<Dto> t{
        QStringLiteral("config_nfe"),
        schema::withBase<Dto>(
            QStringLiteral("config_nfe"),
            {
                // An absent password is stored as an empty text; the column never holds it in clear.
                {QStringLiteral("senha"), text, notNull,
                 schema::custom<Dto>(
                     [](const Dto& r) {
                         // A missing certificate record and a record without a password end in the
                         // same empty text, so the column can't tell which of them it was.
                         const QString clear = r.certificadoDigital ? r.certificadoDigital->senha.value_or(QString()) : QString();
                         return QVariant(Encrypt::encrypt(clear));
                     },
                     {})},
                {QStringLiteral("vencimento"), text, {}, certificado(&CertificadoDigitalDto::vencimento)},
                {QStringLiteral("sujeito"), text, {}, certificado(&CertificadoDigitalDto::sujeito)},
                {QStringLiteral("certificado_digital_arquivo"), QStringLiteral("BLOB"), notNull,
                 certificado(&CertificadoDigitalDto::certificadoDigitalArquivo)},
                {QStringLiteral("id_csc"), integer, notNull,
                 schema::custom<Dto>([](const Dto& r) { return QVariant(r.idCsc.value_or(0)); },
                                     [](Dto& r, const QVariant& v) { r.idCsc = Convert<std::optional<int>>::from(v); })},
                // The CSC signs every NFC-e QR code: stored encrypted like the password.
                {QStringLiteral("csc"), text, notNull,
                 schema::custom<Dto>([](const Dto& r) { return QVariant(Encrypt::encrypt(r.csc.value_or(QString()))); },
                                     [](Dto& r, const QVariant& v) {
                                         // Converted to an optional first, so that only a value
                                         // that is present goes on to be decrypted.
                                         r.csc = Convert<std::optional<QString>>::from(v);
                                         if (r.csc) r.csc = cscGuardado(*r.csc);
                                     })},
                {QStringLiteral("motivo_cancelamento_nfce"), text, notNull,
                 schema::custom<Dto>(
                     [](const Dto& r) { return QVariant(r.motivoCancelamentoNfce.value_or(QStringLiteral("Operação cancelada pelo cliente"))); },
                     [](Dto& r, const QVariant& v) { r.motivoCancelamentoNfce = Convert<std::optional<QString>>::from(v); })},
                {QStringLiteral("tipo_emissao_nfce"), integer, notNull,
                 schema::custom<Dto>(
                     [](const Dto& r) { return r.tipoEmissaoNfce ? QVariant(NfeConfigEnums::value(*r.tipoEmissaoNfce)) : QVariant(); },
                     [](Dto& r, const QVariant& v) {
                         // The stored number goes through the lookup and is not cast to the enum,
                         // which would accept numbers that have no enumerator.
                         r.tipoEmissaoNfce = NfeConfigEnums::tipoEmissaoByValue(Convert<std::optional<qint64>>::from(v));
                     })},
                {QStringLiteral("justificativa_contingencia_nfce"), text, notNull, &Dto::justificativaContingenciaNfce},
                {QStringLiteral("serie_nfce"), integer, notNull, &Dto::serieNfce},
                {QStringLiteral("ultimo_numero_nfce"), integer, notNull, &Dto::ultimoNumeroNfce},
                {QStringLiteral("data_hora_entrada_em_contingencia"), text, {}, &Dto::dataHoraEntradaEmContingencia},
                {QStringLiteral("ambiente"), integer, QStringLiteral("NOT NULL DEFAULT 1"),
                 schema::custom<Dto>(
                     [](const Dto& r) { return r.ambiente ? QVariant(NfeConfigEnums::value(*r.ambiente)) : QVariant(); },
                     [](Dto& r, const QVariant& v) {
                         // A null column reads as producao, which agrees with the column's DEFAULT
                         // 1, the value of that enumerator. Any other content is left to the
                         // lookup.
                         r.ambiente = v.isNull() ? std::optional(EnumAmbiente::producao)
                                                 : NfeConfigEnums::ambienteByValue(v.toLongLong());
                     })},
                {QStringLiteral("nfc_habilitada"), integer, QStringLiteral("NOT NULL DEFAULT 1"), flag(&Dto::nfcHabilitada)},
                {QStringLiteral("informacoes_pos_habilitado"), integer, QStringLiteral("NOT NULL DEFAULT 0"),
                 &Dto::informacoesPosHabilitado},
                {QStringLiteral("obrigatorio_informar_instituicao_financeira"), integer, QStringLiteral("NOT NULL DEFAULT 0"),
                 flag(&Dto::obrigatorioInformarInstituicaoFinanceira)},
                {QStringLiteral("obrigatorio_informar_bandeira_cartao"), integer, QStringLiteral("NOT NULL DEFAULT 0"),
                 flag(&Dto::obrigatorioInformarBandeiraCartao)},
                {QStringLiteral("obrigatorio_informar_numero_autorizacao"), integer, QStringLiteral("NOT NULL DEFAULT 0"),
                 flag(&Dto::obrigatorioInformarNumeroAutorizacao)},
                {QStringLiteral("uuid_certificado_digital"), text, {}, &Dto::uuidCertificadoDigital},
                {QStringLiteral("imprimir_comprovante_nao_fiscal"), integer, QStringLiteral("NOT NULL DEFAULT 0"),
                 flag(&Dto::imprimirComprovanteNaoFiscal)},
                {QStringLiteral("serie_nfe"), integer, notNull, &Dto::serieNfe},
                {QStringLiteral("ultimo_numero_nfe"), integer, notNull, &Dto::ultimoNumeroNfe},
                {QStringLiteral("informacoes_adicionais"), text, {}, &Dto::informacoesAdicionais},
                {QStringLiteral("codigo_regime_tributario"), integer, QStringLiteral("NOT NULL DEFAULT 1"),
                 schema::custom<Dto>(
                     [](const Dto& r) { return QVariant(NfeConfigEnums::value(r.codigoRegimeTributario)); },
                     [](Dto& r, const QVariant& v) {
                         // Unlike the other enums here, this field is written without a check for
                         // a missing value, so the DTO must hold a regime at all times.
                         r.codigoRegimeTributario = NfeConfigEnums::crtByValue(Convert<std::optional<qint64>>::from(v));
                     })},
                {QStringLiteral("versao_qrcode"), text, QStringLiteral("NOT NULL DEFAULT '3'"),
                 schema::custom<Dto>(
                     [](const Dto& r) { return r.versaoQrCode ? QVariant(NfeConfigEnums::value(*r.versaoQrCode)) : QVariant(); },
                     [](Dto& r, const QVariant& v) {
                         // This enum is stored as text, hence the QString where the others read a
                         // qint64 and the quoted '3' in the column's default.
                         r.versaoQrCode = NfeConfigEnums::versaoQrCodeByValue(Convert<std::optional<QString>>::from(v));
                     })},
                {QStringLiteral("emitir_nfe_automaticamente_para_pessoa_juridica"), integer, QStringLiteral("NOT NULL DEFAULT 1"),
                 flag(&Dto::emitirNFeAutomaticamenteParaPessoaJuridica)},
            })};
    return t;
}

}  // namespace NfeConfigSchema

// The same table for code that works on schema::Table and needs no knowledge of the DTO.
const schema::Table& configNfeTable() { return NfeConfigSchema::table(); }
