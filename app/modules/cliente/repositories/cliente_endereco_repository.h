#pragma once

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
};
