#pragma once

#include <QHash>

#include "modules/cliente/dtos/cliente_dto.h"
#include "shared/repositories/child_table_repository_local.h"

// A customer's addresses, written with their customer; read only through the customer's joined
// query, whose aliased columns fromMap reads.
class ClienteEnderecoRepository final : public ChildTableRepositoryLocal<ClienteEnderecoDto, ClienteDto> {
public:
    QString getTableName() const override { return QStringLiteral("cliente_endereco"); }
    void create(Batch& batch) const override;
    std::vector<ClienteEnderecoDto>& getItens(ClienteDto& cliente) const override { return cliente.clienteEnderecos; }
    QString getParentIdColumnName() const override { return QStringLiteral("id_cliente"); }
    ColumnValues toMap(const ClienteEnderecoDto& record) const override;
    ClienteEnderecoDto fromMap(const Row& row) const override;
    // The same from the joined query's cursor, by position; the cities already read in this query
    // are taken from `cidades` by id (a city repeats on the addresses of many customers) and new
    // ones are added to it.
    ClienteEnderecoDto fromCursor(const RowCursor& row, QHash<QString, CidadeDto>& cidades) const;
};
