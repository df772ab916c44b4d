/*
 * Converts issued invoices and voided number ranges between their DTOs and the synchronisation
 * JSON. Both readers collect everything in locals and assign the device id and the record last, so
 * a refused payload does not leave a half-filled contract. The two contracts differ in how the
 * model travels: as code text for an invoice and as an integer for a voided range, each with its
 * own error for an unknown model. XML and protocol fields go through the shared sinc::xml and
 * sinc::protocolo helpers in both directions.
 */
#include "modules/administrativo/sincronizacao/submodules/nota_fiscal/nota_fiscal_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_config_json.h"

using sinc::Json;

void NotaFiscalContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    NotaFiscalDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    // The DTO holds the device id as plain text, empty when absent, while the contract keeps the
    // optional. toJson writes the contract's copy, so changing only the DTO's one does not alter
    // the output.
    r.idDispositivo = dispositivo.value_or(QString());
    const std::optional<QString> codigo = in.texto("modelo");
    // A missing model is looked up as "65", while a present one is looked up as received: "55"
    // stays "55", and an unknown code yields no value and is refused on the next line.
    const std::optional<EnumModelo> modelo = Modelo::getByModelo(codigo.value_or(QStringLiteral("65")));
    // falha has to leave by exception here, because the next statement dereferences the optional.
    if (!modelo) in.falha("modelo", QStringLiteral("modelo de nota fiscal não reconhecido"));
    r.modelo = *modelo;
    r.ambienteProducao = in.booleanoObrigatorio("ambienteProducao");
    r.chaveAcesso = in.textoObrigatorio("chaveAcesso");
    r.serie = in.int32Obrigatorio("serie");
    r.numero = in.int32Obrigatorio("numero");
    r.dataHoraEmissao = in.dataHora("dataHoraEmissao");
    r.cnf = in.textoObrigatorio("cnf");
    r.valorTotal = in.realObrigatorio("valorTotal");
    r.autorizacao.xmlEnviado = sinc::xml(in, "xmlEnviadoAutorizacao");
    r.autorizacao.xmlRetornado = sinc::xml(in, "xmlRetornadoAutorizacao");
    r.autorizacao.protocolo = sinc::protocolo(in, "protocoloAutorizacao", true);
    r.cMsg = in.texto("cMsg");
    r.xMsg = in.texto("xMsg");
    r.cancelamento.xmlEnviado = sinc::xml(in, "xmlEnviadoCancelamento");
    r.cancelamento.xmlRetornado = sinc::xml(in, "xmlRetornadoCancelamento");
    r.cancelamento.protocolo = sinc::protocolo(in, "protocoloCancelamento", true);
    // The situation may be missing, in which case the DTO keeps an empty optional instead of a
    // default state.
    r.situacao = in.enumeracao<EnumSituacaoNotaFiscal>("situacao", [](int v) { return SituacaoNotaFiscal::getByValue(v); });
    r.offline = in.booleanoObrigatorio("offline");
    r.pendente = in.booleanoObrigatorio("pendente");
    r.arquivada = in.booleanoObrigatorio("arquivada");
    r.idNotaFiscalSubstituta = in.texto("idNotaFiscalSubstituta");
    r.idNotaFiscalReferenciada = in.texto("idNotaFiscalReferenciada");
    r.nRec = in.texto("nRec");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json NotaFiscalContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "modelo", "ambienteProducao",
                            "chaveAcesso", "serie", "numero", "dataHoraEmissao", "cnf", "valorTotal",
                            "xmlEnviadoAutorizacao", "xmlRetornadoAutorizacao", "protocoloAutorizacao", "cMsg", "xMsg",
                            "xmlEnviadoCancelamento", "xmlRetornadoCancelamento", "protocoloCancelamento", "situacao",
                            "offline", "pendente", "arquivada", "idNotaFiscalSubstituta", "idNotaFiscalReferenciada",
                            "nRec"},
                           idDispositivo);
    const NotaFiscalDto& r = *record;
    sinc::Escritor out;
    // This block has no "dataHoraUltimaAlteracao", and the key list for a missing record leaves it
    // out as well.
    out.base(r.base, idDispositivo);
    out.texto("modelo", Modelo::codigo(r.modelo));
    out.booleano("ambienteProducao", r.ambienteProducao);
    out.texto("chaveAcesso", r.chaveAcesso);
    out.inteiro("serie", r.serie);
    out.inteiro("numero", r.numero);
    out.dataHora("dataHoraEmissao", r.dataHoraEmissao);
    out.texto("cnf", r.cnf);
    out.real("valorTotal", r.valorTotal);
    // The writer was built without a contract name, so kNome is passed along here; on reading, the
    // Leitor already has it.
    sinc::xml(out, kNome, "xmlEnviadoAutorizacao", r.autorizacao.xmlEnviado);
    sinc::xml(out, kNome, "xmlRetornadoAutorizacao", r.autorizacao.xmlRetornado);
    sinc::protocolo(out, "protocoloAutorizacao", r.autorizacao.protocolo);
    out.texto("cMsg", r.cMsg);
    out.texto("xMsg", r.xMsg);
    sinc::xml(out, kNome, "xmlEnviadoCancelamento", r.cancelamento.xmlEnviado);
    sinc::xml(out, kNome, "xmlRetornadoCancelamento", r.cancelamento.xmlRetornado);
    sinc::protocolo(out, "protocoloCancelamento", r.cancelamento.protocolo);
    // The explicit optional gives both branches of the conditional a common type; an invoice
    // without situation passes nullopt, so the key still takes its place in the order.
    out.inteiro("situacao", r.situacao ? std::optional<qint64>(SituacaoNotaFiscal::valor(*r.situacao)) : std::nullopt);
    out.booleano("offline", r.offline);
    out.booleano("pendente", r.pendente);
    out.booleano("arquivada", r.arquivada);
    out.texto("idNotaFiscalSubstituta", r.idNotaFiscalSubstituta);
    out.texto("idNotaFiscalReferenciada", r.idNotaFiscalReferenciada);
    out.texto("nRec", r.nRec);
    return out.pronto();
}

