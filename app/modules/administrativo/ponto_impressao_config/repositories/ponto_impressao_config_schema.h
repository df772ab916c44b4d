#pragma once

#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "shared/sqflite/bound_table.h"

class Batch;

// Print points; the triggers keep descriptions unique and refuse deleting one that products use.
const schema::Bound<PontoImpressaoConfigDto>& pontoImpressaoConfigBound();
const schema::Table& pontoImpressaoConfigTable();
void createPontoImpressaoConfigTriggers(Batch& batch);
