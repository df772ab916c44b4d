/*
 * Keeps one CPF/CNPJ value and the record's base fields as observables, and moves them between
 * store, DTO and text. The setter writes inside an action; copying and conversion read through
 * peek(). The factory starts from a blank store or from a DTO.
 */
#include "modules/administrativo/autorizacao_obter_xml/stores/autorizacao_obter_xml_store.h"

QString AutorizacaoObterXmlStore::setCpfCnpj(QString value)
{
    action([&] { cpfCnpj = value; });
    return value;
}

std::shared_ptr<AutorizacaoObterXmlStore> AutorizacaoObterXmlStore::clone() const
{
    auto c = std::make_shared<AutorizacaoObterXmlStore>();
    // The base fields are copied by their own clone(), so the new store gets a separate set.
    c->base = base.peek().clone();
    c->cpfCnpj = cpfCnpj.peek();
    return c;
}

AutorizacaoObterXmlDto AutorizacaoObterXmlStore::toDto() const { return {base.peek().toBaseDtoFields(), cpfCnpj.peek()}; }

QString AutorizacaoObterXmlStore::toString() const
{
    const BaseStoreFields& b = base.peek();
    const auto data = [](const std::optional<QDateTime>& v) { return v ? v->toString(Qt::ISODate) : QStringLiteral("null"); };
    return QStringLiteral("base: BaseStoreFields(id: %1, dataHoraCriado: %2, dataHoraDeletado: %3, dataHoraUltimaAlteracao: %4),\n"
                          "cpfCnpj: %5")
        .arg(b.id.value_or(QStringLiteral("null")), data(b.dataHoraCriado), data(b.dataHoraDeletado),
             data(b.dataHoraUltimaAlteracao), cpfCnpj.peek());
}

std::shared_ptr<AutorizacaoObterXmlStore> AutorizacaoObterXmlStoreFactory::novo()
{
    return std::make_shared<AutorizacaoObterXmlStore>();
}

std::shared_ptr<AutorizacaoObterXmlStore> AutorizacaoObterXmlStoreFactory::fromDto(const AutorizacaoObterXmlDto& dto)
{
    auto s = std::make_shared<AutorizacaoObterXmlStore>();
    // Filled as a plain value first, so the observable receives the complete base in one
    // assignment.
    BaseStoreFields b;
    b.fromBaseDtoFields(dto.base);
    s->base = b;
    s->cpfCnpj = dto.cpfCnpj;
    return s;
}
