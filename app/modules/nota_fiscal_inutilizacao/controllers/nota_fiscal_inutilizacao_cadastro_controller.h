#pragma once

#include <functional>
#include <memory>

#include <QVariant>

#include "modules/nota_fiscal_inutilizacao/stores/nota_fiscal_inutilizacao_store.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/repositories/on_data_changed_controller.h"

class INfeConfigService;
class INotaFiscalInutilizacaoService;

// The registration of a void: sent to the authority and, once accepted, stored and handed to
// the list.
class NotaFiscalInutilizacaoCadastroController : public IFormController {
public:
    struct Navegacao {
        // Opens the unused-number page; completes with its result.
        std::function<QCoro::Task<QVariant>()> abrirNumeracoes;
        std::function<void()> fechar;
    };
    NotaFiscalInutilizacaoCadastroController(std::shared_ptr<INotaFiscalInutilizacaoService> service,
                                             std::shared_ptr<OnDataChangedController<NotaFiscalInutilizacaoDto>> lista,
                                             std::shared_ptr<INfeConfigService> configs);

    Navegacao navegacao;
    NotaFiscalInutilizacaoStore& notaInutilizada() const { return *notaInutilizada_; }
    void setNotaInutilizada(std::unique_ptr<NotaFiscalInutilizacaoStore> store) { notaInutilizada_ = std::move(store); }

    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return false; }
    // The search button; true when a number was chosen and the store changed.
    QCoro::Task<bool> numeracaoNaoUtilizada();

private:
    std::shared_ptr<INotaFiscalInutilizacaoService> service_;
    std::shared_ptr<OnDataChangedController<NotaFiscalInutilizacaoDto>> lista_;
    std::shared_ptr<INfeConfigService> configs_;
    std::unique_ptr<NotaFiscalInutilizacaoStore> notaInutilizada_;
};
