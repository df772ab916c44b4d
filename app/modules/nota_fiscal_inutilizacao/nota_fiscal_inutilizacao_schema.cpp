/*
 * Maps the record of a void to its table, column by column. Plain fields are bound by member
 * pointer; the model, the device and the three parts of `autorizacao` go through custom readers
 * and writers. Those three parts sit in separate columns but share one optional struct, which each
 * of their readers creates if needed.
 */
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_schema.h"

namespace NotaFiscalInutilizacaoSchema {
namespace {

using Dto = NotaFiscalInutilizacaoDto;
using schema::Convert;

// Binds one member of the optional `autorizacao` to a column. Writing a record without it stores
// nulls. After reading, the struct is present even for a void that was never sent, so code must
// test xmlEnviado or xmlRetornado and not the struct itself.
template <typename M>
schema::Access<Dto> envio(std::optional<M> DadosEnvioNotaFiscal::*m)
{
    return schema::custom<Dto>([m](const Dto& r) { return r.autorizacao ? Convert<std::optional<M>>::to((*r.autorizacao).*m) : QVariant(); },
                               [m](Dto& r, const QVariant& v) {
                                   // Always built, even when the three columns are empty.
                                   if (!r.autorizacao) r.autorizacao = DadosEnvioNotaFiscal{};
                                   (*r.autorizacao).*m = Convert<std::optional<M>>::from(v);
                               });
}

}  // namespace

const schema::Bound<NotaFiscalInutilizacaoDto>& table()
{
    const QString integer = QStringLiteral("INTEGER");
    const QString text = QStringLiteral("TEXT");
    const QString blob = QStringLiteral("BLOB");
    const QString notNull = QStringLiteral("NOT NULL");
    // Built once, on the first call, and shared from then on, so the returned reference stays
    // valid. The unique keys cover only the two ends: with 120 to 125 stored they stop 120 to 130
    // and 110 to 125, but not 121 to 124, which the repository's overlap query has to catch. They
    // also count rows marked deleted.
    static const schema::Bound<Dto> t{
        QStringLiteral("nota_fiscal_inutilizacao"),
        schema::withBase<Dto>(
            QStringLiteral("nota_fiscal_inutilizacao"),
            {
                {QStringLiteral("numeracao_inicial"), integer, notNull, &Dto::numeracaoInicial},
                {QStringLiteral("numeracao_final"), integer, notNull, &Dto::numeracaoFinal},
                {QStringLiteral("modelo"), integer, notNull,
                 schema::custom<Dto>([](const Dto& r) { return QVariant(Modelo::valor(r.modelo)); },
                                     [](Dto& r, const QVariant& v) {
                                         const auto m = Modelo::getByValue(Convert<std::optional<qint64>>::from(v));
                                         // An unknown model fails the read; without this the
                                         // record would keep its default and pass for an NFC-e.
                                         if (!m) throw AppException(QStringLiteral("Modelo \"%1\" não encontrado.").arg(v.toString()));
                                         r.modelo = *m;
                                     })},
                {QStringLiteral("serie"), integer, notNull, &Dto::serie},
                {QStringLiteral("justificativa"), text, notNull, &Dto::justificativa},
                {QStringLiteral("data_inutilizacao"), text, notNull, &Dto::dataInutilizacao},
                {QStringLiteral("data_recebimento"), text, {}, &Dto::dataRecebimento},
                {QStringLiteral("xml_enviado"), blob, {}, envio(&DadosEnvioNotaFiscal::xmlEnviado)},
                {QStringLiteral("xml_retornado"), blob, {}, envio(&DadosEnvioNotaFiscal::xmlRetornado)},
                {QStringLiteral("protocolo"), integer, {}, envio(&DadosEnvioNotaFiscal::protocolo)},
                {QStringLiteral("id_dispositivo"), text, notNull,
                 schema::custom<Dto>([](const Dto& r) { return QVariant(r.idDispositivo); },
                                     [](Dto& r, const QVariant& v) { r.idDispositivo = Convert<QString>::from(v); })},
            }),
        {QStringLiteral("CONSTRAINT nota_fiscal_serie_modelo_numeracao_inicial_ukey UNIQUE (serie, modelo, numeracao_inicial)"),
         QStringLiteral("CONSTRAINT nota_fiscal_serie_modelo_numeracao_final_ukey UNIQUE (serie, modelo, numeracao_final)")}};
    return t;
}

}  // namespace NotaFiscalInutilizacaoSchema

// Gives the same single table object through its general type, for code that needs the definition
// but not the record type.
const schema::Table& notaFiscalInutilizacaoTable() { return NotaFiscalInutilizacaoSchema::table(); }
