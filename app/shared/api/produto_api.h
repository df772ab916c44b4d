#pragma once

#include "shared/api/api.h"

// Product lookup by barcode ("produtos/consulta/<UF>/<barcode>").
class ProdutoApi {
public:
    nlohmann::ordered_json get(const QString& path) const;
};
