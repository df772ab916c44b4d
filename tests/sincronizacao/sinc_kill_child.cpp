// A child process for the synchronisation crash tests, in the database of its working folder.
// Without arguments: with the centralised base active, writes counter sales and withdrawals of
// this device in turn, each in its own transaction, and reports each on stdout after its commit,
// until it is killed.
// With "cadastros <n> <insert|update> <p>": reads the customers "cliente-0".."cliente-<n-1>", the
// products "produto-*" and the cash closings "fechamento-*" of another device from the fake
// centralised base (BASE_CENTRALIZADA_API_URL, the test keys and CA in QUELVO_KILL_CA), one of
// each in turn and round again, saves each with the cloud flag through the entity-service base
// as a change of that operation, and reports "SALVO <id>" after each commit, until it is killed.
// The save number p (from 0; none when negative) stops inside its transaction, after its rows
// were written and before the commit, and reports "DENTRO <id>" there.
#include <cstdio>

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include "modules/administrativo/sincronizacao/submodules/base/entidade_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/caixa/caixa_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/cliente/cliente_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "modules/cliente/repositories/cliente_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/api/api_context.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/instalacao_settings.h"

namespace {

const QString kDispositivo = QStringLiteral("11111111-aaaa-4aaa-8aaa-111111111111");

class Dispositivo : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return kDispositivo; }
};

VendaDto venda(int n)
{
    VendaDto v;
    v.tipoVenda = EnumTipoVenda::negociacao;
    v.idDispositivo = kDispositivo;
    v.dataHoraFinalizada = QDateTime::currentDateTime();
    VendaItemDto i;
    i.idProduto = QStringLiteral("p0");
    i.descricao = QStringLiteral("Produto");
    i.unidade = QStringLiteral("UN");
    i.valorUnitario = 2;
    i.qtd = 1 + n % 3;
    i.valorTotalBruto = i.valorTotalLiquido = i.valorTotalOperacao = 2 * i.qtd;
    v.vendaItens.append(i);
    v.valorTotalComplementosItens = v.valorTotalDescontoReaisItens = v.valorTotalTaxasServico = 0;
    v.valorTotalBrutoItens = v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = v.valorPago = i.valorTotalOperacao;
    VendaFormaPagamentoDto p;
    p.formaPagamento = EnumFormaPagamento::dinheiro;
    p.valor = p.valorVenda = v.valorTotal;
    p.idDispositivo = kDispositivo;
    v.pagamento.formasPagamento.append(p);
    return v;
}

class Empresa : public IApiContext {
public:
    std::optional<DadosEmpresaApi> dadosEmpresa() override
    {
        return DadosEmpresaApi{QStringLiteral("Padaria Teste"), QStringLiteral("11222333000181")};
    }
    BaseCentralizadaApiInfo baseCentralizada() override
    {
        BaseCentralizadaApiInfo i;
        i.idDispositivo = kDispositivo;
        return i;
    }
};

// The other device, whose records these are.
const QString kOutro = QStringLiteral("22222222-bbbb-4bbb-8bbb-222222222222");

int baixarCadastros(int n, const QString& operacao, int pausa)
{
    InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), qEnvironmentVariable("QUELVO_KILL_CHAVE_CRIPTOGRAFIA"));
    InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), qEnvironmentVariable("QUELVO_KILL_CHAVE_BASE"));
    InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), qEnvironmentVariable("QUELVO_KILL_CA"));
    ApiContext::install(std::make_shared<Empresa>());
    EntidadeSincService<ClienteDto, ClienteContract, ClienteRepositoryLocal> clientes(
        QStringLiteral("clientes"), QStringLiteral("cliente"), QStringLiteral("clientes"), std::make_shared<ClienteRepositoryLocal>());
    EntidadeSincService<ProdutoDto, ProdutoContract, ProdutoRepositoryLocal> produtos(
        QStringLiteral("produtos"), QStringLiteral("produto"), QStringLiteral("produtos"), std::make_shared<ProdutoRepositoryLocal>());
    EntidadeSincService<FechamentoCaixaDto, FechamentoCaixaContract, FechamentoCaixaRepositoryLocal> fechamentos(
        QStringLiteral("FechamentosCaixas"), QStringLiteral("fechamento_caixa"), QStringLiteral("fechamentos de caixa"),
        std::make_shared<FechamentoCaixaRepositoryLocal>());
    const std::pair<ISincService*, QString> tipos[] = {
        {&clientes, QStringLiteral("cliente")}, {&produtos, QStringLiteral("produto")}, {&fechamentos, QStringLiteral("fechamento")}};
    int salvos = 0;
    for (;;)
        for (int k = 0; k < n; ++k)
            for (const auto& [servico, prefixo] : tipos) {
                SincronizacaoDto m;
                m.base.id = QStringLiteral("1");
                m.nomeEntidade = servico->getNomeEntidade();
                m.idEntidade = QStringLiteral("%1-%2").arg(prefixo).arg(k);
                m.operacao = operacao;
                try {
                    const QString id = *m.idEntidade;
                    const bool parar = salvos++ == pausa;
                    servico->sincFromCloud(SincronizacaoContract(m, kOutro), [parar, id](Transaction&) {
                        if (!parar) return;
                        std::printf("DENTRO %s\n", id.toUtf8().constData());
                        std::fflush(stdout);
                        QThread::sleep(30);
                    });
                } catch (const std::exception& e) {
                    const auto* app = dynamic_cast<const AppException*>(&e);
                    std::printf("FALHA %s %s\n", m.idEntidade->toUtf8().constData(),
                                (app ? app->message().toUtf8() : QByteArray(e.what())).constData());
                    std::fflush(stdout);
                    return 1;
                }
                std::printf("SALVO %s\n", m.idEntidade->toUtf8().constData());
                std::fflush(stdout);
            }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BaseCentralizadaContext::install(std::make_shared<Dispositivo>());
    if (argc >= 5 && QByteArray(argv[1]) == "cadastros")
        return baixarCadastros(QByteArray(argv[2]).toInt(), QString::fromLatin1(argv[3]), QByteArray(argv[4]).toInt());
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    VendaService vendas(std::move(d));
    SangriaRepositoryLocal sangrias;
    for (int n = 0;; ++n) {
        const VendaDto salva = vendas.saveOrUpdate(venda(n));
        std::printf("VENDA %s\n", salva.base.id->toUtf8().constData());
        std::fflush(stdout);
        SangriaDto s;
        s.idDispositivo = kDispositivo;
        s.valor = -1.0 - n;
        s.observacao = QStringLiteral("Troco");
        const QString id = sangrias.save(s);
        std::printf("SANGRIA %s\n", id.toUtf8().constData());
        std::fflush(stdout);
    }
}
