#pragma once

#include "modules/produto/dtos/prod_multissabor_dto.h"
#include "shared/sqflite/bound_table.h"

// The flavours a multi-flavour product may take.
const schema::Bound<ProdComposicaoItemDto>& prodComposicaoItemBound();
const schema::Table& prodComposicaoItemTable();
// Links retired with their products; a flavour cannot itself take flavours (local mode).
void createProdComposicaoItemTriggers(Batch& batch);
