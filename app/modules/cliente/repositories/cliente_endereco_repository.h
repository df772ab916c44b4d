#pragma once

#include <QHash>

#include "modules/cliente/dtos/cliente_dto.h"
#include "shared/repositories/child_table_repository_local.h"
#include "shared/sqflite/cursor_time.h"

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
    // What one read of the joined query has already met: the cities by the stored UTF-8 of their
    // id (a city repeats on the addresses of many customers) and the times.
    struct Leitura {
        QHash<QByteArray, CidadeDto> cidades;
        DbTime::CacheHoras horas;
    };
    // The same from the joined query's cursor, by position.
    ClienteEnderecoDto fromCursor(const RowCursor& row, Leitura& leitura) const;
};
