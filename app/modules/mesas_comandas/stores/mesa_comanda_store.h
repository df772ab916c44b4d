#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include "modules/mesas_comandas/dtos/mesa_comanda_dto.h"
#include "modules/mesas_comandas/stores/enum_status_mesa_comanda.h"
#include "shared/stores/observable.h"

class IVendaTimer;
class MesaConfigStore;
class VendaAtendimentoSimpleStore;
class VendaAtendimentoStore;
class VendaOrdemPagamentoStore;

// One card of the grid: its sale part, table part and pending payment order, the card's busy
// flag and the text in its centre, refreshed every second. Timers and clock are the sale
// model's (VendaTimers), so tests step them by hand.
class MesaComandaStore {
public:
    explicit MesaComandaStore(std::shared_ptr<MesaConfigStore> mesa = nullptr,
                              std::shared_ptr<VendaOrdemPagamentoStore> ordemPagamento = nullptr,
                              std::shared_ptr<VendaAtendimentoSimpleStore> venda = nullptr);
    ~MesaComandaStore();
    MesaComandaStore(const MesaComandaStore&) = delete;
    MesaComandaStore& operator=(const MesaComandaStore&) = delete;

    Observable<std::shared_ptr<VendaAtendimentoSimpleStore>> venda;
    Observable<std::shared_ptr<MesaConfigStore>> mesa;
    Observable<std::shared_ptr<VendaOrdemPagamentoStore>> ordemPagamento;
    // Null: busy, but not shown yet.
    Observable<std::optional<bool>> loading{false};

    std::shared_ptr<VendaAtendimentoStore> atendimento() const;
    EnumStatusMesaComanda status() const;
    QString identificador() const;
    const QString& display() const { return display_(); }
    std::optional<QString> observacao() const;
    bool temPagamentoParcial() const;

    std::shared_ptr<MesaConfigStore> setMesa(std::shared_ptr<MesaConfigStore> value);
    // Without a sale part nothing changes and null comes back.
    std::shared_ptr<VendaAtendimentoStore> setAtendimento(std::shared_ptr<VendaAtendimentoStore> value);
    // Yes shows only after half a second, so quick actions never flash the indicator.
    void setLoading(std::optional<bool> value);
    void atualizarDisplay();

    // Takes the other card's parts; this store, its timer and its busy flag stay.
    void atualizarTodosDados(const MesaComandaStore& outro);
    // Tables and tabs by number, walk-ins after them by identifier text.
    int compararMesaComanda(const MesaComandaStore& outro) const;
    MesaComandaDto toDto() const;
    void dispose();
    QString toString() const;

    // "HH:MM" from the opening to now, hours uncapped; a clock behind the opening gives 00:00.
    static QString tempoDecorrido(const std::optional<QDateTime>& abertura, const QDateTime& agora);

private:
    QString textoDisplay(bool sempreTempo) const;

    Observable<QString> display_;
    std::unique_ptr<IVendaTimer> timer_;
    std::unique_ptr<IVendaTimer> loadingTimer_;
};

namespace MesaComandaStoreFactory {
std::shared_ptr<MesaComandaStore> fromDto(const MesaComandaDto& dto);
}  // namespace MesaComandaStoreFactory
