#pragma once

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
