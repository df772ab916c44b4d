#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class QLabel;
class QToolButton;
struct OrdemPagamentoDto;
class VendaOrdemPagamentoStore;
class VendaStore;

// What following a payment order needs: the payment-order service (blocking calls, run off the
// UI thread), the linked POS apps of this device and the sale's saving.
class IOrdemPagamentoServicos {
public:
    virtual ~IOrdemPagamentoServicos() = default;
    // GET "ordemPagamento/<id>": the order with its payments, read strictly.
    virtual OrdemPagamentoDto buscarOrdemPagamento(int idOrdemPagamento) = 0;
    // DELETE "ordemPagamento/<id>".
    virtual void removerOrdemPagamento(int idOrdemPagamento) = 0;
    // The name of the payment-order app linked on this device with that serial, if any.
    virtual std::optional<QString> nomeAplicativoPorSerial(const QString& serial) = 0;
    virtual QString idDispositivo() const = 0;
    // The whole sale saved; then the order's row (raising the sale's version).
    virtual void salvarVenda(std::shared_ptr<VendaStore> venda) = 0;
    virtual void atualizarVendaOrdemPagamento(std::shared_ptr<VendaStore> venda, std::shared_ptr<VendaOrdemPagamentoStore> ordem) = 0;
};

class VendaOrdemPagamentoService;

// The services over the payment-order client; the sale's saving and the linked apps come from
// the sale screen's bindings.
class OrdemPagamentoServicos : public IOrdemPagamentoServicos {
public:
    struct Ganchos {
        std::function<std::optional<QString>(const QString&)> nomeAplicativoPorSerial;
        std::function<QString()> idDispositivo;
        std::function<void(std::shared_ptr<VendaStore>)> salvarVenda;
        std::function<void(std::shared_ptr<VendaStore>, std::shared_ptr<VendaOrdemPagamentoStore>)> atualizarVendaOrdemPagamento;
    };
    OrdemPagamentoServicos(std::shared_ptr<VendaOrdemPagamentoService> servico, Ganchos ganchos);
    OrdemPagamentoDto buscarOrdemPagamento(int idOrdemPagamento) override;
    void removerOrdemPagamento(int idOrdemPagamento) override;
    std::optional<QString> nomeAplicativoPorSerial(const QString& serial) override;
    QString idDispositivo() const override;
    void salvarVenda(std::shared_ptr<VendaStore> venda) override;
    void atualizarVendaOrdemPagamento(std::shared_ptr<VendaStore> venda, std::shared_ptr<VendaOrdemPagamentoStore> ordem) override;

private:
    std::shared_ptr<VendaOrdemPagamentoService> servico_;
    Ganchos ganchos_;
};

// The payment-order element's store, shared by every element while the sale screen lives.
class OrdemPagamentoLoadController {
public:
    explicit OrdemPagamentoLoadController(std::shared_ptr<IOrdemPagamentoServicos> servicos);

    const QString& status() const { return status_(); }
    bool loading() const { return loading_(); }
    const QString& erro() const { return erro_(); }
    bool hasError() const { return !erro_().isEmpty(); }
    bool importada() const { return status_() == QStringLiteral("Finalizada"); }

    // Asks the service about the sale's pending order and, when it was paid, copies its
    // payments into the sale. Never throws: a failure ends in `erro`.
    QCoro::Task<void> load(std::shared_ptr<VendaStore> venda);
    // Cancels the pending order on the service and stores its new status.
    QCoro::Task<void> removerOrdem(std::shared_ptr<VendaStore> venda);

    // Tests shorten the wait before asking the service.
    std::chrono::milliseconds espera{500};

private:
    QCoro::Task<void> executar(std::function<QCoro::Task<void>()> tarefa);
    void alterarStatus(const VendaOrdemPagamentoStore& ordem);
    QCoro::Task<void> carregar(std::shared_ptr<VendaStore> venda);
    QCoro::Task<void> remover(std::shared_ptr<VendaStore> venda);

    std::shared_ptr<IOrdemPagamentoServicos> servicos_;
    Observable<QString> status_{QStringLiteral("Pendente")};
    Observable<bool> loading_{false};
    Observable<QString> erro_;
};

// "Ordem de Pagamento": the state of the sale's pending order, with retry and delete.
class OrdemPagamentoLoadWidget : public QWidget {
    Q_OBJECT
public:
    OrdemPagamentoLoadWidget(std::shared_ptr<OrdemPagamentoLoadController> controller, std::shared_ptr<VendaStore> venda,
                             QWidget* parent = nullptr);
    ~OrdemPagamentoLoadWidget() override;

private:
    void redesenhar();
    std::shared_ptr<OrdemPagamentoLoadController> controller_;
    std::shared_ptr<VendaStore> venda_;
    std::unique_ptr<Reaction<QString>> reacao_;
    QLabel* subtitulo_ = nullptr;
    QWidget* progresso_ = nullptr;
    QLabel* ok_ = nullptr;
    QToolButton* tentar_ = nullptr;
    QToolButton* excluir_ = nullptr;
};
