/*
 * Carries the checkout-scale settings between three forms: the record, the observable store and
 * the configuration for the scale library. fromDto and toDto copy the base fields along with the
 * settings, so a loaded record keeps its identity through an edit. The conversion to the library's
 * form starts from the record, so values held in a store go through toDto first.
 */
#include "modules/administrativo/balanca_checkout_config/stores/balanca_checkout_config_store.h"

#include "pesolino/src/balanca_config.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/uuid_generator.h"

namespace {
template <typename T, typename F>
QString textoOpcional(const std::optional<T>& v, F&& f)
{
    return v ? f(*v) : QStringLiteral("null");
}
}  // namespace

// The five optionals dereferenced at the end are checked first, since reading an empty one is
// undefined behaviour. Model, parity and stop bits are handed on as optionals, possibly empty.
// habilitada plays no part, so the settings of a switched-off scale can be converted too.
BalancaConfig BalancaCheckoutConfigDto::toBalancaConfig() const
{
    if (!porta || porta->trimmed().isEmpty()) throw AppException(QStringLiteral("Informe a porta de comunicação."));
    if (!baudRate) throw AppException(QStringLiteral("Informe a velocidade da comunicação (\"baud rate\")."));
    if (!bits) throw AppException(QStringLiteral("Informe os bits de dados da comunicação."));
    if (!sleep) throw AppException(QStringLiteral("Informe o sleep da comunicação."));
    if (!tempoLimite) throw AppException(QStringLiteral("Informe o tempo limite da comunicação."));
    return BalancaConfig(modeloBalanca, *porta, *baudRate, *bits, parity, stopBits, *sleep, *tempoLimite);
}

BalancaCheckoutConfigStore::BalancaCheckoutConfigStore(bool habilitada_, BaseDtoFields base_)
    : base(std::move(base_)), habilitada(habilitada_)
{
    // padrao passes an empty base and so gets a new id on each call, while a record that already
    // has one keeps it.
    if (!base.id) base.id = UuidGenerator::v1();
}

BalancaCheckoutConfigDto BalancaCheckoutConfigStore::toDto() const
{
    BalancaCheckoutConfigDto d;
    d.base = base;
    d.habilitada = habilitada.peek();
    d.modeloBalanca = modeloBalanca.peek();
    d.porta = porta.peek();
    d.baudRate = baudRate.peek();
    d.bits = bits.peek();
    d.parity = parity.peek();
    d.stopBits = stopBits.peek();
    d.sleep = sleep.peek();
    d.tempoLimite = tempoLimite.peek();
    return d;
}

QString BalancaCheckoutConfigStore::toString() const
{
    const auto numero = [](int v) { return QString::number(v); };
    QStringList l;
    l << QStringLiteral("habilitada: ") + (habilitada.peek() ? QStringLiteral("true") : QStringLiteral("false"));
    l << QStringLiteral("modeloBalanca: ") + textoOpcional(modeloBalanca.peek(), [](EnumModeloBalanca m) { return ModeloBalanca::toString(m); });
    l << QStringLiteral("porta: ") + porta.peek().value_or(QStringLiteral("null"));
    l << QStringLiteral("baudRate: ") + textoOpcional(baudRate.peek(), numero);
    l << QStringLiteral("bits: ") + textoOpcional(bits.peek(), numero);
    l << QStringLiteral("parity: ") + textoOpcional(parity.peek(), [](EnumParity p) { return Parity::toString(p); });
    l << QStringLiteral("stopBits: ") + textoOpcional(stopBits.peek(), [](EnumStopBits s) { return StopBits::toString(s); });
    l << QStringLiteral("sleep: ") + textoOpcional(sleep.peek(), numero);
    l << QStringLiteral("tempoLimite: ") + textoOpcional(tempoLimite.peek(), numero);
    return l.join(QLatin1Char('\n'));
}

// Switching these defaults on without further input does not pass the repository's validate:
// modeloBalanca is empty, so the missing model is reported, and after that the missing port.
BalancaCheckoutConfigStorePtr BalancaCheckoutConfigStoreFactory::padrao()
{
    auto s = std::make_shared<BalancaCheckoutConfigStore>(false);
    s->baudRate = 4800;
    s->bits = 8;
    s->parity = EnumParity::none;
    s->stopBits = EnumStopBits::one;
    s->sleep = 100;
    s->tempoLimite = 3000;
    return s;
}

// Absent values stay absent and are not replaced by the defaults of padrao: a row with a null
// speed gives an empty baudRate, not 4800.
BalancaCheckoutConfigStorePtr BalancaCheckoutConfigStoreFactory::fromDto(const BalancaCheckoutConfigDto& d)
{
    auto s = std::make_shared<BalancaCheckoutConfigStore>(d.habilitada, d.base);
    s->modeloBalanca = d.modeloBalanca;
    s->porta = d.porta;
    s->baudRate = d.baudRate;
    s->bits = d.bits;
    s->parity = d.parity;
    s->stopBits = d.stopBits;
    s->sleep = d.sleep;
    s->tempoLimite = d.tempoLimite;
    return s;
}
