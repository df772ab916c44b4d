#pragma once

#include <QHash>

#include "modules/cliente/dtos/cliente_dto.h"
#include "shared/repositories/child_table_repository_local.h"
#include "shared/sqflite/cursor_reader.h"
#include "shared/sqflite/cursor_time.h"

extern template class BaseRepositoryLocal<ClienteEnderecoDto>;
extern template class ChildTableRepositoryLocal<ClienteEnderecoDto, ClienteDto>;

// A customer's addresses, written with their customer; read only through the customer's joined
// query, whose aliased columns fromMap reads.
class ClienteEnderecoRepository final : public ChildTableRepositoryLocal<ClienteEnderecoDto, ClienteDto> {
public:
    ClienteEnderecoRepository();
    ~ClienteEnderecoRepository() override;
    QString getTableName() const override { return QStringLiteral("cliente_endereco"); }
    void create(Batch& batch) const override;
    std::vector<ClienteEnderecoDto>& getItens(ClienteDto& cliente) const override { return cliente.clienteEnderecos; }
    QString getParentIdColumnName() const override { return QStringLiteral("id_cliente"); }
    ColumnValues toMap(const ClienteEnderecoDto& record) const override;
    ClienteEnderecoDto fromMap(const Row& row) const override;
    // What one read of the joined query has already met: the cities by the stored UTF-8 of their
    // id (a city repeats on the addresses of many customers), the times and the address texts
    // (districts, postal codes, streets and names repeat across a shop's customers).
    struct Leitura {
        QHash<QByteArray, CidadeDto> cidades;
        DbTime::CacheHoras horas;
        TextosRepetidos textos;
        // The customer of the row being read and its id as stored: the join matched the address's
        // owner to it, so an owner of the same bytes shares its string.
        const std::optional<QString>* idCliente = nullptr;
        QByteArrayView idClienteLido;
    };
    // The same from the joined query's cursor, by position.
    ClienteEnderecoDto fromCursor(const RowCursor& row, Leitura& leitura) const;
};
