#include "modules/mesas_comandas/services/mesa_comanda_service.h"

#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "shared/exceptions/app_exception.h"

MesaComandaService::MesaComandaService(Dependencias dependencias) : d_(std::move(dependencias)) {}

bool MesaComandaService::modoMesas() const
{
    const std::optional<ConfigMesasComandasDto> config = d_.configMesasComandas ? d_.configMesasComandas() : std::nullopt;
    if (!config) throw AppException(QStringLiteral("Não foi encontrada nenhuma configuração."));
    if (!config->habilitado) throw AppException(QStringLiteral("Configuração de mesas e comandas não está habilitada."));
    return config->tipoAtendimento == EnumTipoAtendimentoConfig::mesas;
}

std::vector<MesaComandaDto> MesaComandaService::consultar(const QStringList& idsAtendimento)
{
    if (modoMesas()) return d_.repository->getVendasAtendimentosMesasSimples(idsAtendimento);
    return d_.repository->getVendasAtendimentosComandasSimples(idsAtendimento);
}

std::vector<MesaComandaDto> MesaComandaService::load() { return consultar({}); }

std::optional<MesaComandaDto> MesaComandaService::getById(const QString& idAtendimento)
{
    std::vector<MesaComandaDto> rows = consultar({idAtendimento});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<MesaComandaDto> MesaComandaService::getByIds(const QStringList& idsAtendimento)
{
    if (idsAtendimento.isEmpty()) {
        modoMesas();  // the settings are still checked first
        return {};
    }
    return consultar(idsAtendimento);
}
