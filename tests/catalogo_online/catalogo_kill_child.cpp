// A child process for the intake crash test, in the database of its working folder against the
// fake online catalogue at its first argument (its key the second): it fetches the new orders
// again and again, printing "LOTE <n>" after each fetch, until killed or nothing is left ("FIM").
// Delivery orders and table orders alike. With a fifth argument, this device's id at the
// centralised base, the base is on: sales, attendances and the pointer go there first (its
// address in BASE_CENTRALIZADA_API_URL, its key and trust in the folder's installation settings).
#include <cstdio>

#include <QCoreApplication>

#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/services/entrada_pedido_delivery.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/pedido_catalogo_online_service.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/administrativo/catalogo_online/services/i_catalogo_online_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "shared/api/api_context.h"
#include "shared/api/api_exception.h"
#include "shared/module/injector.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/instalacao_settings.h"

namespace {

// Reports the base as on without looking at anything: main installs it only when a device id was
// given, so its presence is the switch.
class Dispositivo : public IBaseCentralizadaContext {
public:
    explicit Dispositivo(QString id) : id_(std::move(id)) {}
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return id_; }

private:
    QString id_;
};

// Answers from the two command-line values alone. The base information carries just the device id,
// its other fields keeping their defaults, and the company document is given both as company data
// and as the cnpj header.
class Contexto : public IApiContext {
public:
    Contexto(QString cnpj, QString id) : cnpj_(std::move(cnpj)), id_(std::move(id)) {}
    std::optional<DadosEmpresaApi> dadosEmpresa() override { return DadosEmpresaApi{QStringLiteral("Loja"), cnpj_}; }
    BaseCentralizadaApiInfo baseCentralizada() override
    {
        BaseCentralizadaApiInfo i;
        i.idDispositivo = id_;
        return i;
    }
    HttpHeaders deviceInfo() override { return {{QStringLiteral("cnpj"), cnpj_}}; }

private:
    QString cnpj_, id_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Address, key and company document are required, which makes argc at least 4 with the program
    // name. The exit code tells the parent what happened: 2 for missing arguments, 1 for a failed
    // fetch, 0 when nothing is left.
    if (argc < 4) return 2;
    qputenv("CATALOGO_ONLINE_API_URL", argv[1]);
    // Reloading comes before the key is set, so the key is written on top of what the settings in
    // the working folder already hold.
    InstalacaoSettings::reload();
    InstalacaoSettings::setValue(QStringLiteral("catalogoOnlineApiKey"), QString::fromUtf8(argv[2]));
    const QString cnpj = QString::fromUtf8(argv[3]);
    const bool comBase = argc > 4;
    Injector injector;
    // Both contexts are installed before the entity services are created, and ligar has to run
    // before the injector.get calls further down, which ask this injector for the synchronisation
    // services. Without a device id the injector stays empty, so each later get is guarded by the
    // same flag.
    if (comBase) {
        const QString id = QString::fromUtf8(argv[4]);
        ApiContext::install(std::make_shared<Contexto>(cnpj, id));
        BaseCentralizadaContext::install(std::make_shared<Dispositivo>(id));
        ServicosEntidades::ligar(injector, ServicosEntidades::criar(nullptr, nullptr));
    }
    ConfiguracaoCatalogoService::Dependencias dc;
    dc.repository = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
    if (comBase) dc.sinc = injector.get<ICatalogoOnlineSincService>();
    auto configuracao = std::make_shared<ConfiguracaoCatalogoService>(std::move(dc));
    VendaService::Dependencias dv;
    dv.repository = std::make_shared<VendaRepositoryLocal>();
    dv.contas = std::make_shared<ContaPagarReceberService>();
    dv.analytics = std::make_shared<VendaAnalyticsColetaErros>();
    // Left unset without the base, as is the configuration's sinc above.
    if (comBase) dv.sinc = injector.get<IVendaSincService>();
    auto vendas = std::make_shared<VendaService>(std::move(dv));
    PedidoCatalogoOnlineMenuDigitalService::Dependencias d;
    d.configuracao = configuracao;
    d.produtos = std::make_shared<ProdutoRepositoryLocal>();
    d.cidades = std::make_shared<CidadeRepositoryLocal>();
    d.erros = std::make_shared<IntegracoesPedidoErrorRepositoryLocal>();
    // The intake works through the same sale service that is handed to d.vendas below. Its
    // repository is an object of its own, but both work on the one database of the folder.
    d.entrada = std::make_shared<EntradaPedidoDelivery>(vendas, std::make_shared<VendaRepositoryLocal>(), [cnpj] { return cnpj; });
    // Table orders too: the tables as the test set them up.
    d.configMesasComandas = [] {
        // Read again at each call, so the current row is used. A table without rows gives an empty
        // optional, since front on an empty list would be undefined.
        auto linhas = ConfigMesasComandasRepositoryLocal().getAll();
        return linhas.empty() ? std::optional<ConfigMesasComandasDto>() : std::optional<ConfigMesasComandasDto>(linhas.front());
    };
    d.mesas = std::make_shared<MesaConfigRepositoryLocal>();
    d.comandas = std::make_shared<ComandaConfigRepositoryLocal>();
    d.atendimentos = std::make_shared<VendaAtendimentoService>(std::make_shared<VendaAtendimentoRepository>(), nullptr,
                                                               std::make_shared<TaxaServicoRepositoryLocal>());
    d.vendasLocais = std::make_shared<VendaRepositoryLocal>();
    d.vendas = vendas;
    d.cpfCnpjEmpresa = [cnpj] { return cnpj; };
    if (comBase) {
        MesaComandaService::Dependencias dm;
        dm.vendaRepository = std::make_shared<VendaRepositoryLocal>();
        dm.mesaConfigRepository = std::make_shared<MesaConfigRepositoryLocal>();
        dm.vendaSinc = injector.get<IVendaSincConsulta>();
        auto mesas = std::make_shared<MesaComandaService>(std::move(dm));
        // Asks first whether the local sale still holds against the cloud and fetches only if it
        // does not; an empty result means there is no newer version to use. The lambda owns mesas
        // through its shared pointer, which keeps that service alive after this block ends.
        d.versaoMaisNova = [mesas](const VendaDto& aberta) -> std::optional<VendaDto> {
            if (mesas->validarVersoesCloud(aberta.atendimento, std::nullopt, aberta)) return std::nullopt;
            return mesas->buscarVersoesAtualizadasCloud(aberta.atendimento, std::nullopt, aberta).venda;
        };
    }
    PedidoCatalogoOnlineMenuDigitalService pedidos(std::move(d));
    // The loop has no condition because it ends through the handlers: NoContentException means the
    // service has no more orders and returns 0, another standard exception returns 1, and being
    // killed in the middle is the case the test is made for.
    for (;;) {
        try {
            const auto lote = pedidos.obterNovosPedidos();
            std::printf("LOTE %zu\n", lote.size());
            // Standard output is normally fully buffered when it goes to a pipe. Without the flush
            // the parent would not see the line while this process runs, and a kill would lose it,
            // so the parent could not tell how far the intake had come.
            std::fflush(stdout);
        } catch (const NoContentException&) {
            // Handled ahead of the general exception, so running out of orders is reported as the
            // normal end and not as a failure.
            std::printf("FIM\n");
            std::fflush(stdout);
            return 0;
        } catch (const std::exception& e) {
            std::printf("FALHA %s\n", e.what());
            std::fflush(stdout);
            return 1;
        }
    }
}
