#pragma once

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/merchant/merchant_ifood_dtos.h"
#include "shared/stores/observable.h"

// The merchants the signed-in account reaches, one's details and its status. Blocking calls:
// run them on the Background pool.
class IMerchantIFoodService {
public:
    virtual ~IMerchantIFoodService() = default;
    virtual std::vector<MerchantIFood> listMerchants() = 0;
    virtual MerchantIFoodDetail getDetails(const std::optional<QString>& merchantId) = 0;
    virtual std::vector<MerchantIFoodStatus> listStatus(const std::optional<QString>& merchantId) = 0;
};

class MerchantIFoodService final : public IMerchantIFoodService {
public:
    explicit MerchantIFoodService(std::shared_ptr<IConfiguracaoIFoodService> configuracao);
    std::vector<MerchantIFood> listMerchants() override;
    MerchantIFoodDetail getDetails(const std::optional<QString>& merchantId) override;
    std::vector<MerchantIFoodStatus> listStatus(const std::optional<QString>& merchantId) override;

private:
    ApiIFood api_;
};

// One merchant's details and status as the tile shows them; changed on the UI thread only.
class IFoodMerchantDataStore {
public:
    IFoodMerchantDataStore(std::shared_ptr<IMerchantIFoodService> service, MerchantIFood merchant, MerchantIFoodDetail details,
                           std::vector<MerchantIFoodStatus> status);

    Observable<MerchantIFood> merchant;
    Observable<MerchantIFoodDetail> details;
    Observable<std::vector<MerchantIFoodStatus>> status;
    Observable<bool> recarregando{false};

    // Reads the details and then the status again on the pool; the flag is cleared also when a
    // read fails, whose error then reaches the caller.
    QCoro::Task<void> reload();
    QString toString() const;

    // The tile's reading: the first status entry's "available", false without one.
    bool disponivel() const;
    QString tituloStatus() const;

private:
    std::shared_ptr<IMerchantIFoodService> service_;
};

namespace IFoodMerchantDataStoreFactory {
// Blocking: lists the merchants, takes the one with the id, reads its details and status. None
// when the account does not reach that merchant.
std::shared_ptr<IFoodMerchantDataStore> get(std::shared_ptr<IMerchantIFoodService> service, const std::optional<QString>& merchantId);
}  // namespace IFoodMerchantDataStoreFactory
