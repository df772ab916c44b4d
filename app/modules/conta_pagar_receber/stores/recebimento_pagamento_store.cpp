/*
 * Works out what an instalment costs when it is settled and moves settlements between DTOs, stores
 * and database rows. A store is filled by one of three factory functions, and from then on
 * interest, fine and net value are computed on request from the instalment, the rates and the
 * settlement moment, not kept as fields. toDto freezes those computed values, toMap writes them to
 * a row, and fromMap reads them back along with the instalment when the row was joined with it.
 * All readings of the present moment inside a store go through its clock agora_, which a caller
 * can replace.
 */
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"

#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_repository_local.h"
#include "shared/sqflite/db_time.h"
#include "utilvano/utils/calculo_utils.h"
#include "utilvano/utils/local_time.h"

namespace {

// On the system's wall clock without the C library's zone lookup (a report works out thousands).
QDateTime inicioDoDia(const QDateTime& t) { return LocalTime::at(t.date(), QTime(0, 0)); }

}  // namespace

// An empty clock is replaced by the system's, so agora_ can be called without a check.
RecebimentoPagamentoStore::RecebimentoPagamentoStore(Relogio relogio)
    : agora_(relogio ? std::move(relogio) : Relogio([] { return QDateTime::currentDateTime(); }))
{
}

// An instalment without a due date counts as due today.
QDateTime RecebimentoPagamentoStore::vencimentoEfetivo() const
{
    // The time of day is dropped, so an instalment due at 15:30 counts from 00:00 of that day.
    return inicioDoDia(contaPagarReceber.vencimento.value_or(agora_()));
}

// A settlement without its moment counts as settled now.
QDateTime RecebimentoPagamentoStore::liquidacaoEfetiva() const { return dataLiquidacao.value_or(agora_()); }

// With the due day on the 10th and 3 days of grace, a settlement at any hour of the 13th is on
// time and one on the 14th is late. The comparison is strict for that reason.
bool RecebimentoPagamentoStore::emAtraso(const QDateTime& vencimento, const QDateTime& liquidacao, int carencia)
{
    // Days, not moments: a settlement on the last day of grace (on the due day itself without
    // grace) is on time, as the instalment is not shown overdue that day either.
    return liquidacao.date() > vencimento.date().addDays(carencia);
}

bool RecebimentoPagamentoStore::emAtraso() const { return emAtraso(vencimentoEfetivo(), liquidacaoEfetiva(), carencia); }

RecebimentoPagamentoStore::Encargos RecebimentoPagamentoStore::encargos() const
{
    // Both moments are read once and passed on, so the late test, the interest and the fine cannot
    // see different days when the clock passes midnight between them.
    const QDateTime vencimento = vencimentoEfetivo();
    const QDateTime liquidacao = liquidacaoEfetiva();
    // On time means no charges at all: both members keep their default of zero.
    if (!emAtraso(vencimento, liquidacao, carencia)) return {};
    // Interest runs from the due date itself, grace days included; no type is compound.
    return {utilvano::CalculoUtils::calcularValorJuros(tipoJuros == EnumTipoJuros::simples, contaPagarReceber.valor, jurosPercentual,
                                                       vencimento, liquidacao, carencia),
            utilvano::CalculoUtils::calcularValorMulta(contaPagarReceber.valor, multaPercentual, vencimento, liquidacao, carencia)};
}

double RecebimentoPagamentoStore::multaReais() const { return encargos().multa; }

double RecebimentoPagamentoStore::jurosReais() const { return encargos().juros; }

double RecebimentoPagamentoStore::valorLiquido() const
{
    const Encargos e = encargos();
    // The sum starts from the instalment's value, not from this store's own valor field. An
    // instalment of 100 with 2 of interest and 1 of fine gives 103; one paid on time gives 100.
    return contaPagarReceber.valor + e.juros + e.multa;
}

