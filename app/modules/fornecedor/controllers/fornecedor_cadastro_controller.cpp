/*
 * Each action copies the form's store into a plain DTO, gives that copy to a job run through
 * Background::run, and goes on after co_await with the work that touches the list and the page.
 * Because of this order, an exception coming out of the co_await skips the notice to the list,
 * leaves formChanged as it was and keeps the form open. The list, the page handle and the city
 * service may each be null, but the supplier service is used without a check.
 */
#include "modules/fornecedor/controllers/fornecedor_cadastro_controller.h"

#include "modules/cidade/cidade_service.h"
#include "modules/fornecedor/controllers/fornecedor_busca_controller.h"
#include "shared/classes/background.h"
#include "shared/classes/page_ui.h"

FornecedorCadastroController::FornecedorCadastroController(std::shared_ptr<IFornecedorService> service,
                                                           std::shared_ptr<CidadeService> cidades,
                                                           std::shared_ptr<FornecedorBuscaController> lista)
    : service_(std::move(service)), cidades_(std::move(cidades)), lista_(std::move(lista))
{
}

FornecedorDto FornecedorCadastroController::paraSalvar(FornecedorDto record)
{
    if (record.endereco && record.endereco->cidade) {
        const CidadeDto& c = *record.endereco->cidade;
        const bool semId = !c.base.id || c.base.id->trimmed().isEmpty();
        const bool semNome = !c.descricao || c.descricao->isEmpty();
        // Just the city goes; street, number and the rest stay. An id of two spaces counts as
        // missing, so such a city is dropped even when it has a name.
        if (semId || semNome) record.endereco->cidade.reset();
    }
    return record;
}

QCoro::Task<void> FornecedorCadastroController::save()
{
    if (!formChanged) {
        if (ui) ui->close();
        co_return;
    }
    FornecedorDto registro = paraSalvar(fornecedor->toDto());
    auto service = service_;
    auto cidades = cidades_;
    // The job holds its own copies of the services and the record, so it reads neither this
    // controller nor its store while it runs.
    auto job = [service, cidades, registro]() mutable {
        FornecedorDto salvo = service->saveOrUpdate(registro);
        // The server's copy carries only the city's id.
        if (salvo.endereco && salvo.endereco->cidade && salvo.endereco->cidade->base.id) {
            std::optional<CidadeDto> cidade = cidades ? cidades->getById(salvo.endereco->cidade->base.id) : std::nullopt;
            // With no city service, or when the id is not found, the city becomes none instead of
            // staying a bare id.
            salvo.endereco->cidade = std::move(cidade);
        }
        return salvo;
    };
    QCoro::Task<FornecedorDto> saving = Background::run(job);
    const FornecedorDto salvo = co_await std::move(saving);
    if (lista_) lista_->notifyOnDataChanged(salvo, false);
    formChanged = false;
    if (ui) ui->close();
}

QCoro::Task<void> FornecedorCadastroController::deleteRecord()
{
    FornecedorDto registro = fornecedor->toDto();
    auto service = service_;
    auto job = [service, registro]() mutable {
        service->deleteRecord(registro);
        return true;
    };
    QCoro::Task<bool> deleting = Background::run(job);
    co_await std::move(deleting);
    if (lista_) lista_->notifyOnDataChanged(fornecedor->toDto(), true);
    formChanged = false;
    if (ui) ui->close();
}
