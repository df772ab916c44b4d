/*
 * Saves or deletes the edited city in the background, then tells the open list, clears the changed
 * mark and closes the form. These steps follow the write, so an exception leaves the form open and
 * still marked as changed.
 */
#include "modules/cidade/cidade_cadastro_controller.h"

#include "modules/cidade/cidade_busca_controller.h"
#include "shared/classes/background.h"
#include "shared/classes/page_ui.h"
#include "utilvano/exceptions/app_exception.h"

CidadeCadastroController::CidadeCadastroController(std::shared_ptr<CidadeService> service,
                                                   std::shared_ptr<CidadeBuscaController> lista,
                                                   std::function<bool()> operadorAdmin)
    : service_(std::move(service)), lista_(std::move(lista)), operadorAdmin_(std::move(operadorAdmin))
{
}

QCoro::Task<void> CidadeCadastroController::save()
{
    // The hidden button is not the guard: a new city is refused here too.
    if (!canDelete() && operadorAdmin_ && !operadorAdmin_())
        throw AppException(QStringLiteral("Apenas usuários administradores podem cadastrar cidades."));
    CidadeDto registro = cidade->toDto();
    auto service = service_;
    // The job works on its own copies, so later edits to the store do not reach the record being
    // written.
    auto job = [service, registro]() mutable { return service->saveOrUpdate(registro); };
    QCoro::Task<CidadeDto> saving = Background::run(job);
    const CidadeDto salva = co_await std::move(saving);
    // The store is replaced by what the service returned, so the form holds the record as saved.
    auto nova = std::make_shared<CidadeStore>();
    nova->fromDto(salva);
    cidade = nova;
    if (lista_) lista_->notifyOnDataChanged(salva, false);
    formChanged = false;
    if (ui) ui->close();
}

QCoro::Task<void> CidadeCadastroController::deleteRecord()
{
    CidadeDto registro = cidade->toDto();
    auto service = service_;
    auto job = [service, registro]() mutable {
        service->deleteRecord(registro);
        return true;
    };
    QCoro::Task<bool> deleting = Background::run(job);
    co_await std::move(deleting);
    // `true` marks the record as removed; save() passes false.
    if (lista_) lista_->notifyOnDataChanged(cidade->toDto(), true);
    formChanged = false;
    if (ui) ui->close();
}