// Compares with today, whatever the settlement moment, unlike emAtraso. Due on the 10th with 3
// days of grace, it turns true on the 14th. An instalment without a due date is not overdue here.
bool RecebimentoPagamentoStore::isVencida() const
{
    if (!contaPagarReceber.vencimento) return false;
    return contaPagarReceber.vencimento->date().addDays(carencia) < agora_().date();
}

// The charges and the net value are computed at this point and become plain numbers in the DTO.
// The client and the selection mark are not carried over.
RecebimentoPagamentoDto RecebimentoPagamentoStore::toDto() const
{
    RecebimentoPagamentoDto d;
    d.base = base.toBaseDtoFields();
    d.idVenda = idVenda;
    d.contaPagarReceber = contaPagarReceber;
    d.valor = valor;
    d.carencia = carencia;
    d.tipoJuros = tipoJuros;
    d.jurosPercentual = jurosPercentual;
    d.jurosReais = jurosReais();
    d.multaPercentual = multaPercentual;
    d.multaReais = multaReais();
    d.valorLiquido = valorLiquido();
    d.dataLiquidacao = dataLiquidacao;
    d.valorLiquidado = valorLiquidado;
    return d;
}

// The interest, fine and net value held by the DTO are not copied, because the store derives them
// again from the rates and moments it does copy. The client stays empty.
std::unique_ptr<RecebimentoPagamentoStore> RecebimentoPagamentoStoreFactory::fromDto(const RecebimentoPagamentoDto& dto,
                                                                                     RecebimentoPagamentoStore::Relogio relogio)
{
    auto s = std::make_unique<RecebimentoPagamentoStore>(std::move(relogio));
    s->base.fromBaseDtoFields(dto.base);
    s->idVenda = dto.idVenda;
    s->contaPagarReceber = dto.contaPagarReceber;
    s->valor = dto.valor;
    s->carencia = dto.carencia;
    s->tipoJuros = dto.tipoJuros;
    s->jurosPercentual = dto.jurosPercentual;
    s->multaPercentual = dto.multaPercentual;
    s->dataLiquidacao = dto.dataLiquidacao;
    s->valorLiquidado = dto.valorLiquidado;
    return s;
}

std::unique_ptr<RecebimentoPagamentoStore> RecebimentoPagamentoStoreFactory::novo(const ContaPagarReceberDto& conta,
                                                                                  const FinanceiroConfigDto& config,
                                                                                  RecebimentoPagamentoStore::Relogio relogio)
{
    // The clock is copied, not moved, because it is read again below for the settlement moment.
    auto s = std::make_unique<RecebimentoPagamentoStore>(relogio);
    s->contaPagarReceber = conta;
    s->valor = conta.valor;
    s->carencia = config.carencia;
    s->tipoJuros = config.tipoJuros;
    s->jurosPercentual = config.jurosPercentual;
    s->multaPercentual = config.multaPercentual;
    // Fixing the moment now keeps the charges from growing while the sale is being paid. It also
    // makes isLiquidado true from the start, so valorAtivo is 0 for a store made here.
    s->dataLiquidacao = relogio ? relogio() : QDateTime::currentDateTime();
    return s;
}

std::unique_ptr<RecebimentoPagamentoStore> RecebimentoPagamentoStoreFactory::contaPagarReceber(
    const ContaPagarReceberDto& conta, const FinanceiroConfigDto& config, const std::optional<RecebimentoPagamentoDto>& recebimento,
    const std::optional<ClienteDto>& cliente, RecebimentoPagamentoStore::Relogio relogio)
{
    auto s = std::make_unique<RecebimentoPagamentoStore>(std::move(relogio));
    // The identity fields are those of the instalment, even when a settlement is given, so base.id
    // is the receivable's id here and the settlement's id in fromDto.
    s->base.fromBaseDtoFields(conta.base);
    s->contaPagarReceber = conta;
    s->valor = conta.valor;
    s->cliente = cliente;
    // A settled instalment keeps the rates it was settled under, so a later change of the settings
    // does not alter its figures.
    if (recebimento) {
        s->carencia = recebimento->carencia;
        s->tipoJuros = recebimento->tipoJuros;
        s->jurosPercentual = recebimento->jurosPercentual;
        s->multaPercentual = recebimento->multaPercentual;
        s->dataLiquidacao = recebimento->dataLiquidacao;
        s->valorLiquidado = recebimento->valorLiquidado;
    } else {
        // dataLiquidacao stays empty on this path, so an open instalment counts as settled at the
        // present moment and its charges grow from day to day under the current settings.
        s->carencia = config.carencia;
        s->tipoJuros = config.tipoJuros;
        s->jurosPercentual = config.jurosPercentual;
        s->multaPercentual = config.multaPercentual;
    }
    return s;
}

