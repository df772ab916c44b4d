#pragma once

#include "modules/cliente/dtos/cliente_dto.h"
#include "shared/repositories/parent_table_repository_local.h"

class ClienteEnderecoRepository;

extern template class BaseRepositoryLocal<ClienteDto>;
extern template class EntityRepositoryLocal<ClienteDto>;
extern template class ParentTableRepositoryLocal<ClienteDto>;

// Customers with their addresses and the addresses' cities, read in one joined query.
class IClienteRepositoryLocal : public ParentTableRepositoryLocal<ClienteDto> {
public:
    // Every customer not deleted, by name, without addresses.
    virtual std::vector<ClienteSimplesDto> getAllSimple() const = 0;
    // Customers whose phone, without brackets, dashes and blanks, holds the digits of `fone`;
    // at most 200.
    virtual std::vector<ClienteDto> getByTelefone(const std::optional<QString>& fone) const = 0;
};

class ClienteRepositoryLocal final : public IClienteRepositoryLocal {
public:
    ~ClienteRepositoryLocal() override;
    ClienteRepositoryLocal();

    QString getTableName() const override { return QStringLiteral("cliente"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    void validate(const ClienteDto& record, bool sincronizacao) const override;
    ColumnValues toMap(const ClienteDto& record) const override;
    // Reads the aliased columns of the joined query ("cliente_nome", ...); no addresses.
    ClienteDto fromMap(const Row& row) const override;

    // Customers by name, each with its addresses principal first and then by name. `where`
    // (our own SQL, values in `whereArgs`), `limit` and `offset` apply to the customers, `test`
    // afterwards to the built records; without `deleted` deleted customers, addresses and cities
    // stay out.
    std::vector<ClienteDto> getFull(const QueryOptions& options = {},
                                    const std::function<bool(const ClienteDto&)>& test = {}) const override;
    std::vector<ClienteSimplesDto> getAllSimple() const override;
    std::vector<ClienteDto> getByTelefone(const std::optional<QString>& fone) const override;

    static constexpr int kLimiteBuscaTelefone = 200;

private:
    std::shared_ptr<ClienteEnderecoRepository> enderecos_;
};
