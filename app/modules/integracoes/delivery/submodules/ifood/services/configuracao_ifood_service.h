#pragma once

#include <vector>

#include "modules/integracoes/delivery/submodules/ifood/dtos/configuracao_ifood_dto.h"

class Transaction;

// The marketplace settings; the marketplace module implements it.
class IConfiguracaoIFoodService {
public:
    virtual ~IConfiguracaoIFoodService() = default;
    // Inside `txn` when one is given.
    virtual std::vector<ConfiguracaoIFoodDto> getAll(Transaction* txn = nullptr) = 0;
};
