/*
 * Finds measurement units by description and forwards their saves and deletions to the
 * synchronisation service. The default and the plain lookup use the repository's normalised
 * search, while the lookup for a received description compares lower-cased text itself and falls
 * back to a new unit. Without a service the hooks throw.
 */
#include "modules/produto/services/prod_unidade_service.h"

ProdUnidadeService::ProdUnidadeService(std::shared_ptr<ProdUnidadeRepositoryLocal> repository,
                                       std::shared_ptr<IUnidadeSincService> sinc)
    : BaseService<ProdUnidadeDto>(repository), unidades_(std::move(repository)), sinc_(std::move(sinc))
{
}

std::optional<ProdUnidadeDto> ProdUnidadeService::getUnidadePadrao() const
{
    return unidades_->getByDescricaoNormalizada(QStringLiteral("UN"));
}

std::optional<ProdUnidadeDto> ProdUnidadeService::getUnidadeFromDescricao(const QString& descricao) const
{
    return unidades_->getByDescricaoNormalizada(descricao);
}

ProdUnidadeDto ProdUnidadeService::getUnidadeFromResponse(const QString& descricao, std::optional<int> numeroCasasDecimais) const
{
    const QString procurada = descricao.toLower();
    // An existing unit is returned with its own number of decimals; the value passed in only
    // reaches a new unit.
    for (ProdUnidadeDto& u : unidades_->getAll())
        if (u.descricao.value_or(QString()).toLower() == procurada) return u;
    ProdUnidadeDto nova;
    nova.descricao = descricao;
    nova.numeroCasasDecimais = numeroCasasDecimais;
    return nova;
}

IUnidadeSincService& ProdUnidadeService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização de unidades com a base centralizada não está disponível. "
                                          "A unidade não foi salva."));
    return *sinc_;
}

ProdUnidadeDto ProdUnidadeService::onPostBaseCentralizada(const ProdUnidadeDto& record) { return sinc().post(record); }

ProdUnidadeDto ProdUnidadeService::onPutBaseCentralizada(const ProdUnidadeDto& record, Transaction*)
{
    return sinc().put(record);
}

std::optional<ProdUnidadeDto> ProdUnidadeService::onDeleteBaseCentralizada(const ProdUnidadeDto& record)
{
    // A deletion is sent as an update of the record, which carries its deletion time, and the
    // answer is handed back.
    return sinc().put(record);
}
