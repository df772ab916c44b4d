#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"

#include "modules/produto/services/produto_service.h"

PontoImpressaoConfigService::PontoImpressaoConfigService(std::shared_ptr<PontoImpressaoConfigRepositoryLocal> repository,
                                                         std::shared_ptr<IPontoImpressaoConfigSincService> sinc,
                                                         std::shared_ptr<ProdutoService> produtos)
    : BaseService<PontoImpressaoConfigDto>(repository), pontos_(std::move(repository)), sinc_(std::move(sinc)),
      produtos_(std::move(produtos))
{
}

std::vector<PontoImpressaoConfigDto> PontoImpressaoConfigService::getAllPontosImpressaoComImpressaoHabilitada() const
{
    return pontos_->getAllPontosImpressaoComImpressaoHabilitada();
}

bool PontoImpressaoConfigService::temPontoImpressaoConfigurado() const { return pontos_->temPontoImpressaoConfigurado(); }

std::vector<ProdutoDto> PontoImpressaoConfigService::getProdutosByIdPontoImpressao(const QString& id) const
{
    return produtos_->getProdutosByIdPontoImpressao(id);
}

std::vector<ProdutoDto> PontoImpressaoConfigService::produtosConfiguradosEmOutroPontoImpressao(const QString& id) const
{
    return produtos_->produtosConfiguradosEmOutroPontoImpressao(id);
}

void PontoImpressaoConfigService::saveOrUpdateProdutosModificados(const std::vector<ProdutoDto>& produtos)
{
    if (BaseCentralizadaContext::ativada()) {
        std::vector<Operations> ops;
        ops.reserve(produtos.size());
        for (const ProdutoDto& p : produtos) {
            const std::optional<QString> ponto = p.pontoImpressao ? p.pontoImpressao->base.id : std::nullopt;
            ops.push_back({QStringLiteral("IdConfigPontoImpressao"),
                           ponto ? nlohmann::ordered_json(ponto->toStdString()) : nlohmann::ordered_json(),
                           p.base.id.value_or(QString()), std::nullopt});
        }
        // Sent even when empty: the screen's save is one request either way.
        produtos_->updatePatch(std::move(ops));
        return;
    }
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    for (ProdutoDto p : produtos) produtos_->saveOrUpdateInTransaction(p, txn);
    txn.commit();
}

IPontoImpressaoConfigSincService& PontoImpressaoConfigService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização dos pontos de impressão com a base centralizada não está disponível."));
    return *sinc_;
}

PontoImpressaoConfigDto PontoImpressaoConfigService::onPostBaseCentralizada(const PontoImpressaoConfigDto& record)
{
    return sinc().post(record);
}

PontoImpressaoConfigDto PontoImpressaoConfigService::onPutBaseCentralizada(const PontoImpressaoConfigDto& record, Transaction*)
{
    return sinc().put(record);
}

std::optional<PontoImpressaoConfigDto> PontoImpressaoConfigService::onDeleteBaseCentralizada(const PontoImpressaoConfigDto& record)
{
    if (record.base.id && pontos_->temProdutoVinculado(*record.base.id))
        throw AppException(QStringLiteral("Há produto(s) utilizando este ponto de impressão."));
    return sinc().put(record);
}
