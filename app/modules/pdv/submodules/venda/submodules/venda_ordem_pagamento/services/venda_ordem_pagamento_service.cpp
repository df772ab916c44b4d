#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"

#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"
#include "shared/api/ordem_pagamento_api.h"

VendaOrdemPagamentoService::VendaOrdemPagamentoService(std::shared_ptr<VendaOrdemPagamentoRepositoryLocal> repository,
                                                       int timeoutMs)
    : repository_(std::move(repository)), timeoutMs_(timeoutMs)
{
    static_assert(kTimeoutPadraoMs == OrdemPagamentoApi::kTimeoutMs);
}

bool VendaOrdemPagamentoService::ordemPagamentoPendenteByIdVenda(const QString& idVenda) const
{
    return repository_->ordemPagamentoPendenteByIdVenda(idVenda);
}

OrdemPagamentoDto VendaOrdemPagamentoService::buscarOrdensPagamentoApi(int idOrdemPagamento) const
{
    const auto answer = OrdemPagamentoApi(timeoutMs_).get(QStringLiteral("ordemPagamento/%1").arg(idOrdemPagamento));
    OrdemPagamentoDto dto;
    dto.json = QByteArray::fromStdString(answer.dump());
    if (answer.is_object()) {
        if (auto it = answer.find("id"); it != answer.end() && it->is_number_integer()) dto.id = it->get<int>();
        if (auto pos = answer.find("pos"); pos != answer.end() && pos->is_object())
            if (auto it = pos->find("serial"); it != pos->end() && it->is_string())
                dto.serialPOS = QString::fromStdString(it->get<std::string>());
        if (auto it = answer.find("dataHoraFinalizada"); it != answer.end() && it->is_string()) {
            const QDateTime t = QDateTime::fromString(QString::fromStdString(it->get<std::string>()), Qt::ISODateWithMs);
            if (t.isValid()) dto.dataHoraFinalizada = t.toLocalTime();
        }
    }
    return dto;
}

void VendaOrdemPagamentoService::removerOrdemPagamentoApi(int idOrdemPagamento) const
{
    OrdemPagamentoApi(timeoutMs_).deleteRequest(QStringLiteral("ordemPagamento/%1").arg(idOrdemPagamento));
}
