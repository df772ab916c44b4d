/*
 * Declares the local repository for authorisation records, as an abstract type that the service
 * depends on and one final implementation of it. The shared single-table base is supplied with the
 * table name, the creation step and the two row mappings.
 */
#pragma once

#include "modules/administrativo/autorizacao_obter_xml/dtos/autorizacao_obter_xml_dto.h"
#include "shared/repositories/single_table_repository_local.h"

/* Stops each including source from instantiating these bases itself; the repository's source file
   provides the single instantiation. */
extern template class BaseRepositoryLocal<AutorizacaoObterXmlDto>;
extern template class EntityRepositoryLocal<AutorizacaoObterXmlDto>;
extern template class SingleTableRepositoryLocal<AutorizacaoObterXmlDto>;

class IAutorizacaoObterXmlRepositoryLocal : public SingleTableRepositoryLocal<AutorizacaoObterXmlDto> {};

class AutorizacaoObterXmlRepositoryLocal final : public IAutorizacaoObterXmlRepositoryLocal {
public:
    AutorizacaoObterXmlRepositoryLocal();
    ~AutorizacaoObterXmlRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("autorizacao_obter_xml"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const AutorizacaoObterXmlDto& record) const override;
    AutorizacaoObterXmlDto fromMap(const Row& row) const override;
};