// Two equal results do not strictly prove equal content, since different inputs can share a hash.
// A new input field has to be added here too, or a change to it goes unnoticed.
size_t RecebimentoPagamentoStore::hashCode() const
{
    // A missing value contributes a fixed number instead of being skipped, so setting or clearing
    // a field normally changes the result as well.
    auto texto = [](const std::optional<QString>& t) { return t ? qHash(*t) : size_t(0x9e3779b9); };
    auto hora = [](const std::optional<QDateTime>& t) { return t ? qHash(t->toMSecsSinceEpoch()) : size_t(0x85ebca6b); };
    size_t h = 0;
    // Each step mixes in the hash so far, so the order of the calls below matters: swapping two of
    // them changes the result for the same content.
    auto junta = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    junta(texto(base.id));
    junta(hora(base.dataHoraCriado));
    junta(hora(base.dataHoraDeletado));
    junta(hora(base.dataHoraUltimaAlteracao));
    junta(texto(idVenda));
    // Only the client's id counts; a change to the client's other data leaves the hash as it was.
    junta(cliente ? texto(cliente->base.id) : size_t(0x27d4eb2f));
    junta(texto(contaPagarReceber.base.id));
    junta(qHash(contaPagarReceber.valor));
    junta(hora(contaPagarReceber.vencimento));
    junta(qHash(valor));
    junta(qHash(carencia));
    junta(tipoJuros ? qHash(int(*tipoJuros)) : size_t(0x165667b1));
    junta(qHash(jurosPercentual));
    junta(qHash(multaPercentual));
    junta(hora(dataLiquidacao));
    junta(qHash(selecionado.peek()));
    return h;
}

// ---- row mapping ----

ColumnValues RecebimentoPagamentoRow::toMap(const RecebimentoPagamentoDto& r)
{
    // An absent text becomes an empty QVariant, which is bound as NULL.
    auto opt = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
    // The amounts are taken from the DTO as they stand and nothing is computed here, so a DTO must
    // come from toDto, or be filled by other means, for them to be right.
    ColumnValues m{{QStringLiteral("id_recebimento_pagamento"), opt(r.base.id)},
                   {QStringLiteral("data_hora_criado"), DbTime::toVariant(r.base.dataHoraCriado)},
                   {QStringLiteral("data_hora_deletado"), DbTime::toVariant(r.base.dataHoraDeletado)},
                   {QStringLiteral("data_hora_ultima_alteracao"), DbTime::toVariant(r.base.dataHoraUltimaAlteracao)},
                   {QStringLiteral("id_venda"), opt(r.idVenda)},
                   {QStringLiteral("id_conta_pagar_receber"), opt(r.contaPagarReceber.base.id)},
                   {QStringLiteral("valor"), r.valor},
                   {QStringLiteral("carencia"), r.carencia},
                   {QStringLiteral("tipo_juros"), r.tipoJuros ? QVariant(TipoJuros::value(*r.tipoJuros)) : QVariant()},
                   {QStringLiteral("juros_percentual"), r.jurosPercentual},
                   {QStringLiteral("juros_reais"), r.jurosReais},
                   {QStringLiteral("multa_percentual"), r.multaPercentual},
                   {QStringLiteral("multa_reais"), r.multaReais},
                   {QStringLiteral("valor_liquido"), r.valorLiquido},
                   {QStringLiteral("data_liquidacao"), DbTime::toVariant(r.dataLiquidacao)},
                   {QStringLiteral("valor_liquidado"), r.valorLiquidado}};
    return m;
}

