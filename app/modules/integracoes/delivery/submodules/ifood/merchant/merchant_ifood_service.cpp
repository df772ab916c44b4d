/*
 * Reads merchants, one merchant's details and its status from the marketplace's API into records,
 * and keeps one merchant's set in an observable store. The factory builds the store with three
 * blocking calls in a row, the later two using the id found by the first. reload() repeats just
 * the details and status reads on the Background pool, so the merchant record stays as the factory
 * found it.
 */
#include "modules/integracoes/delivery/submodules/ifood/merchant/merchant_ifood_service.h"

#include <QPointer>

#include "shared/classes/background.h"

MerchantIFoodService::MerchantIFoodService(std::shared_ptr<IConfiguracaoIFoodService> configuracao) : api_(std::move(configuracao)) {}

std::vector<MerchantIFood> MerchantIFoodService::listMerchants()
{
    ApiIFoodRequest r;
    r.path = QStringLiteral("/merchant/v1.0/merchants");
    return MerchantIFoodJson::lerMerchants(api_.execute(r));
}

MerchantIFoodDetail MerchantIFoodService::getDetails(const std::optional<QString>& merchantId)
{
    ApiIFoodRequest r;
    r.path = QStringLiteral("/merchant/v1.0/merchants/:merchantId");
    // An absent id is sent on as an empty string; nothing is refused at this point.
    r.pathVariables = {{QStringLiteral(":merchantId"), merchantId.value_or(QString())}};
    return MerchantIFoodJson::lerDetail(api_.execute(r));
}

std::vector<MerchantIFoodStatus> MerchantIFoodService::listStatus(const std::optional<QString>& merchantId)
{
    ApiIFoodRequest r;
    r.path = QStringLiteral("/merchant/v1.0/merchants/:merchantId/status");
    r.pathVariables = {{QStringLiteral(":merchantId"), merchantId.value_or(QString())}};
    return MerchantIFoodJson::lerStatus(api_.execute(r));
}

IFoodMerchantDataStore::IFoodMerchantDataStore(std::shared_ptr<IMerchantIFoodService> service, MerchantIFood m, MerchantIFoodDetail d,
                                               std::vector<MerchantIFoodStatus> s)
    : merchant(std::move(m)), details(std::move(d)), status(std::move(s)), service_(std::move(service))
{
}

QCoro::Task<void> IFoodMerchantDataStore::reload()
{
    recarregando = true;
    const std::optional<QString> id = merchant.peek().id;
    // The lambdas capture their own shared_ptr and id, so the work on the pool holds the service
    // alive and does not touch the store's members.
    auto service = service_;
    try {
        auto lerDetalhes = [service, id] { return service->getDetails(id); };
        QCoro::Task<MerchantIFoodDetail> d = Background::run(lerDetalhes);
        // Stored before the status is requested: if that second read fails, the new details stay
        // beside the old status.
        details = co_await std::move(d);
        auto lerStatus = [service, id] { return service->listStatus(id); };
        QCoro::Task<std::vector<MerchantIFoodStatus>> s = Background::run(lerStatus);
        status = co_await std::move(s);
    } catch (...) {
        recarregando = false;
        throw;
    }
    recarregando = false;
}

bool IFoodMerchantDataStore::disponivel() const
{
    // Later entries do not count: a first entry without "available" gives false even if the second
    // one is true.
    const auto& s = status.value();
    return !s.empty() && s.front().available.value_or(false);
}

QString IFoodMerchantDataStore::tituloStatus() const
{
    const auto& s = status.value();
    // No entry, no message and a message without title all give an empty text.
    if (s.empty() || !s.front().message) return {};
    return s.front().message->title.value_or(QString());
}

QString IFoodMerchantDataStore::toString() const
{
    QStringList st;
    for (const auto& s : status.peek()) st << QString::fromUtf8(MerchantIFoodJson::escrever(s));
    return QStringLiteral("merchant: ") + QString::fromUtf8(MerchantIFoodJson::escrever(merchant.peek())) + QStringLiteral(",\ndetails: ") +
           QString::fromUtf8(MerchantIFoodJson::escrever(details.peek())) + QStringLiteral(",\nstatus: [") + st.join(QStringLiteral(", ")) +
           QStringLiteral("],\nrecarregando: ") + (recarregando.peek() ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace IFoodMerchantDataStoreFactory {

std::shared_ptr<IFoodMerchantDataStore> get(std::shared_ptr<IMerchantIFoodService> service, const std::optional<QString>& merchantId)
{
    // Needed before the search: two empty optionals compare equal, so an absent id would match a
    // listed merchant that has no id.
    if (!merchantId) return nullptr;
    std::optional<MerchantIFood> achado;
    for (MerchantIFood& m : service->listMerchants())
        if (m.id == merchantId) {
            achado = std::move(m);
            break;
        }
    if (!achado) return nullptr;
    // Both reads come before the service is moved into the store, since the pointer is empty after
    // that.
    MerchantIFoodDetail d = service->getDetails(achado->id);
    std::vector<MerchantIFoodStatus> s = service->listStatus(achado->id);
    return std::make_shared<IFoodMerchantDataStore>(std::move(service), std::move(*achado), std::move(d), std::move(s));
}

}  // namespace IFoodMerchantDataStoreFactory
