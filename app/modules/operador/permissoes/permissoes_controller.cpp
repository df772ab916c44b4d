/*
 * Carries the permission flags between the stored row and the form. load() reads the first row
 * into a PermissoesStore, the setters change that store and raise formChanged, and recordToSave()
 * turns it back into a DTO. storer() supplies the function that writes the DTO, and saved() then
 * takes over the base of the stored row, updates the session and closes the page. The base ties
 * the store to an existing row, so it has to survive the whole round trip.
 */
#include "modules/operador/permissoes/permissoes_controller.h"

#include "modules/operador/sessao_operador.h"
#include "modules/operador/services/permissoes_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

namespace {
QString boolTexto(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

// Copied field by field, and one name differs: validarCadastroItemComplemento in the DTO is
// validarCadastrarItemComplemento here. A flag added to the DTO needs a line here and in
// recordToSave(); if it were missing only here, it would load as false and the next save would
// overwrite the stored value.
PermissoesStore PermissoesStore::fromDto(const PermissoesDto& dto)
{
    PermissoesStore s;
    s.base = dto.base;
    s.validarCancelamentos = dto.validarCancelamentos;
    s.validarReimpressaoTicket = dto.validarReimpressaoTicket;
    s.validarCadastrarItemComplemento = dto.validarCadastroItemComplemento;
    s.validarDesconto = dto.validarDesconto;
    s.valorMaximoDesconto = dto.valorMaximoDesconto;
    s.validarTransferenciaItensAtendimento = dto.validarTransferenciaItensAtendimento;
    return s;
}

QString PermissoesStore::toString() const
{
    // Of the base only the id is printed, or "null" when there is no base or it has no id.
    return QStringLiteral("base: %1, validarCancelamentos: %2, validarReimpressaoTicket: %3, "
                          "validarCadastrarItemComplemento: %4, validarDesconto: %5, valorMaximoDesconto: %6, "
                          "validarTransferenciaItensAtendimento: %7")
        .arg(base && base->id ? *base->id : QStringLiteral("null"), boolTexto(validarCancelamentos),
             boolTexto(validarReimpressaoTicket), boolTexto(validarCadastrarItemComplemento), boolTexto(validarDesconto),
             QString::number(valorMaximoDesconto), boolTexto(validarTransferenciaItensAtendimento));
}

PermissoesController::PermissoesController(std::shared_ptr<IPermissoesService> service, ISessaoOperador* appController)
    : service_(std::move(service)), appController_(appController)
{
}

QCoro::Task<void> PermissoesController::load()
{
    // The lambda takes its own share of the service instead of capturing this, so the read itself
    // does not depend on the controller.
    auto service = service_;
    auto ler = [service] { return service->getFirst(); };
    QCoro::Task<std::optional<PermissoesDto>> lendo = Background::run(ler);
    const std::optional<PermissoesDto> linha = co_await std::move(lendo);
    // Without a row the defaults stay: nothing restricted, limit 0.
    if (linha) permissoes_ = PermissoesStore::fromDto(*linha);
}

void PermissoesController::setValidarCancelamentos(std::optional<bool> v)
{
    permissoes_.validarCancelamentos = v.value_or(false);
    formChanged = true;
}

void PermissoesController::setValidarReimpressaoTicket(std::optional<bool> v)
{
    permissoes_.validarReimpressaoTicket = v.value_or(false);
    formChanged = true;
}

void PermissoesController::setValidarDesconto(std::optional<bool> v)
{
    permissoes_.validarDesconto = v.value_or(false);
    formChanged = true;
}

void PermissoesController::setValidarCadastrarItemComplemento(std::optional<bool> v)
{
    permissoes_.validarCadastrarItemComplemento = v.value_or(false);
    formChanged = true;
}

void PermissoesController::setValidarTransferenciaItensAtendimento(std::optional<bool> v)
{
    permissoes_.validarTransferenciaItensAtendimento = v.value_or(false);
    formChanged = true;
}

void PermissoesController::setValorMaximoDesconto(double v)
{
    // The page calls this from the limit field's save(), not on each keystroke. The typed limit
    // therefore reaches permissoes_ only when the fields are saved, which has to happen before
    // recordToSave() reads it.
    permissoes_.valorMaximoDesconto = v;
    formChanged = true;
}

QString PermissoesController::toString() const
{
    // The multi-argument arg() fills the places in one pass, so a percent sign inside the nested
    // permissoes text is not taken for another place marker.
    return QStringLiteral("isLoading: %1, permissoes: %2, validarCancelamentos: %3, validarReimpressaoTicket: %4, "
                          "validarDesconto: %5, validarCadastrarItemComplemento: %6, valorMaximoDesconto: %7, "
                          "validarTransferenciaItensAtendimento: %8")
        .arg(boolTexto(isLoading.value()), permissoes_.toString(), boolTexto(validarCancelamentos()),
             boolTexto(validarReimpressaoTicket()), boolTexto(validarDesconto()), boolTexto(validarCadastrarItemComplemento()),
             QString::number(valorMaximoDesconto()), boolTexto(validarTransferenciaItensAtendimento()));
}

PermissoesDto PermissoesController::recordToSave() const
{
    PermissoesDto d;
    // Without a base the DTO keeps its default base fields, those of a record not stored yet.
    if (permissoes_.base) d.base = *permissoes_.base;
    d.validarCancelamentos = permissoes_.validarCancelamentos;
    d.validarReimpressaoTicket = permissoes_.validarReimpressaoTicket;
    d.validarCadastroItemComplemento = permissoes_.validarCadastrarItemComplemento;
    d.validarDesconto = permissoes_.validarDesconto;
    d.valorMaximoDesconto = permissoes_.valorMaximoDesconto;
    d.validarTransferenciaItensAtendimento = permissoes_.validarTransferenciaItensAtendimento;
    return d;
}

PermissoesController::Storer PermissoesController::storer() const
{
    // Captures the service and takes the record by value, so the returned function can run without
    // touching the controller.
    return [service = service_](PermissoesDto record) { return service->saveOrUpdate(record); };
}

PermissoesController::Storer PermissoesController::remover() const
{
    // canDelete() already answers false; the throw turns a deletion requested all the same into an
    // error message instead of a silent success.
    return [](PermissoesDto) -> PermissoesDto { throw AppException(QStringLiteral("As permissões não podem ser excluídas.")); };
}

void PermissoesController::saved(const PermissoesDto& record)
{
    // The stored row, so a later save on this controller updates it instead of inserting again.
    permissoes_.base = record.base;
    // A null session is allowed; then only this controller learns of the new values.
    if (appController_) appController_->permissoes = record;
    // Cleared before close(), so that whatever runs on closing finds an unchanged form.
    formChanged = false;
    if (ui) ui->close();
}
