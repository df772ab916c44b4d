/*
 * Converts the checkout-scale settings between the record and its table row, and refuses an
 * enabled scale whose settings are incomplete. toMap and fromMap mirror each other: enums travel
 * as integer codes and absent optionals as null, so a column added to one must also be added to
 * the other and to the table definition. validate looks at the record alone and reports a missing
 * value as an exception with a message for the user.
 */
#include "modules/administrativo/balanca_checkout_config/repositories/balanca_checkout_config_repository_local.h"

#include <limits>

#include "modules/administrativo/balanca_checkout_config/repositories/balanca_checkout_config_schema.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/table_schema.h"

namespace {

// An absent optional becomes an invalid QVariant, which inteiro turns back into nullopt, so "not
// set" stays distinct from 0.
template <typename T>
QVariant ouNulo(const std::optional<T>& v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

// Reads an integer without truncating it: null, text that is no number and values beyond the int
// range give nullopt. For example, 3000000000 fits a qlonglong but exceeds 2147483647, so it reads
// as absent instead of wrapping to a negative number.
std::optional<int> inteiro(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(n);
}

}  // namespace

void BalancaCheckoutConfigRepositoryLocal::create(Batch& batch) const { balancaCheckoutConfigTable().create(batch); }

ColumnValues BalancaCheckoutConfigRepositoryLocal::toMap(const BalancaCheckoutConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("habilitada"), r.habilitada ? 1 : 0});
    m.push_back({QStringLiteral("modelo_balanca"), r.modeloBalanca ? QVariant(ModeloBalanca::codigo(*r.modeloBalanca)) : QVariant()});
    m.push_back({QStringLiteral("porta"), r.porta ? QVariant(*r.porta) : QVariant()});
    m.push_back({QStringLiteral("baud_rate"), ouNulo(r.baudRate)});
    m.push_back({QStringLiteral("bits"), ouNulo(r.bits)});
    m.push_back({QStringLiteral("parity"), r.parity ? QVariant(Parity::codigo(*r.parity)) : QVariant()});
    m.push_back({QStringLiteral("stop_bits"), r.stopBits ? QVariant(StopBits::codigo(*r.stopBits)) : QVariant()});
    m.push_back({QStringLiteral("sleep"), ouNulo(r.sleep)});
    m.push_back({QStringLiteral("tempo_limite"), ouNulo(r.tempoLimite)});
    return m;
}

BalancaCheckoutConfigDto BalancaCheckoutConfigRepositoryLocal::fromMap(const Row& row) const
{
    BalancaCheckoutConfigDto r;
    r.base = baseFromMap(row);
    // Just a stored 1 means enabled; null, 0 or another number reads as off, because an empty
    // optional does not equal 1.
    r.habilitada = inteiro(row.value(u"habilitada")) == 1;
    const std::optional<int> modelo = inteiro(row.value(u"modelo_balanca"));
    const std::optional<EnumModeloBalanca> m = modelo ? ModeloBalanca::getByValue(*modelo) : std::nullopt;
    if (!m) throw AppException(QStringLiteral("Modelo de balança desconhecido nas configurações da balança de checkout."));
    r.modeloBalanca = m;
    const QVariant porta = row.value(u"porta");
    // Without this test a null column would become an empty string through toString, and an absent
    // port could no longer be told from an empty one.
    if (!porta.isNull() && porta.isValid()) r.porta = porta.toString();
    r.baudRate = inteiro(row.value(u"baud_rate"));
    r.bits = inteiro(row.value(u"bits"));
    r.parity = Parity::getByValue(inteiro(row.value(u"parity")));
    r.stopBits = StopBits::getByValue(inteiro(row.value(u"stop_bits")));
    r.sleep = inteiro(row.value(u"sleep"));
    r.tempoLimite = inteiro(row.value(u"tempo_limite"));
    return r;
}

void BalancaCheckoutConfigRepositoryLocal::validate(const BalancaCheckoutConfigDto& r, bool) const
{
    if (!r.habilitada) return;
    if (!r.modeloBalanca) throw AppException(QStringLiteral("Selecione o modelo da balança."));
    // The first failed check ends the method, so with both the speed and the port missing the user
    // reads about the speed first.
    if (!r.baudRate) throw AppException(QStringLiteral("Informe a velocidade da comunicação (\"baud rate\")."));
    // A port of blanks counts as missing, but trimming serves this check alone: the record keeps
    // the text as it was typed.
    if (!r.porta || r.porta->trimmed().isEmpty()) throw AppException(QStringLiteral("Informe a porta de comunicação."));
    if (!r.bits) throw AppException(QStringLiteral("Informe os bits de dados da comunicação."));
    if (!r.parity) throw AppException(QStringLiteral("Selecione a forma de paridade da comunicação."));
    if (!r.stopBits) throw AppException(QStringLiteral("Selecione os bits de parada da comunicação (\"stop bits\")."));
    // A port here cannot send them (QSerialPort would silently use one stop bit).
    if (!StopBits::suportado(*r.stopBits))
        throw AppException(QStringLiteral("Os bits de parada selecionados não são suportados pela porta de comunicação."));
    if (!r.sleep) throw AppException(QStringLiteral("Informe o sleep da comunicação."));
    if (!r.tempoLimite) throw AppException(QStringLiteral("Informe o tempo limite da comunicação."));
}

BalancaCheckoutConfigRepositoryLocal::BalancaCheckoutConfigRepositoryLocal() = default;
BalancaCheckoutConfigRepositoryLocal::~BalancaCheckoutConfigRepositoryLocal() = default;

// These match the extern template declarations in the header. Units that include it generate no
// code for the bases themselves, so removing one of these leaves their calls unresolved at link
// time.
template class BaseRepositoryLocal<BalancaCheckoutConfigDto>;
template class EntityRepositoryLocal<BalancaCheckoutConfigDto>;
template class SingleTableRepositoryLocal<BalancaCheckoutConfigDto>;
