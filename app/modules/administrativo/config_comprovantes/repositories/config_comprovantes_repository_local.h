/*
 * Points the shared single-table repository at the bound receipt settings table; the I-prefixed
 * name is an alias of the same concrete class.
 */
#pragma once

#include "modules/administrativo/config_comprovantes/repositories/config_comprovantes_schema.h"
#include "shared/repositories/single_table_repository_local.h"

class ConfigComprovantesRepositoryLocal : public SingleTableRepositoryLocal<ConfigComprovantesDto> {
public:
    const schema::Bound<ConfigComprovantesDto>* boundTable() const override { return &configComprovantesBound(); }
};
using IConfigComprovantesRepositoryLocal = ConfigComprovantesRepositoryLocal;
