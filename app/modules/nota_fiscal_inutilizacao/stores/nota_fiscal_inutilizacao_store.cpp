/*
 * Moves a void between its observable store and its DTO, and builds the stores. A DTO enters
 * through fromDto and a blank registration through novo; toDto takes a snapshot of the current
 * values on the way out. The model is the one field whose absence stops that conversion.
 */
#include "modules/nota_fiscal_inutilizacao/stores/nota_fiscal_inutilizacao_store.h"

#include <memory>

#include "shared/repositories/base_centralizada_context.h"

NotaFiscalInutilizacaoDto NotaFiscalInutilizacaoStore::toDto() const
{
    // Must stay ahead of the *modelo.peek() below, since dereferencing an empty optional is
    // undefined behaviour.
    if (!modelo.peek()) throw AppException(QStringLiteral("Modelo não infomado."));
    NotaFiscalInutilizacaoDto d;
    d.base = base.toBaseDtoFields();
    d.numeracaoInicial = numeracaoInicial.peek();
    d.numeracaoFinal = numeracaoFinal.peek();
    d.modelo = *modelo.peek();
    d.serie = serie.peek();
    d.justificativa = justificativa.peek();
    d.dataInutilizacao = dataInutilizacao.peek();
    d.dataRecebimento = dataRecebimento.peek();
    d.autorizacao = autorizacao.peek();
    // An unset device id leaves as a null string. Passed back through fromDto it is an engaged
    // optional holding that string, no longer nullopt.
    d.idDispositivo = idDispositivo.peek().value_or(QString());
    return d;
}

QString NotaFiscalInutilizacaoStore::toString() const
{
    const auto data = [](const std::optional<QDateTime>& t) { return t ? t->toString(Qt::ISODateWithMs) : QStringLiteral("null"); };
    const auto& a = autorizacao.peek();
    // The free text goes in through the multi-argument arg(), which replaces its markers in one
    // pass: a justification containing "%6" is printed as typed instead of receiving the date.
    return QStringLiteral("numeracaoInicial: %1\nnumeracaoFinal: %2\nmodelo: %3\nserie: %4\njustificativa: %5\n"
                          "dataInutilizacao: %6\ndataRecebimento: %7\nautorizacao: %8\nidDispositivo: %9")
        .arg(numeracaoInicial.peek())
        .arg(numeracaoFinal.peek())
        .arg(modelo.peek() ? Modelo::toString(*modelo.peek()) : QStringLiteral("null"))
        .arg(serie.peek())
        .arg(justificativa.peek(), data(dataInutilizacao.peek()), data(dataRecebimento.peek()),
             a ? QStringLiteral("protocolo %1").arg(a->protocolo.value_or(0)) : QStringLiteral("null"),
             idDispositivo.peek().value_or(QStringLiteral("null")));
}

namespace NotaFiscalInutilizacaoStoreFactory {

std::unique_ptr<NotaFiscalInutilizacaoStore> fromDto(const NotaFiscalInutilizacaoDto& dto)
{
    auto s = std::make_unique<NotaFiscalInutilizacaoStore>();
    s->base.fromBaseDtoFields(dto.base);
    s->numeracaoInicial = dto.numeracaoInicial;
    s->numeracaoFinal = dto.numeracaoFinal;
    s->modelo = std::optional(dto.modelo);
    s->serie = dto.serie;
    s->justificativa = dto.justificativa;
    s->dataInutilizacao = dto.dataInutilizacao;
    s->dataRecebimento = dto.dataRecebimento;
    s->autorizacao = dto.autorizacao;
    s->idDispositivo = std::optional(dto.idDispositivo);
    return s;
}

// The model stays unset here, so toDto throws until one is chosen.
std::unique_ptr<NotaFiscalInutilizacaoStore> novo()
{
    auto s = std::make_unique<NotaFiscalInutilizacaoStore>();
    s->idDispositivo = std::optional(BaseCentralizadaContext::idDispositivo());
    return s;
}

}  // namespace NotaFiscalInutilizacaoStoreFactory
