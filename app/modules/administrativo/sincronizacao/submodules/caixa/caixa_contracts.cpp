/*
 * Turns cash-register sessions, their totals, withdrawals and deposits into contract JSON and
 * back. Each fromJson reads through a Leitor into a local record and sets idDispositivo and record
 * only after the last key, so an exception on a bad key leaves the contract as it was. Each toJson
 * writes through an Escritor, using a default record when none is held. A session hands its totals
 * to their own contract, while withdrawals and deposits share one reader and one writer.
 */
#include "modules/administrativo/sincronizacao/submodules/caixa/caixa_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "modules/administrativo/sincronizacao/submodules/produto/sinc_limites.h"

using sinc::Json;

namespace {

// Absent or null is 0.0; any other value must be a real.
double valorOuZero(const sinc::Leitor& in) { return sinc::noLimite(in, "valor", in.realOuZero("valor")); }

// Returns the device id beside the record because the two keep absence differently: without
// "idDispositivo" the record gets a null QString, while the second member stays nullopt for the
// contract.
template <typename Dto>
std::pair<Dto, std::optional<QString>> lerMovimento(const sinc::Leitor& in)
{
    Dto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idDispositivo = dispositivo.value_or(QString());
    r.valor = valorOuZero(in);
    r.motivoExclusao = in.texto("motivoExclusao");
    r.idOperador = in.texto("idOperador");
    r.observacao = in.texto("observacao");
    return {std::move(r), dispositivo};
}

// The one writer of withdrawals and deposits.
Json movimentoJson(const MovimentoCaixaDto& r, const std::optional<QString>& idDispositivo)
{
    // The created moment is taken from the record's accessor, not from its base field; changing a
    // copy of the base leaves the caller's record untouched.
    BaseDtoFields base = r.base;
    base.dataHoraCriado = r.dataHoraCriado();
    sinc::Escritor out;
    out.base(base, idDispositivo);
    out.real("valor", r.valor);
    out.texto("motivoExclusao", r.motivoExclusao);
    out.texto("idOperador", r.idOperador);
    out.texto("observacao", r.observacao);
    return out.pronto();
}

}  // namespace

void FechamentoCaixaContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    FechamentoCaixaDto r;
    r.base = in.base();
    const QString dispositivo = in.textoObrigatorio("idDispositivo");
    r.idDispositivo = dispositivo;
    // A missing opening moment is no error and becomes an invalid QDateTime, while a missing
    // closing moment stays nullopt.
    r.dataAbertura = in.dataHora("dataAbertura").value_or(QDateTime());
    r.dataFechamento = in.dataHora("dataFechamento");
    in.lista("fechamentoCaixaFormaPagamentos", [&](const Json& e) {
        FechamentoCaixaFormaPagamentoContract c;
        c.fromJson(e);
        // c.record is set whenever fromJson returns, so it can be dereferenced; a bad total throws
        // and ends the reading of the whole session.
        r.fechamentoCaixaFormaPagamentos.push_back(std::move(*c.record));
    });
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json FechamentoCaixaContract::toJson() const
{
    const FechamentoCaixaDto r = record.value_or(FechamentoCaixaDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.dataHora("dataAbertura", r.dataAbertura);
    out.dataHora("dataFechamento", r.dataFechamento);
    // Totals go out under the session contract's device id, not the one stored in each total.
    out.lista("fechamentoCaixaFormaPagamentos", r.fechamentoCaixaFormaPagamentos,
              [&](const FechamentoCaixaFormaPagamentoDto& f) { return FechamentoCaixaFormaPagamentoContract(f, idDispositivo).toJson(); });
    return out.pronto();
}

void FechamentoCaixaFormaPagamentoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    FechamentoCaixaFormaPagamentoDto r;
    r.base = in.base();
    const QString dispositivo = in.textoObrigatorio("idDispositivo");
    r.idDispositivo = dispositivo;
    // Absent, null or unknown codes count as cash. 3000000000 is past the int range, so it also
    // gives cash without reaching getByValue; a value that is no integer still raises.
    r.formaPagamento = in.enumeracaoOu<EnumFormaPagamento>(
        "formaPagamento", [](int v) { return FormaPagamento::getByValue(v); }, EnumFormaPagamento::dinheiro);
    r.valor = valorOuZero(in);
    r.idFechamentoCaixa = in.texto("idFechamentoCaixa").value_or(QString());
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json FechamentoCaixaFormaPagamentoContract::toJson() const
{
    const FechamentoCaixaFormaPagamentoDto r = record.value_or(FechamentoCaixaFormaPagamentoDto{});
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.inteiro("formaPagamento", FormaPagamento::value(r.formaPagamento));
    out.real("valor", r.valor);
    // Mirrors the reader, which stores an absent id as a null QString: null goes back out as null,
    // whereas an empty but non-null id is passed on as text.
    out.texto("idFechamentoCaixa", r.idFechamentoCaixa.isNull() ? std::nullopt : std::optional<QString>(r.idFechamentoCaixa));
    return out.pronto();
}

void SangriaContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    auto [r, dispositivo] = lerMovimento<SangriaDto>(in);
    idDispositivo = std::move(dispositivo);
    record = std::move(r);
}

Json SangriaContract::toJson() const { return movimentoJson(record.value_or(SangriaDto{}), idDispositivo); }

void SuprimentoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    auto [r, dispositivo] = lerMovimento<SuprimentoDto>(in);
    idDispositivo = std::move(dispositivo);
    record = std::move(r);
}

Json SuprimentoContract::toJson() const { return movimentoJson(record.value_or(SuprimentoDto{}), idDispositivo); }
