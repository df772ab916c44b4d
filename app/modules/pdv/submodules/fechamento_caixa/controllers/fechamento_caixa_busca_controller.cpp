/*
 * Decides between offering a list of client devices and going straight to one device's cash
 * totals. load() reads the devices through Background::run, sorts them, then either publishes them
 * in `dispositivos` or replaces the page. totaisEmCaixa() tests the same two conditions again, on
 * the published list, so it opens the per-device route only after load() has filled that list.
 */
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_busca_controller.h"

#include <algorithm>

#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "shared/classes/background.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"
#include "utilvano/extensions/string_extension.h"

FechamentoCaixaBuscaController::FechamentoCaixaBuscaController(Dependencias dependencias) : deps_(std::move(dependencias)) {}

std::vector<DispositivoClienteDto> FechamentoCaixaBuscaController::sort(std::vector<DispositivoClienteDto> lista)
{
    auto chave = [](const DispositivoClienteDto& d) { return removerAcentos(d.nome.value_or(QString())).toLower(); };
    // A stable sort keeps names with the same key, such as "José" and "jose", in the order the
    // service returned them.
    std::stable_sort(lista.begin(), lista.end(), [&](const auto& a, const auto& b) { return chave(a) < chave(b); });
    return lista;
}

bool FechamentoCaixaBuscaController::meuDispositivo(const DispositivoClienteDto& d) const
{
    return deps_.idDispositivo && d.idDispositivo == deps_.idDispositivo();
}

QCoro::Task<void> FechamentoCaixaBuscaController::load()
{
    std::vector<DispositivoClienteDto> lidos;
    if (auto service = deps_.dispositivos) {
        try {
            auto leitura = Background::run([service] { return service->getAll(); });
            lidos = co_await std::move(leitura);
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace());
            // Passing the failure on also skips the navigation below, so `dispositivos` keeps its
            // earlier content.
            throw;
        }
    }
    lidos = sort(std::move(lidos));
    // A null service leaves the list empty and so ends in the redirect too.
    if (lidos.size() > 1 && ativada()) {
        dispositivos = std::move(lidos);
        co_return;
    }
    // One device (or no choice to make): this device's totals, without a name, in this page's place.
    if (deps_.substituir)
        deps_.substituir(QStringLiteral("./totais_caixa"),
                         {{QStringLiteral("id_dispositivo"), deps_.idDispositivo ? deps_.idDispositivo() : QString()},
                          {QStringLiteral("nome_dispositivo"), QVariant()}});
}

void FechamentoCaixaBuscaController::totaisEmCaixa(const QString& idDispositivo, const QString& nomeDispositivo)
{
    if (!deps_.abrir) return;
    // Without a choice of devices the idDispositivo argument is dropped for the fixed default id;
    // the name is passed on either way.
    if (ativada() && dispositivos.peek().size() > 1)
        deps_.abrir(QStringLiteral("./totais_caixa_dispositivos"),
                    {{QStringLiteral("id_dispositivo"), idDispositivo}, {QStringLiteral("nome_dispositivo"), nomeDispositivo}});
    else
        deps_.abrir(QStringLiteral("./totais_caixa"), {{QStringLiteral("id_dispositivo"), BaseCentralizadaContext::kIdDispositivoPadrao},
                                                       {QStringLiteral("nome_dispositivo"), nomeDispositivo}});
}
