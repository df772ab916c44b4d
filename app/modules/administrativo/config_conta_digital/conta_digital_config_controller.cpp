/*
 * Keeps the page's editable copies of the account and PIX settings and carries them to the
 * services. load() takes the copies, the page edits them through the public fields, and save()
 * sends them back, the account before PIX. Service calls run through Background::run in lambdas
 * that hold their own shared_ptr to the service, and the coroutine resumes with the result.
 * Company data and the application name are read through callbacks at the moment they are needed.
 */
#include "modules/administrativo/config_conta_digital/conta_digital_config_controller.h"

#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/administrativo/config_conta_digital/services/conta_digital_painel.h"
#include "modules/administrativo/pix_config/services/pix_config_service.h"
#include "shared/classes/background.h"

ContaDigitalConfigController::ContaDigitalConfigController(Dependencias d) : d_(std::move(d)) {}

void ContaDigitalConfigController::load(const std::shared_ptr<ContaDigitalConfigStore>& conta, const std::shared_ptr<PixConfigStore>& pix)
{
    // Cloning keeps edits away from the caller's store until they are saved. A null argument
    // leaves the default store from the header in place.
    if (conta) config = conta->clone();
    if (pix) pixConfig = pix->clone();
}

void ContaDigitalConfigController::validar() const
{
    // An unset callback counts as no company, so the check fails instead of calling an empty
    // std::function.
    const std::optional<DadosEmpresaDto> empresa = d_.dadosEmpresa ? d_.dadosEmpresa() : std::nullopt;
    if (!empresa || empresa->endereco.incompleto())
        throw DadosEmpresaIncompletoException(QStringLiteral("O endereço está incompleto nos dados da empresa."));
    if (!empresa->cpfCnpj || empresa->cpfCnpj->trimmed().isEmpty())
        throw DadosEmpresaIncompletoException(QStringLiteral("CPF/CNPJ não preenchido nos dados da empresa."));
}

QString ContaDigitalConfigController::painelUrl(bool registerApp) const
{
    return ContaDigitalPainel::url(d_.dadosEmpresa ? d_.dadosEmpresa() : std::nullopt,
                                   d_.appName ? d_.appName() : QStringLiteral("Tarmelo"), registerApp);
}

QCoro::Task<QString> ContaDigitalConfigController::registrarAplicativo(QString codigo)
{
    auto service = d_.contaDigital;
    auto work = [service, codigo] { return service->registrarAplicativo(codigo); };
    QCoro::Task<QString> t = Background::run(work);
    co_return co_await std::move(t);
}

QCoro::Task<void> ContaDigitalConfigController::save()
{
    // An enabled account with an empty list is refused before either service is called.
    if (config->habilitado && config->catalogoFormasPagamento.empty())
        throw AppException(QStringLiteral("Para habilitar o pagamento online, é necessário selecionar ao menos uma forma de pagamento."));
    // A snapshot taken before the first suspension, so edits made while the save runs do not alter
    // what is stored.
    const ContaDigitalConfigDto conta = config->toDto();
    auto contas = d_.contaDigital;
    auto salvarConta = [contas, conta] { return contas->saveOrUpdate(conta); };
    QCoro::Task<ContaDigitalConfigDto> t1 = Background::run(salvarConta);
    const ContaDigitalConfigDto salva = co_await std::move(t1);
    // The account store is replaced by a new object, so a shared_ptr taken from config earlier
    // still points to the old one; pixConfig below is refreshed in place.
    config = ContaDigitalConfigStoreFactory::fromDto(salva);
    const PixConfigDto pix = pixConfig->toDto();
    auto pixes = d_.pix;
    auto salvarPix = [pixes, pix] { return pixes->saveOrUpdate(pix); };
    QCoro::Task<PixConfigDto> t2 = Background::run(salvarPix);
    const PixConfigDto pixSalvo = co_await std::move(t2);
    pixConfig->fromDto(pixSalvo);
    // Reached only when both saves succeeded; an exception from either leaves the flag as it was.
    formChanged = false;
}
