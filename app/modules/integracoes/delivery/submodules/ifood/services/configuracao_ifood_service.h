#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "modules/integracoes/delivery/submodules/ifood/dtos/configuracao_ifood_dto.h"

class Transaction;

// The marketplace settings; the marketplace module implements it.
class IConfiguracaoIFoodService {
public:
    virtual ~IConfiguracaoIFoodService() = default;
    // Inside `txn` when one is given.
    virtual std::vector<ConfiguracaoIFoodDto> getAll(Transaction* txn = nullptr) = 0;
    // The first live row, or none.
    virtual std::optional<ConfiguracaoIFoodDto> getFirst() = 0;
    // One transaction; with the centralised base active the row goes there first.
    virtual ConfiguracaoIFoodDto saveOrUpdate(ConfiguracaoIFoodDto record) = 0;
    // Renewed tokens, written to this device's row only (no centralised base).
    virtual void updateToken(const QString& accessToken, const QString& refreshToken) = 0;
};

// The row's way to the centralised base; the synchronisation binds it.
class IConfiguracaoIFoodSincService {
public:
    virtual ~IConfiguracaoIFoodSincService() = default;
    virtual ConfiguracaoIFoodDto post(const ConfiguracaoIFoodDto& record) = 0;
    virtual ConfiguracaoIFoodDto put(const ConfiguracaoIFoodDto& record) = 0;
};