RecebimentoPagamentoDto RecebimentoPagamentoRow::fromMap(const Row& row)
{
    // Prefixed names in the joined row, plain ones in a row of the table itself.
    auto col = [&row](const char* prefixo, const char* coluna) {
        // The prefixed name is tried first because a plain name such as valor may belong to
        // another table in a joined row. For "valor" that means recebimento_pagamento_valor, then
        // valor.
        const QString nome = QString::fromLatin1(prefixo) + QString::fromLatin1(coluna);
        if (const QVariant* v = row.find(nome)) return *v;
        return row.value(QString::fromLatin1(coluna));
    };
    auto rp = [&](const char* c) { return col("recebimento_pagamento_", c); };
    RecebimentoPagamentoDto d;
    d.base.id = row.optText(u"id_recebimento_pagamento");
    d.base.dataHoraCriado = DbTime::fromVariant(rp("data_hora_criado"));
    d.base.dataHoraDeletado = DbTime::fromVariant(rp("data_hora_deletado"));
    d.base.dataHoraUltimaAlteracao = DbTime::fromVariant(rp("data_hora_ultima_alteracao"));
    d.idVenda = row.optText(u"id_venda");
    d.valor = rp("valor").toDouble();
    d.carencia = rp("carencia").toInt();
    const QVariant tipo = rp("tipo_juros");
    // A NULL type is passed on as no value; toLongLong alone would turn it into 0 and make it look
    // like a stored code.
    d.tipoJuros = TipoJuros::getByValue(tipo.isNull() ? std::nullopt : std::optional<qint64>(tipo.toLongLong()));
    d.jurosPercentual = rp("juros_percentual").toDouble();
    d.jurosReais = rp("juros_reais").toDouble();
    d.multaPercentual = rp("multa_percentual").toDouble();
    d.multaReais = rp("multa_reais").toDouble();
    d.valorLiquido = rp("valor_liquido").toDouble();
    d.dataLiquidacao = DbTime::fromVariant(rp("data_liquidacao"));
    d.valorLiquidado = rp("valor_liquidado").toDouble();

    ContaPagarReceberDto& c = d.contaPagarReceber;
    c.base.id = row.optText(u"id_conta_pagar_receber");
    // A row of the settlement table alone has no instalment columns. The instalment then carries
    // just its id and its other fields keep their defaults, so its value must not be used in a
    // calculation.
    if (!row.contains(u"conta_pagar_receber_valor")) return d;
    auto cp = [&](const char* coluna) { return row.value(QStringLiteral("conta_pagar_receber_") + QString::fromLatin1(coluna)); };
    if (cp("valor").isNull()) throw AppException(QStringLiteral("Recebimento sem o valor da conta."));
    c.base.dataHoraCriado = DbTime::fromVariant(cp("data_hora_criado"));
    c.base.dataHoraDeletado = DbTime::fromVariant(cp("data_hora_deletado"));
    c.base.dataHoraUltimaAlteracao = DbTime::fromVariant(cp("data_hora_ultima_alteracao"));
    const QVariant tc = cp("tipo_conta");
    c.tipoConta = TipoConta::getByValue(tc.isNull() ? std::nullopt : std::optional<qint64>(tc.toLongLong()));
    auto texto = [&](const char* coluna) {
        const QVariant v = cp(coluna);
        return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
    };
    c.idCliente = texto("id_cliente");
    c.idVenda = texto("id_venda");
    c.idVendaFormaPagamento = texto("id_venda_forma_pagamento");
    // Only a stored 1 counts as true; NULL and other numbers read as false.
    c.positivaNegativa = cp("positiva_negativa").toInt() == 1;
    c.valor = cp("valor").toDouble();
    c.vencimento = DbTime::fromVariant(cp("vencimento"));
    c.documento = texto("documento");
    return d;
}
