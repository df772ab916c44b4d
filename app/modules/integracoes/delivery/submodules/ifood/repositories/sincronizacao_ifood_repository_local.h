#pragma once

#include <vector>

#include "modules/integracoes/delivery/submodules/ifood/dtos/sincronizacao_ifood_dto.h"

class Transaction;

// The queue of catalogue rows for the marketplace; the marketplace module implements it over
// its table.
class ISincronizacaoIFoodRepositoryLocal {
public:
    virtual ~ISincronizacaoIFoodRepositoryLocal() = default;
    // True when no row has the same entity name and id yet.
    virtual bool podeSalvarSincronizacao(const SincronizacaoIFoodDto& dto, Transaction* txn = nullptr) = 0;
    // Inserts the row and sets its key.
    virtual void save(SincronizacaoIFoodDto& dto, Transaction* txn = nullptr) = 0;
};

// Over table sincronizacao_ifood: the integer key is the row's id, as text.
class SincronizacaoIFoodRepositoryLocal final : public ISincronizacaoIFoodRepositoryLocal {
public:
    bool podeSalvarSincronizacao(const SincronizacaoIFoodDto& dto, Transaction* txn = nullptr) override;
    void save(SincronizacaoIFoodDto& dto, Transaction* txn = nullptr) override;
    // Every queued row, in key order (the order of the edits).
    std::vector<SincronizacaoIFoodDto> getAll();
    // "Nenhum registro foi excluído." when the row is gone.
    void deleteRow(const SincronizacaoIFoodDto& dto);
    int count();
};
