/*
 * Keeps the list of paired terminals and this device's name for a screen, and changes them through
 * the storage services. Each change is stored in the background first and reaches the observable
 * fields only once that succeeded, so a failure leaves the list as it was. Pairing a new terminal
 * also goes through a hub and a question for its name.
 */
#include "modules/pagamento_integrado/controllers/pagamento_integrado_pos_controller.h"

#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "modules/pagamento_integrado/services/pagamento_hub.h"
#include "modules/pagamento_integrado/services/pagamento_hub_conexao_pos_service.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "shared/classes/background.h"

PagamentoIntegradoPOSController::PagamentoIntegradoPOSController(Dependencias d) : d_(std::move(d)) {}

QCoro::Task<void> PagamentoIntegradoPOSController::load()
{
    isLoading = true;
    auto pos = d_.pos;
    auto config = d_.config;
    const BaseCentralizadaDto base = d_.baseCentralizada ? d_.baseCentralizada() : BaseCentralizadaDto();
    using Lido = std::pair<std::vector<PagamentoIntegradoPOSDto>, QString>;
    // The exception is held so that isLoading drops before it is thrown on. The fields are
    // assigned only after both reads succeed, so a failure keeps their earlier values.
    std::exception_ptr falha;
    try {
        QCoro::Task<Lido> lendo = Background::run([pos, config, base] { return Lido(pos->getAll(), config->getNomeDispositivo(base)); });
        Lido lido = co_await std::move(lendo);
        aplicativos = std::move(lido.first);
        nomeDispositivo = lido.second;
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

// Pairs first, then asks for the name, then stores. Nothing is stored until a name is given.
QCoro::Task<void> PagamentoIntegradoPOSController::adicionaNovoPOS(QWidget* contexto, const QString& codigo)
{
    std::shared_ptr<PagamentoHub> hub = co_await d_.novoHub();
    PagamentoHubConexaoPOSService conexao(hub, d_.tempoLimiteVinculacaoMs);
    // The code is upper-cased, so "ab12" typed by hand is sent as "AB12".
    const POSHubDto anunciado = co_await conexao.vincularPOS(codigo.toUpper());
    Dispositivos pareados;
    for (const auto& a : aplicativos.peek()) pareados.push_back(std::make_shared<PagamentoIntegradoPOSDto>(a));
    const std::optional<QString> nome = co_await d_.nomear(contexto, pareados, std::make_shared<POSHubDto>(anunciado));
    if (!nome || nome->trimmed().isEmpty()) co_return;
    PagamentoIntegradoPOSDto novo;
    novo.nome = *nome;
    novo.serial = anunciado.serial;
    novo.possuiPixPos = anunciado.possuiPixPos;
    auto pos = d_.pos;
    QCoro::Task<PagamentoIntegradoPOSDto> salvando = Background::run([pos, novo]() mutable { return pos->saveOrUpdate(novo); });
    const PagamentoIntegradoPOSDto salvo = co_await std::move(salvando);
    // The list gets the record returned by the save rather than the one built here, because
    // remover matches entries by base.id.
    aplicativos.modify([&](auto& v) { v.push_back(salvo); });
}

QCoro::Task<void> PagamentoIntegradoPOSController::remover(PagamentoIntegradoPOSDto alvo)
{
    auto pos = d_.pos;
    QCoro::Task<bool> removendo = Background::run([pos, alvo]() mutable {
        pos->deleteRecord(alvo);
        return true;
    });
    co_await std::move(removendo);
    // Matched by id, so an entry whose other fields differ from alvo is still taken out.
    aplicativos.modify([&](auto& v) { std::erase_if(v, [&](const PagamentoIntegradoPOSDto& a) { return a.base.id == alvo.base.id; }); });
}

QCoro::Task<void> PagamentoIntegradoPOSController::alterarNomeDispositivo()
{
    auto config = d_.config;
    // The field's current value is what gets saved, then it is replaced by the name the service
    // returned. If saving fails, the field keeps the unsaved text.
    const QString nome = nomeDispositivo.peek();
    QCoro::Task<PagamentoIntegradoConfigDto> salvando = Background::run([config, nome] { return config->alterarNomeDispositivo(nome); });
    const PagamentoIntegradoConfigDto salvo = co_await std::move(salvando);
    nomeDispositivo = salvo.nomeDispositivo;
}
