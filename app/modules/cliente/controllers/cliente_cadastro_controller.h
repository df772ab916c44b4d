#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QUrl>

#include "modules/cliente/services/cliente_service.h"
#include "modules/cliente/stores/cliente_store.h"
#include "shared/components/scaffolds/scaffold_form.h"

class ClienteBuscaController;
class ICidadeService;
class IContaPagarReceberService;
class IFinanceiroConfigService;
class IPageUi;
class IUrlOpener;
class RecebimentoPagamentoStore;

// The customer form's state: the customer being edited, its unsettled receivables (read for a
// stored customer only) and the save and delete that tell the open list.
class ClienteCadastroController : public IFormController {
public:
    struct Servicos {
        std::shared_ptr<ClienteService> cliente;
        std::shared_ptr<ClienteBuscaController> lista;
        std::shared_ptr<ICidadeService> cidade;
        std::shared_ptr<IContaPagarReceberService> contas;
        std::shared_ptr<IFinanceiroConfigService> financeiroConfig;
    };
    explicit ClienteCadastroController(Servicos servicos);
    ~ClienteCadastroController() override;

    std::shared_ptr<ClienteStore> clienteStore = std::make_shared<ClienteStore>();
    ObservableList<std::shared_ptr<RecebimentoPagamentoStore>> recebimentosPagamentos;
    std::shared_ptr<IPageUi> ui;
    // Opens the mail address; the desktop's by default.
    IUrlOpener* urls = nullptr;

    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return clienteStore->base.dataHoraCriado.has_value(); }
    QCoro::Task<void> launcherUrlEmail(const QString& email);
    void setOnAfterLoad(std::function<void()> callback) { onAfterLoad_ = std::move(callback); }

    double valorTotalLiquidoRecebimentosPagamentos() const;
    std::shared_ptr<ICidadeService> cidadeService() const { return s_.cidade; }

    // "mailto:" and the address, built from its parts; none for a text that is no address.
    static std::optional<QUrl> enderecoEmail(const QString& email);
    // The record to store: an address whose city has no name goes without the city.
    static ClienteDto paraSalvar(const ClienteDto& record);

private:
    IUrlOpener& opener();
    Servicos s_;
    std::function<void()> onAfterLoad_;
};
