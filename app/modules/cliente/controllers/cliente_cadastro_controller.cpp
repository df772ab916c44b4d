/*
 * Runs the customer form: it loads the receivables of a saved customer, saves or deletes the
 * record, and opens the mail program for an address. The service calls run in background jobs on
 * copies, while the stores and ui are touched outside them. Saving and deleting end alike, with
 * the list told, formChanged cleared and the page closed, steps that an error thrown by the job
 * skips. deleteRecord() looks at the receivables that load() puts in recebimentosPagamentos.
 */
#include "modules/cliente/controllers/cliente_cadastro_controller.h"

#include "modules/administrativo/financeiro_config/services/i_financeiro_config_service.h"
#include "modules/cliente/controllers/cliente_busca_controller.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "shared/classes/background.h"
#include "shared/classes/page_ui.h"
#include "shared/plugins/share_services.h"
#include "utilvano/exceptions/app_exception.h"
#include "utilvano/validators/validator.h"

ClienteCadastroController::ClienteCadastroController(Servicos servicos) : s_(std::move(servicos)) {}

ClienteCadastroController::~ClienteCadastroController() = default;

IUrlOpener& ClienteCadastroController::opener()
{
    return urls ? *urls : defaultShareServices().urls;
}

QCoro::Task<void> ClienteCadastroController::load()
{
    isLoading = true;
    std::exception_ptr error;
    try {
        // A customer without a creation time has nothing read for it. The two services are
        // optional as well, and unless both are there the load goes straight on to onAfterLoad_.
        if (clienteStore->base.dataHoraCriado && s_.contas && s_.financeiroConfig) {
            auto contas = s_.contas;
            auto config = s_.financeiroConfig;
            const std::optional<QString> id = clienteStore->base.id;
            struct Lido {
                FinanceiroConfigDto config;
                std::vector<ContaPagarReceberDto> contas;
            };
            auto job = [contas, config, id] { return Lido{config->get(), contas->get(id)}; };
            QCoro::Task<Lido> reading = Background::run(job);
            const Lido lido = co_await std::move(reading);
            std::vector<std::shared_ptr<RecebimentoPagamentoStore>> stores;
            for (const ContaPagarReceberDto& c : lido.contas) stores.push_back(RecebimentoPagamentoStoreFactory::novo(c, lido.config));
            recebimentosPagamentos.set(std::move(stores));
        }
    } catch (...) {
        error = std::current_exception();
    }
    // The fields are filled also when the receivables could not be read.
    isLoading = false;
    if (onAfterLoad_) onAfterLoad_();
    if (error) std::rethrow_exception(error);
}

// Drops the city of an address when its description is missing or empty, so that such a blank city
// does not reach the service. The change is made on a copy; the form's store keeps what it had.
ClienteDto ClienteCadastroController::paraSalvar(const ClienteDto& record)
{
    ClienteDto out = record;
    for (ClienteEnderecoDto& e : out.clienteEnderecos)
        if (e.cidade && e.cidade->descricao.value_or(QString()).isEmpty()) e.cidade.reset();
    return out;
}

QCoro::Task<void> ClienteCadastroController::save()
{
    ClienteDto registro = paraSalvar(clienteStore->toDto());
    auto service = s_.cliente;
    auto job = [service, registro]() mutable { return service->saveOrUpdate(registro); };
    QCoro::Task<ClienteDto> saving = Background::run(job);
    const ClienteDto salvo = co_await std::move(saving);
    if (s_.lista) s_.lista->notifyOnDataChanged(salvo.toSimple(), false);
    formChanged = false;
    if (ui) ui->close();
}

QCoro::Task<void> ClienteCadastroController::deleteRecord()
{
    if (recebimentosPagamentos.size() > 0) throw AppException(QStringLiteral("Existem contas a receber deste cliente."));
    ClienteDto registro = clienteStore->toDto();
    // Taken before the delete, as the list is told afterwards which short record went.
    const ClienteSimplesDto simples = clienteStore->toSimpleDto();
    auto service = s_.cliente;
    auto job = [service, registro]() mutable {
        service->deleteRecord(registro);
        return true;
    };
    QCoro::Task<bool> deleting = Background::run(job);
    co_await std::move(deleting);
    if (s_.lista) s_.lista->notifyOnDataChanged(simples, true);
    formChanged = false;
    if (ui) ui->close();
}

std::optional<QUrl> ClienteCadastroController::enderecoEmail(const QString& email)
{
    const QString texto = email.trimmed();
    // Checked again here: the button may be pressed with a text the field never validated.
    if (texto.isEmpty() || !utilvano::EmailValidator::validate(texto) || texto.contains(QLatin1Char('?')) ||
        texto.contains(QLatin1Char('&')))
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(texto);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// No valid address, an opener that returns false and one that throws all end in the same message
// for the user.
QCoro::Task<void> ClienteCadastroController::launcherUrlEmail(const QString& email)
{
    const std::optional<QUrl> url = enderecoEmail(email);
    bool aberto = false;
    try {
        aberto = url && opener().open(*url);
    } catch (...) {
        aberto = false;
    }
    if (!aberto) throw AppException(QStringLiteral("Não foi possível abrir a aplicação de email."));
    co_return;
}

// Sums the net value of each receivable held: none gives 0, and values of 100 and 50 give 150.
double ClienteCadastroController::valorTotalLiquidoRecebimentosPagamentos() const
{
    double total = 0;
    for (const auto& r : recebimentosPagamentos.items()) total += r->valorLiquido();
    return total;
}
