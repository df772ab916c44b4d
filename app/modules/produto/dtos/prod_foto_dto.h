#pragma once

#include <optional>

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// A photo of a product, the picture's file bytes kept in the row.
struct ProdFotoDto {
    BaseDtoFields base;
    std::optional<QString> idProduto;
    bool principal = false;
    std::optional<QByteArray> foto;  // none once deleted
};