// Reads the model ahead of the base block and the device id, so a payload with several faults is
// reported for its model first. The rest follows the usual pattern of locals first and members
// last.
void NotaFiscalInutilizacaoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    // The model first, with its own message: the value as received, "null" when missing.
    const Json* m = in.valor("modelo");
    // Only a JSON integer passes, signed or unsigned: 65 is accepted, while "65" as text and 65.0
    // as a floating-point number are refused here. The invoice contract, by contrast, expects the
    // text form.
    if (m && !m->is_number_integer()) in.falha("modelo", QStringLiteral("esperado um número inteiro"));
    // An unsigned number above INT64_MAX does not fit the signed lookup type, so -1 is looked up
    // in its place. For example 9223372036854775808, one past the limit, becomes -1 and matches no
    // model, while 65 goes through unchanged.
    const std::optional<EnumModelo> modelo =
        m ? Modelo::getByValue(m->is_number_unsigned() && m->get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                                   ? std::optional<qint64>(-1)
                                   : std::optional<qint64>(m->get<std::int64_t>()))
          : std::nullopt;
    // The message prints the JSON value and not the converted number, so an oversized integer
    // appears as it was received. A value of 70 gives Modelo "70", and a missing key gives Modelo
    // "null".
    if (!modelo)
        throw AppException(QStringLiteral("Modelo \"%1\" para a nota fiscal não reconhecido.")
                               .arg(m ? QString::fromStdString(m->dump()) : QStringLiteral("null")));
    NotaFiscalInutilizacaoDto r;
    r.modelo = *modelo;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idDispositivo = dispositivo.value_or(QString());
    r.numeracaoInicial = in.int32Obrigatorio("numeracaoInicial");
    r.numeracaoFinal = in.int32Obrigatorio("numeracaoFinal");
    r.serie = in.int32Obrigatorio("serie");
    r.justificativa = in.textoObrigatorio("justificativa");
    r.dataInutilizacao = in.dataHora("dataInutilizacao");
    r.dataRecebimento = in.dataHora("dataRecebimento");
    // The sending data is assembled and stored even if its parts are missing, so after a read
    // r.autorizacao holds a value.
    DadosEnvioNotaFiscal envio;
    envio.xmlEnviado = sinc::xml(in, "xmlEnviado");
    envio.xmlRetornado = sinc::xml(in, "xmlRetornado");
    envio.protocolo = sinc::protocolo(in, "protocolo", false);
    r.autorizacao = std::move(envio);
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json NotaFiscalInutilizacaoContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "numeracaoInicial",
                            "numeracaoFinal", "modelo", "serie", "justificativa", "dataInutilizacao", "dataRecebimento",
                            "xmlEnviado", "xmlRetornado", "protocolo"},
                           idDispositivo);
    const NotaFiscalInutilizacaoDto& r = *record;
    // A DTO may come without sending data; an empty DadosEnvioNotaFiscal then stands in, so the
    // two XML keys and the protocol are written by the same calls and the key order does not
    // change.
    const DadosEnvioNotaFiscal envio = r.autorizacao.value_or(DadosEnvioNotaFiscal{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.inteiro("numeracaoInicial", r.numeracaoInicial);
    out.inteiro("numeracaoFinal", r.numeracaoFinal);
    // The numeric value is written here, matching the integer that fromJson demands, and not the
    // code text used for an invoice.
    out.inteiro("modelo", Modelo::valor(r.modelo));
    out.inteiro("serie", r.serie);
    out.texto("justificativa", r.justificativa);
    out.dataHora("dataInutilizacao", r.dataInutilizacao);
    out.dataHora("dataRecebimento", r.dataRecebimento);
    sinc::xml(out, kNome, "xmlEnviado", envio.xmlEnviado);
    sinc::xml(out, kNome, "xmlRetornado", envio.xmlRetornado);
    sinc::protocolo(out, "protocolo", envio.protocolo);
    return out.pronto();
}
