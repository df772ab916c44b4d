#pragma once

#include <memory>
#include <optional>

#include "modules/operador/dtos/permissoes_dto.h"
#include "shared/classes/page_ui.h"
#include "shared/components/scaffolds/record_form_controller.h"

class ISessaoOperador;
class IPermissoesService;

// The permission flags as the page edits them; no base until the row was stored once.
struct PermissoesStore {
    std::optional<BaseDtoFields> base;
    bool validarCancelamentos = false;
    bool validarReimpressaoTicket = false;
    bool validarCadastrarItemComplemento = false;
    bool validarDesconto = false;
    double valorMaximoDesconto = 0.0;
    bool validarTransferenciaItensAtendimento = false;

    static PermissoesStore fromDto(const PermissoesDto& dto);
    QString toString() const;
};

// "Restrições de acesso": the company's one row of flags. A save hands the stored row to the
// global state at once, so the next guarded action on this device follows it.
class PermissoesController : public RecordFormController<PermissoesDto> {
public:
    PermissoesController(std::shared_ptr<IPermissoesService> service, ISessaoOperador* appController);

    QCoro::Task<void> load() override;
    bool canDelete() const override { return false; }

    const PermissoesStore& permissoes() const { return permissoes_; }
    bool validarCancelamentos() const { return permissoes_.validarCancelamentos; }
    bool validarReimpressaoTicket() const { return permissoes_.validarReimpressaoTicket; }
    bool validarDesconto() const { return permissoes_.validarDesconto; }
    bool validarCadastrarItemComplemento() const { return permissoes_.validarCadastrarItemComplemento; }
    bool validarTransferenciaItensAtendimento() const { return permissoes_.validarTransferenciaItensAtendimento; }
    double valorMaximoDesconto() const { return permissoes_.valorMaximoDesconto; }

    // Each sets its value and marks the form changed; none reads as false.
    void setValidarCancelamentos(std::optional<bool> v);
    void setValidarReimpressaoTicket(std::optional<bool> v);
    void setValidarDesconto(std::optional<bool> v);
    void setValidarCadastrarItemComplemento(std::optional<bool> v);
    void setValidarTransferenciaItensAtendimento(std::optional<bool> v);
    void setValorMaximoDesconto(double v);

    QString toString() const;

    // The page the controller closes after a save; set by the page.
    std::shared_ptr<IPageUi> ui;

protected:
    PermissoesDto recordToSave() const override;
    Storer storer() const override;
    Storer remover() const override;
    void saved(const PermissoesDto& record) override;
    void deleted(const PermissoesDto&) override {}

private:
    std::shared_ptr<IPermissoesService> service_;
    ISessaoOperador* appController_;
    PermissoesStore permissoes_;
};
