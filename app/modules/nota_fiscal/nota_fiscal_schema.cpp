/*
 * Maps NotaFiscalDto to the nota_fiscal table: for each column its name, SQL type, constraint and
 * the way to read it from and write it to the object. Plain fields are bound by member pointer,
 * while the model, the status, the device and the XML exchanges go through accessor pairs that
 * convert the value or reach into a nested struct. The table is built on the first call of table()
 * and shared from then on, and notaFiscalTable() hands out the same object under its general
 * schema::Table type. The two index statements travel with it.
 */
#include "modules/nota_fiscal/nota_fiscal_schema.h"

#include "shared/exceptions/app_exception.h"

namespace NotaFiscalSchema {
namespace {

using Dto = NotaFiscalDto;
using schema::Convert;

// Binds a column to a field one level down, inside one of the note's two exchanges with the
// authority. The first pointer picks the exchange (autorizacao or cancelamento) and the second the
// field in it, so xmlEnviado serves both xml_enviado_autorizacao and xml_enviado_cancelamento
// without separate accessors.
template <typename M>
schema::Access<Dto> troca(DadosEnvioNotaFiscal Dto::*dados, std::optional<M> DadosEnvioNotaFiscal::*m)
{
    // The member pointers are captured by value because the lambdas outlive this call inside the
    // static table. A capture by reference would dangle.
    return schema::custom<Dto>([dados, m](const Dto& r) { return Convert<std::optional<M>>::to((r.*dados).*m); },
                               [dados, m](Dto& r, const QVariant& v) { (r.*dados).*m = Convert<std::optional<M>>::from(v); });
}

}  // namespace

const schema::Bound<NotaFiscalDto>& table()
{
    const QString text = QStringLiteral("TEXT");
    const QString integer = QStringLiteral("INTEGER");
    const QString blob = QStringLiteral("BLOB");
    const QString notNull = QStringLiteral("NOT NULL");
    // A function-local static is initialised once, even with several threads calling at the same
    // time, and later calls return that object. Mind the situacao column: it is declared NOT NULL
    // while its getter gives a null QVariant for a note without a status, so a note needs a status
    // before it is stored.
    static const schema::Bound<Dto> t{
        QStringLiteral("nota_fiscal"),
        schema::withBase<Dto>(
            QStringLiteral("nota_fiscal"),
            {
                {QStringLiteral("modelo"), text, notNull,
                 schema::custom<Dto>([](const Dto& r) { return QVariant(Modelo::codigo(r.modelo)); },
                                     [](Dto& r, const QVariant& v) {
                                         // A model code that getByModelo does not know stops the
                                         // read with an exception, instead of leaving the DTO with
                                         // whatever model it had before. The setter assigns
                                         // r.modelo after the test for that reason.
                                         const auto m = Modelo::getByModelo(Convert<std::optional<QString>>::from(v));
                                         if (!m) throw AppException(QStringLiteral("Modelo \"%1\" não encontrado.").arg(v.toString()));
                                         r.modelo = *m;
                                     })},
                {QStringLiteral("is_ambiente_producao"), integer, {}, &Dto::ambienteProducao},
                {QStringLiteral("chave_acesso"), text, notNull, &Dto::chaveAcesso},
                {QStringLiteral("serie"), integer, notNull, &Dto::serie},
                {QStringLiteral("numero"), integer, notNull, &Dto::numero},
                {QStringLiteral("data_hora_emissao"), text, notNull, &Dto::dataHoraEmissao},
                {QStringLiteral("cnf"), text, notNull, &Dto::cnf},
                {QStringLiteral("valor_total"), QStringLiteral("REAL"), notNull, &Dto::valorTotal},
                {QStringLiteral("xml_enviado_autorizacao"), blob, {}, troca(&Dto::autorizacao, &DadosEnvioNotaFiscal::xmlEnviado)},
                {QStringLiteral("xml_retornado_autorizacao"), blob, {}, troca(&Dto::autorizacao, &DadosEnvioNotaFiscal::xmlRetornado)},
                {QStringLiteral("protocolo_autorizacao"), integer, {}, troca(&Dto::autorizacao, &DadosEnvioNotaFiscal::protocolo)},
                {QStringLiteral("c_msg"), text, {}, &Dto::cMsg},
                {QStringLiteral("x_msg"), text, {}, &Dto::xMsg},
                {QStringLiteral("xml_enviado_cancelamento"), blob, {}, troca(&Dto::cancelamento, &DadosEnvioNotaFiscal::xmlEnviado)},
                {QStringLiteral("xml_retornado_cancelamento"), blob, {},
                 troca(&Dto::cancelamento, &DadosEnvioNotaFiscal::xmlRetornado)},
                {QStringLiteral("protocolo_cancelamento"), integer, {}, troca(&Dto::cancelamento, &DadosEnvioNotaFiscal::protocolo)},
                {QStringLiteral("situacao"), integer, notNull,
                 schema::custom<Dto>(
                     [](const Dto& r) { return r.situacao ? QVariant(SituacaoNotaFiscal::valor(*r.situacao)) : QVariant(); },
                     [](Dto& r, const QVariant& v) { r.situacao = SituacaoNotaFiscal::getByValue(Convert<std::optional<qint64>>::from(v)); })},
                {QStringLiteral("is_offline"), integer, {}, &Dto::offline},
                {QStringLiteral("is_pendente"), integer, {}, &Dto::pendente},
                {QStringLiteral("is_arquivada"), integer, {}, &Dto::arquivada},
                {QStringLiteral("id_dispositivo"), text, notNull,
                 schema::custom<Dto>([](const Dto& r) { return QVariant(r.idDispositivo); },
                                     [](Dto& r, const QVariant& v) { r.idDispositivo = Convert<QString>::from(v); })},
                {QStringLiteral("id_nota_fiscal_substituta"), text, {}, &Dto::idNotaFiscalSubstituta},
                {QStringLiteral("id_nota_fiscal_referenciada"), text, {}, &Dto::idNotaFiscalReferenciada},
                {QStringLiteral("n_rec"), text, {}, &Dto::nRec},
            }),
        {},
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nota_fiscal_id_nota_fiscal_referenciada ON "
                        "nota_fiscal(id_nota_fiscal_referenciada)"),
         // The last number of a series is read at every issue: without it that is a full scan.
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nota_fiscal_serie_modelo_numero ON nota_fiscal(serie, modelo, numero)")}};
    return t;
}

}  // namespace NotaFiscalSchema

const schema::Table& notaFiscalTable() { return NotaFiscalSchema::table(); }
