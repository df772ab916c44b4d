#pragma once

#include <optional>
#include <vector>

#include <QString>

// The origin of the goods, from a fixed list; records hold pointers to the list's entries.
struct OrigemMercadoriaDto {
    int codigo = 0;
    QString descricao;

    QString display() const { return QString::number(codigo) + QStringLiteral(" - ") + descricao; }
    // National goods: codes 0, 3, 4, 5 and 8.
    bool isNacional() const { return codigo == 0 || codigo == 3 || codigo == 4 || codigo == 5 || codigo == 8; }
    bool operator==(const OrigemMercadoriaDto& o) const { return codigo == o.codigo; }

    static const std::vector<OrigemMercadoriaDto>& lista();
    // Null for a null code; throws "Nenhuma origem da mercadoria encontrada com o código <n>." for
    // a code outside the list.
    static const OrigemMercadoriaDto* getByCodigo(std::optional<int> codigo);
};
