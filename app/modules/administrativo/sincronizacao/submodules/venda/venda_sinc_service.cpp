#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"

void VendaSincService::onSincToCloud(VendaDto& venda)
{
    VendaRepositoryLocal::incrementarVersao(&venda);
    if (venda.tipoVenda != EnumTipoVenda::negociacao) {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        if (venda.base.isNew()) repository->saveInTransaction(venda, txn, true);
        else repository->updateInTransaction(venda, txn, true);
        txn.commit();
    }
    EntidadeSincService::onSincToCloud(venda);
}

void VendaSincService::antesDeSalvar(VendaDto& venda)
{
    const bool atendimentoFinalizado = venda.tipoVenda == EnumTipoVenda::atendimento && venda.dataHoraFinalizada;
    if ((atendimentoFinalizado || venda.tipoVenda == EnumTipoVenda::delivery) && venda.base.id &&
        !fila_->getByIdEntidade(*venda.base.id).empty())
        throw AppException(QStringLiteral("Venda ainda está na fila de sincronização para ser enviada para o Cloud."));
    EntidadeSincService::antesDeSalvar(venda);
}
