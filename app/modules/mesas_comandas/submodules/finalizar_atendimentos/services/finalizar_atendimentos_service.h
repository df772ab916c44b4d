#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <qcoro/qcorotask.h>

#include "modules/mesas_comandas/submodules/finalizar_atendimentos/dtos/finalizacao_atendimento_dto.h"

class IFinalizarAtendimentosRepository;
class IVendaService;
class MesaComandaService;
class VendaService;
class VendaStore;

class IFinalizarAtendimentosService {
public:
    virtual ~IFinalizarAtendimentosService() = default;
    virtual std::vector<FinalizacaoAtendimentoDto> getAtendimentosByIdentificador(const QString& texto) = 0;
    // The sale that charges the rows' sales together; nothing is written.
    virtual QCoro::Task<std::shared_ptr<VendaStore>> finalizarAtendimentos(std::vector<FinalizacaoAtendimentoDto> atendimentos) = 0;
    // Deletes the rows' sales together (blocking).
    virtual void finalizarAtendimentosSemItens(const std::vector<FinalizacaoAtendimentoDto>& atendimentos) = 0;
};

// Closing several tabs and walk-ins: one of them as itself, several merged into a new
// attendance sale whose items remember where they came from; nothing to charge, all deleted.
class FinalizarAtendimentosService : public IFinalizarAtendimentosService {
public:
    FinalizarAtendimentosService(std::shared_ptr<IFinalizarAtendimentosRepository> repository, std::shared_ptr<IVendaService> vendaService,
                                 std::shared_ptr<MesaComandaService> mesaComandaService);

    std::vector<FinalizacaoAtendimentoDto> getAtendimentosByIdentificador(const QString& texto) override;
    QCoro::Task<std::shared_ptr<VendaStore>> finalizarAtendimentos(std::vector<FinalizacaoAtendimentoDto> atendimentos) override;
    void finalizarAtendimentosSemItens(const std::vector<FinalizacaoAtendimentoDto>& atendimentos) override;

    // The merge of loaded sales into a new closing sale, stamped with `agora`.
    static std::shared_ptr<VendaStore> mesclar(const std::vector<std::shared_ptr<VendaStore>>& vendas, const QDateTime& agora);
    // The refusal naming the sales that already hold payments, none when no sale does.
    static QString mensagemComPagamento(const std::vector<std::shared_ptr<VendaStore>>& vendas);

    static inline const QString kIdentificador = QStringLiteral("Finalização de atendimentos");

private:
    static QStringList idsVendas(const std::vector<FinalizacaoAtendimentoDto>& atendimentos);

    std::shared_ptr<IFinalizarAtendimentosRepository> repository_;
    std::shared_ptr<IVendaService> vendas_;
    std::shared_ptr<MesaComandaService> mesaComanda_;
};
