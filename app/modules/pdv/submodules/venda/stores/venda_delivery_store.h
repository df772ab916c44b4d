/*
 * Declares the observable form of a sale's delivery data: an outer store that owns the status and
 * its clock, and nested stores for payment, fee and iFood order, held by shared_ptr and null when
 * the sale lacks that part. Values come in through the factories or constructors and go out
 * through toDto or, as text, appendText. The outer store also keeps a timer and two reactions that
 * call back into it, so it must stay at one address while they live.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QDateTime>
#include <QString>

#include "modules/pdv/submodules/venda/dtos/venda_delivery_dto.h"
#include "modules/pdv/submodules/venda/stores/venda_timers.h"
#include "shared/stores/observable.h"

// Declared ahead because this header uses it by reference; reading its fields needs the full type,
// which the .cpp includes.
struct TaxaDeliveryDto;

class VendaDeliveryPagamentoStore {
public:
    // troco is the one value that must be given; the rest may be unknown, which is kept as
    // nullopt.
    explicit VendaDeliveryPagamentoStore(double troco, std::optional<EnumDeliveryMomentoCobranca> momentoCobranca = std::nullopt,
                                         std::optional<EnumDeliveryFormaPagamentoEntrega> formaPagamentoEntrega = std::nullopt,
                                         std::optional<QString> bandeiraCartao = std::nullopt)
        : momentoCobranca(momentoCobranca), formaPagamentoEntrega(formaPagamentoEntrega), troco(troco),
          bandeiraCartao(std::move(bandeiraCartao))
    {
    }
    Observable<std::optional<EnumDeliveryMomentoCobranca>> momentoCobranca;
    Observable<std::optional<EnumDeliveryFormaPagamentoEntrega>> formaPagamentoEntrega;
    Observable<double> troco;
    Observable<std::optional<QString>> bandeiraCartao;

    // Writes the value inside an action and returns it unchanged, as the other setters of this
    // class do.
    std::optional<EnumDeliveryMomentoCobranca> setMomentoCobranca(std::optional<EnumDeliveryMomentoCobranca> v);
    std::optional<EnumDeliveryFormaPagamentoEntrega> setFormaPagamentoEntrega(std::optional<EnumDeliveryFormaPagamentoEntrega> v);
    double setTroco(double v);
    std::optional<QString> setBandeiraCartao(std::optional<QString> v);
    VendaDeliveryPagamento toDto() const
    {
        return VendaDeliveryPagamento{momentoCobranca.peek(), formaPagamentoEntrega.peek(), troco.peek(), bandeiraCartao.peek()};
    }
    void appendText(std::string& out) const;
};

class VendaDeliveryTaxaEntregaStore {
public:
    VendaDeliveryTaxaEntregaStore(std::optional<QString> nome, double valor) : nome(std::move(nome)), valor(valor) {}
    Observable<std::optional<QString>> nome;
    Observable<double> valor;
    // The name is not null in the DTO: a missing one becomes "" and comes back from fromDto as a
    // present but empty name.
    VendaDeliveryTaxaEntrega toDto() const { return VendaDeliveryTaxaEntrega{nome.peek().value_or(QString()), valor.peek()}; }
    void appendText(std::string& out) const;
};

class VendaDeliveryIFoodStore {
public:
    // Arguments are in alphabetical order, not in that of the fields, so the end of the schedule
    // comes before its start and the three bools can be mixed up without an error.
    VendaDeliveryIFoodStore(bool agendado, bool canceladoPeloIFood, QString codigo, bool consumidorSolicitouCancelamento,
                            std::optional<QDateTime> dataHoraFinalAgendamento,
                            std::optional<QDateTime> dataHoraInicioAgendamento, QString id,
                            std::optional<QString> motivoCancelamento = std::nullopt)
        : id(std::move(id)), codigo(std::move(codigo)), motivoCancelamento(std::move(motivoCancelamento)),
          consumidorSolicitouCancelamento(consumidorSolicitouCancelamento), canceladoPeloIFood(canceladoPeloIFood),
          agendado(agendado), dataHoraInicioAgendamento(std::move(dataHoraInicioAgendamento)),
          dataHoraFinalAgendamento(std::move(dataHoraFinalAgendamento))
    {
    }
    Observable<QString> id;
    Observable<QString> codigo;
    Observable<std::optional<QString>> motivoCancelamento;
    Observable<bool> consumidorSolicitouCancelamento;
    Observable<bool> canceladoPeloIFood;
    Observable<bool> agendado;
    Observable<std::optional<QDateTime>> dataHoraInicioAgendamento;
    Observable<std::optional<QDateTime>> dataHoraFinalAgendamento;

    // Worked out on call from the current values and not stored, so it follows a change to the
    // schedule.
    QString agendamentoDisplay() const
    {
        return VendaDeliveryTextos::agendamento(agendado(), dataHoraInicioAgendamento(), dataHoraFinalAgendamento());
    }
    QString agendamentoDisplayCompleto() const
    {
        return VendaDeliveryTextos::agendamentoCompleto(agendado(), dataHoraInicioAgendamento(), dataHoraFinalAgendamento());
    }
    std::optional<QString> setMotivoCancelamento(std::optional<QString> v);
    void setConsumidorSolicitouCancelamento();
    VendaDeliveryIFood toDto() const;
    void appendText(std::string& out) const;
};

// The delivery part of an open sale, with the elapsed-time text of its order card.
class VendaDeliveryStore {
public:
    // Groups the optional parts so callers can name those they have; what is left out stays empty.
    // The order of the members matters to designated initializers.
    struct Campos {
        std::optional<EnumDeliveryTipoEntrega> tipoEntrega = std::nullopt;
        std::shared_ptr<VendaDeliveryPagamentoStore> pagamento = nullptr;
        std::shared_ptr<VendaDeliveryTaxaEntregaStore> taxaEntrega = nullptr;
        std::shared_ptr<VendaDeliveryIFoodStore> iFood = nullptr;
        std::optional<QString> idCatalogoOnline = std::nullopt;
        std::optional<QString> codigoCatalogoOnline = std::nullopt;
    };
    VendaDeliveryStore(std::optional<EnumDeliveryPedidoStatus> status, std::optional<QDateTime> statusDataHora);
    VendaDeliveryStore(std::optional<EnumDeliveryPedidoStatus> status, std::optional<QDateTime> statusDataHora, Campos c);
    // Ends the reactions and the timer, whose callbacks hold a raw pointer to this object.
    ~VendaDeliveryStore();
    // Copying is barred, and with it moving: the callbacks would go on pointing at the source
    // object.
    VendaDeliveryStore(const VendaDeliveryStore&) = delete;
    VendaDeliveryStore& operator=(const VendaDeliveryStore&) = delete;

    Observable<std::optional<EnumDeliveryTipoEntrega>> tipoEntrega;
    Observable<std::shared_ptr<VendaDeliveryPagamentoStore>> pagamento;
    Observable<std::optional<EnumDeliveryPedidoStatus>> status;
    Observable<std::optional<QDateTime>> statusDataHora;
    Observable<std::shared_ptr<VendaDeliveryTaxaEntregaStore>> taxaEntrega;
    Observable<std::shared_ptr<VendaDeliveryIFoodStore>> iFood;
    // Neither the DTO conversion nor the constructors carry this flag, so it starts false.
    Observable<bool> emitirNFCeDelivery{false};
    // Stays null when there is no statusDataHora, until playTimer writes a text.
    Observable<std::optional<QString>> timeDisplay;
    // Not observable: a later change to these two wakes no reaction.
    std::optional<QString> idCatalogoOnline;
    std::optional<QString> codigoCatalogoOnline;

    // With no status this and the six tests below are false, since an empty optional equals no
    // enumerator.
    bool statusAguardandoConfirmacao() const { return status() == EnumDeliveryPedidoStatus::aguardandoConfirmacao; }
    bool statusEmAberto() const { return status() == EnumDeliveryPedidoStatus::aberto; }
    bool statusEmPreparo() const { return status() == EnumDeliveryPedidoStatus::emPreparo; }
    bool statusEmProntoParaRetirar() const { return status() == EnumDeliveryPedidoStatus::prontoParaRetirar; }
    bool statusEmProntoParaEntregar() const { return status() == EnumDeliveryPedidoStatus::prontoParaEntregar; }
    bool statusEmSaiuParaEntrega() const { return status() == EnumDeliveryPedidoStatus::saiuParaEntrega; }
    bool statusEmFinalizado() const { return status() == EnumDeliveryPedidoStatus::finalizado; }

    std::optional<EnumDeliveryPedidoStatus> setStatus(std::optional<EnumDeliveryPedidoStatus> v);
    std::optional<QDateTime> setStatusDataHora(std::optional<QDateTime> v);
    std::shared_ptr<VendaDeliveryTaxaEntregaStore> setTaxaEntrega(std::shared_ptr<VendaDeliveryTaxaEntregaStore> v);
    std::optional<EnumDeliveryTipoEntrega> setTipoEntrega(std::optional<EnumDeliveryTipoEntrega> v);
    void playTimer();
    // The same stop as the reactions use, wrapped in an action for outside callers. A later status
    // change other than to finalizado starts the clock again.
    void stopTimer();
    bool timerAtivo() const { return timer_ != nullptr; }

    VendaDelivery toDto() const;
    void appendText(std::string& out) const;

private:
    QString textoDecorrido() const;
    void pararTimer();

    // Null means the clock is stopped; playTimer and timerAtivo both go by this.
    std::unique_ptr<IVendaTimer> timer_;
    // Declared after the observables it reads, so it is destroyed before them.
    std::unique_ptr<Reaction<std::optional<EnumDeliveryPedidoStatus>>> reacaoStatus_;
    std::unique_ptr<Reaction<bool>> reacaoCancelamento_;
};

namespace VendaDeliveryStoreFactory {
std::shared_ptr<VendaDeliveryStore> fromDto(const std::optional<VendaDelivery>& dto);
}
namespace VendaDeliveryPagamentoStoreFactory {
std::shared_ptr<VendaDeliveryPagamentoStore> fromDto(const std::optional<VendaDeliveryPagamento>& dto);
}
namespace VendaDeliveryTaxaEntregaStoreFactory {
std::shared_ptr<VendaDeliveryTaxaEntregaStore> fromDto(const std::optional<VendaDeliveryTaxaEntrega>& dto);
// A configured fee, by its name and value.
std::shared_ptr<VendaDeliveryTaxaEntregaStore> fromTaxaEntrega(const QString& nome, double valor);
std::shared_ptr<VendaDeliveryTaxaEntregaStore> fromTaxaEntregaDto(const TaxaDeliveryDto& taxa);
}  // namespace VendaDeliveryTaxaEntregaStoreFactory
namespace VendaDeliveryIFoodStoreFactory {
std::shared_ptr<VendaDeliveryIFoodStore> fromDto(const std::optional<VendaDeliveryIFood>& dto);
}
