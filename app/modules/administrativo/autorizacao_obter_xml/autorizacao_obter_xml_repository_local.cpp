/*
 * Converts authorisation records to and from database rows and hands table and trigger creation to
 * the schema functions. The cpf_cnpj column name is repeated in both mapping directions, so a
 * column added to the schema has to be added to each of them too.
 */
#include "modules/administrativo/autorizacao_obter_xml/autorizacao_obter_xml_repository_local.h"

#include "modules/administrativo/autorizacao_obter_xml/repositories/autorizacao_obter_xml_schema.h"
#include "shared/sqflite/table_schema.h"

void AutorizacaoObterXmlRepositoryLocal::create(Batch& batch) const { autorizacaoObterXmlTable().create(batch); }

void AutorizacaoObterXmlRepositoryLocal::createTrigger(Batch& batch) { createAutorizacaoObterXmlTriggers(batch); }

ColumnValues AutorizacaoObterXmlRepositoryLocal::toMap(const AutorizacaoObterXmlDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("cpf_cnpj"), r.cpfCnpj});
    return m;
}

AutorizacaoObterXmlDto AutorizacaoObterXmlRepositoryLocal::fromMap(const Row& row) const
{
    AutorizacaoObterXmlDto d;
    d.base = baseFromMap(row);
    d.cpfCnpj = row.text(u"cpf_cnpj");
    return d;
}

AutorizacaoObterXmlRepositoryLocal::AutorizacaoObterXmlRepositoryLocal() = default;
AutorizacaoObterXmlRepositoryLocal::~AutorizacaoObterXmlRepositoryLocal() = default;

// These definitions match the extern template declarations in the header; without them the linker
// would not find the base members that other sources use.
template class BaseRepositoryLocal<AutorizacaoObterXmlDto>;
template class EntityRepositoryLocal<AutorizacaoObterXmlDto>;
template class SingleTableRepositoryLocal<AutorizacaoObterXmlDto>;
