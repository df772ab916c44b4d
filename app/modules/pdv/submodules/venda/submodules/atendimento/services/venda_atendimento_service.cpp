/*
 * Builds new attendance sales in memory and settles attendance questions between the local
 * repository and the centralised base. Questions stop at the first local answer that decides them,
 * while a change of the closing flag goes the other way: to the base first when it is active, then
 * to the local row. Every remote call passes through sinc(), which checks that a synchronisation
 * service was supplied.
 */
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"

#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/i_venda_atendimento_sinc_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/repositories/json_patch_document.h"

VendaAtendimentoService::VendaAtendimentoService(std::shared_ptr<VendaAtendimentoRepository> repository_,
                                                 std::shared_ptr<IVendaAtendimentoSincService> sinc,
                                                 std::shared_ptr<TaxaServicoRepositoryLocal> taxas)
    : repository(std::move(repository_)), sinc_(std::move(sinc)), taxas_(std::move(taxas))
{
}

// The service may be constructed without a synchronisation service; the lack of one is an error
// only when a remote call is really needed.
IVendaAtendimentoSincService& VendaAtendimentoService::sinc() const
{
    if (!sinc_) throw AppException(QStringLiteral("A sincronização dos atendimentos com a base centralizada não está disponível."));
    return *sinc_;
}

std::shared_ptr<VendaStore> VendaAtendimentoService::montarVendaComAtendimento(const std::optional<QString>& idMesa,
                                                                               const std::optional<QString>& idComanda,
                                                                               const QString& identificador)
{
    // Having neither is accepted and makes a walk-in; having both is refused before anything is
    // built.
    if (idMesa && idComanda) throw AppException(QStringLiteral("Atendimento não pode pertencer a uma mesa e uma comanda."));
    VendaStore::Campos campos;
    campos.tipoVenda = EnumTipoVenda::atendimento;
    auto venda = std::make_shared<VendaStore>(false, 1, std::move(campos));
    // The fees and the attendance must point to this sale, so its id is read before either is
    // created.
    const QString idVenda = venda->base.peek().id.value_or(QString());
    std::vector<TaxaServicoPtr> taxas;
    for (const TaxaServicoDto& taxa : taxas_->getAll()) taxas.push_back(VendaTaxaServicoStoreFactory::fromTaxaServicoDto(idVenda, taxa));
    venda->setTaxasServico(std::move(taxas));
    venda->atendimento = std::make_shared<VendaAtendimentoStore>(BaseStoreFields(), idVenda, identificador, 1, idMesa, idComanda, false);
    return venda;
}

bool VendaAtendimentoService::existsAtendimentoAberto()
{
    if (repository->existsAtendimentoAberto(true)) return true;
    // The order of the operands matters: sinc() may throw, and it is reached only when the
    // centralised base is active.
    return BaseCentralizadaContext::ativada() && sinc().existsAtendimentoAberto();
}

bool VendaAtendimentoService::existsAtendimentoAbertoEmMesaOuComanda()
{
    if (repository->existsAtendimentoAberto(false)) return true;
    return BaseCentralizadaContext::ativada() && sinc().existsAtendimentoAbertoEmMesaOuComanda();
}

bool VendaAtendimentoService::verificaIdentificadorDisponivelAtendimentoAvulso(const QString& identificador)
{
    // Both sides must find the identifier free, so a local match ends the check without a remote
    // call.
    if (!repository->verificaIdentificadorDisponivelAtendimentoAvulso(identificador)) return false;
    if (!BaseCentralizadaContext::ativada()) return true;
    return sinc().verificaIdentificadorDisponivel(identificador);
}

VendaAtendimentoDto VendaAtendimentoService::updateEmFechamento(VendaAtendimentoDto record)
{
    // record is a copy, so the caller's own object keeps the old version and must be replaced by
    // the returned one. From version 3, the base is sent 4; without the base, 4 is stored locally.
    record.versao += 1;
    if (BaseCentralizadaContext::ativada()) {
        const QString id = record.base.id.value_or(QString());
        JsonPatchDocument doc;
        doc.operations = {
            {QStringLiteral("EmFechamento"), nlohmann::ordered_json(record.emFechamento), id, 0},
            {QStringLiteral("Versao"), nlohmann::ordered_json(record.versao), id, 1},
            {QStringLiteral("IdDispositivo"), nlohmann::ordered_json(BaseCentralizadaContext::idDispositivo().toStdString()), id, 2},
        };
        // One entry is added per operation, so the same attendance id appears three times in ids.
        for (const Operations& op : doc.operations) doc.ids.push_back(op.id);
        const std::vector<VendaAtendimentoDto> answered = sinc().updatePatch(doc);
        // Thrown before the local write, so without an answer the local row keeps its old flag and
        // version.
        if (answered.empty()) throw AppException(QStringLiteral("A base centralizada não devolveu o atendimento alterado."));
        // Only the first record answered is used, and its id, flag and version drive the local
        // update below.
        record = answered.front();
    }
    return repository->updateEmFechamento(record);
}
