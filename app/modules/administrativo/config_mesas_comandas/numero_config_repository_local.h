#pragma once

#include <optional>

#include "shared/repositories/single_table_repository_local.h"

// Table or tab numbers: always listed by number, whatever order the caller asks.
template <typename T>
class NumeroConfigRepositoryLocal : public SingleTableRepositoryLocal<T> {
public:
    std::vector<T> getFull(const QueryOptions& options = {}, const std::function<bool(const T&)>& test = {}) const override
    {
        QueryOptions o = options;
        o.orderBy = QStringLiteral("numero");
        return SingleTableRepositoryLocal<T>::getFull(o, test);
    }

    // The first live row with that number.
    std::optional<T> getByNumero(qint64 numero) const
    {
        QueryOptions o;
        o.where = QStringLiteral("numero = ?");
        o.whereArgs = {numero};
        auto rows = getFull(o);
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    }
};
