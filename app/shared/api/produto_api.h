/*
 * Keeps only a timeout between calls; get reads the address and token each time.
 */
#pragma once

#include "shared/api/api.h"

// Product lookup by barcode ("produtos/consulta/<UF>/<barcode>").
class ProdutoApi {
public:
    explicit ProdutoApi(int timeoutMs = Api::kDefaultTimeoutMs) : timeoutMs_(timeoutMs) {}
    nlohmann::ordered_json get(const QString& path) const;

private:
    int timeoutMs_;
};
