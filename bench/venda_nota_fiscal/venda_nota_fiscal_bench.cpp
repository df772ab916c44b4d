// The NFC-e of a 300-line counter sale. First its building by the sale service (`montarNFe`, then
// written out unsigned), beside a hand-written baseline in the same run: the same det elements
// written with QXmlStreamWriter from the rows of one query. Then the UI thread while the
// finishing step builds, signs and sends that note to the fake authority, which answers after
// 2 s: the longest gap of a 5 ms timer, beside the same timer with the thread idle for 2 s.
#include <benchmark/benchmark.h>

#include <map>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamWriter>
#include <QCoro/QCoroTask>

#include "certano/src/certificate.h"
#include "fake_sefaz.h"
#include "fiskaro/src/nfe/nfe.h"
#include "fiskaro/src/repositories/nfe_repository.h"
#include "fiskaro/src/xml/xml_element.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_dto.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/pdv/components/step_nota_fiscal.h"
#include "modules/pdv/services/pdv_emissor_nota_fiscal.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_nota_fiscal.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "signer_support.h"
#include "test_pki.h"

using test_support::FakeSefaz;

namespace {

constexpr int kLinhas = 300;
constexpr int kNcms = 30;  // the products share 30 NCM codes, each with its rates
QString ncmDe(int k) { return QStringLiteral("2106%1").arg(9000 + k % kNcms); }

// A valid GTIN-13 of its own for each product.
QString gtin(int k)
{
    const QString base = QStringLiteral("789100%1").arg(k, 6, 10, QLatin1Char('0'));
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += base[i].digitValue() * (i % 2 ? 3 : 1);
    return base + QString::number((10 - soma % 10) % 10);
}

QString dispositivo() { return BaseCentralizadaContext::kIdDispositivoPadrao; }

DadosEmpresaDto empresaSp()
{
    DadosEmpresaDto e;
    e.base.id = QStringLiteral("empresa-1");
    e.razaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
    e.nome = QStringLiteral("Loja Teste");
    e.cpfCnpj = QStringLiteral("11.222.333/0001-81");
    e.inscricaoEstadual = QStringLiteral("110.042.490.114");
    e.fone = QStringLiteral("1133334444");
    e.endereco.logradouro = QStringLiteral("Rua das Flores");
    e.endereco.numero = QStringLiteral("100");
    e.endereco.bairro = QStringLiteral("Centro");
    e.endereco.cep = QStringLiteral("01001-000");
    CidadeDto cidade;
    cidade.base.id = QStringLiteral("cidade-SP");
    cidade.codigoCidade = 3550308;
    cidade.descricao = QStringLiteral("São Paulo");
    cidade.siglaEstado = QStringLiteral("SP");
    e.endereco.cidade = cidade;
    return e;
}

// 300 lines over 300 products (every tenth without a valid barcode), two add-ons each, paid in cash.
VendaDto venda300()
{
    VendaDto v;
    v.tipoVenda = EnumTipoVenda::negociacao;
    v.idDispositivo = dispositivo();
    v.codigoDispositivo = 1;
    v.dataHoraFinalizada = QDateTime::currentDateTime();
    double total = 0, bruto = 0, complementos = 0;
    for (int k = 0; k < kLinhas; ++k) {
        VendaItemDto i;
        i.idProduto = QStringLiteral("p%1").arg(k);
        i.descricao = QStringLiteral("Produto %1").arg(k);
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = 2 + k % 7;
        i.qtd = 1 + k % 3;
        i.valorTotalBruto = i.valorUnitario * i.qtd;
        i.valorTotalComplementos = 0.5 * 2 * i.qtd;
        i.valorTotalLiquido = i.valorTotalOperacao = i.valorTotalBruto + *i.valorTotalComplementos;
        i.descontoReaisOperacao = 0;
        i.taxaEntregaReaisOperacao = 0;
        i.taxaServicoReaisOperacao = 0;
        for (int c = 0; c < 2; ++c) {
            VendaItemComplementoItemDto a;
            a.descricao = QStringLiteral("Adicional %1").arg(c);
            a.descricaoComplemento = QStringLiteral("Grupo");
            a.preco = 0.5;
            i.vendaItemComplementoItems.append(a);
        }
        bruto += i.valorTotalBruto;
        complementos += *i.valorTotalComplementos;
        total += i.valorTotalOperacao;
        v.vendaItens.append(i);
    }
    v.valorTotalBrutoItens = bruto;
    v.valorTotalComplementosItens = complementos;
    v.valorTotalDescontoReaisItens = 0;
    v.valorTotalTaxasServico = 0;
    v.valorTotalLiquidoItens = total;
    v.valorTotalLiquido = total;
    v.valorTotal = total;
    v.valorPago = total;
    VendaFormaPagamentoDto p;
    p.formaPagamento = EnumFormaPagamento::dinheiro;
    p.valor = p.valorVenda = total;
    p.idDispositivo = dispositivo();
    v.pagamento.formasPagamento.append(p);
    return v;
}

struct Online : IConectividade {
    bool isOnline() override { return true; }
};

struct Cenario {
    FakeSefaz sefaz{FakeSefaz::Opcoes{nullptr, false, false}};
    Certificate certificado = assinex_test::a1();
    std::shared_ptr<NfeConfigRepositoryLocal> configs = std::make_shared<NfeConfigRepositoryLocal>();
    std::shared_ptr<NotaFiscalService> notas;
    std::shared_ptr<VendaRepositoryLocal> vendas = std::make_shared<VendaRepositoryLocal>();
    std::shared_ptr<VendaService> service;
    VendaDto venda = venda300();

    NFeWebServiceConfigurationDto linha(EnumModelo modelo) const
    {
        NFeWebServiceConfigurationDto r;
        r.modelo = modelo;
        r.uf = QStringLiteral("SP");
        r.ambiente = EnumAmbiente::homologacao;
        r.versao = QStringLiteral("4.00");
        r.enderecoQrcode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
        r.enderecoDanfe = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
        r.enderecoNfeAutorizacao = QString::fromStdString(sefaz.url(FakeSefaz::Servico::autorizacao));
        r.enderecoNfeRetAutorizacao = QString::fromStdString(sefaz.url(FakeSefaz::Servico::retAutorizacao));
        r.enderecoNfeConsulta = QString::fromStdString(sefaz.url(FakeSefaz::Servico::consultaProtocolo));
        r.transmissaoSincrona = true;
        return r;
    }

    Cenario()
    {
        auto db = SQFLiteHelper::getDb();
        {
            Transaction txn(*db);
            for (int k = 0; k < kLinhas; ++k) {
                const QString id = QStringLiteral("p%1").arg(k);
                db->execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                           "origem_mercadoria, codigo_produto, qtd_estoque, ncm, cst_icms, cst_pis_cofins) VALUES (?, ?, "
                                           "(SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'), (SELECT id_prod_subgrupo "
                                           "FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, 10, ?, "
                                           "'102', '07')"),
                            {id, QStringLiteral("Produto %1").arg(k), k + 1, ncmDe(k)});
                if (k % 10)
                    db->execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, codigo_barra, id_produto) VALUES (?, ?, ?)"),
                                {QStringLiteral("cb-") + id, gtin(k), id});
            }
            // The rest of a state's table (about 12,000 codes).
            for (int n = 0; n < 12000; ++n)
                db->execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao, "
                                           "valor_tributos_nacional_federal, valor_tributos_importados_federal, valor_tributos_estadual, "
                                           "valor_tributos_municipal) VALUES (?, 'SP', ?, '', 13.45, 15.45, 18.0, 0)"),
                            {QStringLiteral("ncm-x%1").arg(n), QStringLiteral("%1").arg(1010000 + n * 7, 8, 10, QLatin1Char('0'))});
            for (int n = 0; n < kNcms; ++n)
                db->execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao, "
                                           "valor_tributos_nacional_federal, valor_tributos_importados_federal, valor_tributos_estadual, "
                                           "valor_tributos_municipal) VALUES (?, 'SP', ?, '', ?, 12.1, 18.0, 0)"),
                            {QStringLiteral("ncm-%1").arg(n), ncmDe(n), 4.0 + n * 0.25});
            db->execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES "
                                       "('cx1', '2000-01-01T00:00:00', ?)"),
                        {dispositivo()});
            txn.commit();
        }

        NfeConfigDto c;
        CertificadoDigitalDto cert;
        cert.senha = certificado.password;
        cert.certificadoDigitalArquivo = certificado.bytes;
        cert.vencimento = QDateTime::currentDateTime().addYears(1);
        c.certificadoDigital = cert;
        c.versaoQrCode = EnumVersaoQrCode::versao2;
        c.idCsc = 1;
        c.csc = QStringLiteral("CSCTESTE0123456789");
        c.ambiente = EnumAmbiente::homologacao;
        c.serieNfce = 1;
        c.serieNfe = 1;
        c.ultimoNumeroNfce = 0;
        c.ultimoNumeroNfe = 0;
        configs->save(c);

        fiskaro::NFeRepositoryOpcoes o;
        o.certificadosConfiaveisExtras = QByteArray::fromStdString(sefaz.caPem());
        NotaFiscalService::Dependencias d;
        d.configs = configs;
        d.conectividade = std::make_shared<Online>();
        d.webService = NotaFiscalService::fabrica([this](EnumAmbiente, EnumModelo m) { return std::optional(linha(m)); }, o);
        d.esperar = [](std::chrono::milliseconds) {};
        d.console = [](const QString&) {};
        notas = std::make_shared<NotaFiscalService>(d);

        const Certificate cert2 = certificado;
        auto fiscal = VendaNotaFiscalFontes::locais(nullptr, [cert2] { return std::optional<Certificate>(cert2); }, notas);
        fiscal->dadosEmpresa = [] { return std::optional<DadosEmpresaDto>(empresaSp()); };
        fiscal->webService = [this](EnumAmbiente, EnumModelo m) { return std::optional(linha(m)); };
        fiscal->versaoAplicativo = [] { return QStringLiteral("17.1.1"); };
        VendaService::Dependencias v;
        v.repository = vendas;
        v.fiscal = fiscal;
        service = std::make_shared<VendaService>(std::move(v));
    }
};

Cenario& cenario()
{
    static Cenario c;
    return c;
}

QByteArray semAssinatura(fiskaro::NFe nfe)
{
    nfe.signer.reset();
    nfe.infNFeSupl.reset();
    return fiskaro::toXmlBytes(nfe.build());
}

void BM_MontarNFe300(benchmark::State& state)
{
    Cenario& c = cenario();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray xml = semAssinatura(c.service->montarNFe(c.venda, EnumModelo::NFCe, false, {}));
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MontarNFe300)->Unit(benchmark::kMillisecond);

// Only the record tree, nothing written.
void BM_MontarNFe300SemXml(benchmark::State& state)
{
    Cenario& c = cenario();
    for (auto _ : state) benchmark::DoNotOptimize(c.service->montarNFe(c.venda, EnumModelo::NFCe, false, {}));
}
BENCHMARK(BM_MontarNFe300SemXml)->Unit(benchmark::kMillisecond);

// The baseline: one query for the products with their first barcode and NCM rates, then the det
// elements written by hand.
void BM_DetQXmlStreamWriter300(benchmark::State& state)
{
    Cenario& c = cenario();
    auto db = SQFLiteHelper::getDb();
    QStringList marcas;
    QVariantList ids;
    for (const VendaItemDto& i : c.venda.vendaItens) {
        marcas << QStringLiteral("?");
        ids << *i.idProduto;
    }
    const QString sql = QStringLiteral(
                            "SELECT p.id_produto, p.codigo_produto, p.ncm, p.cst_icms, p.cst_pis_cofins, p.origem_mercadoria, "
                            "(SELECT b.codigo_barra FROM prod_cod_barras b WHERE b.id_produto = p.id_produto LIMIT 1), "
                            "n.valor_tributos_nacional_federal + n.valor_tributos_estadual + n.valor_tributos_municipal "
                            "FROM produto p LEFT JOIN ncm_config n ON n.codigo_ncm = p.ncm AND (n.excecao IS NULL OR n.excecao = '') "
                            "WHERE p.id_produto IN (%1)")
                            .arg(marcas.join(QLatin1Char(',')));
    struct Linha {
        QString codigo, ncm, csosn, cst, orig, gtin;
        double aliquota = 0;
    };
    qint64 bytes = 0;
    for (auto _ : state) {
        std::map<QString, Linha> linhas;
        db->forEachCursor(sql, ids, [&](const RowCursor& r) {
            Linha l;
            l.codigo = r.text(1);
            l.ncm = r.text(2);
            l.csosn = r.text(3);
            l.cst = r.text(4);
            l.orig = r.text(5);
            l.gtin = r.isNull(6) ? QStringLiteral("SEM GTIN") : r.text(6);
            l.aliquota = r.real(7);
            linhas.emplace(r.text(0), std::move(l));
        });
        QByteArray xml;
        QXmlStreamWriter w(&xml);
        const auto n2 = [](double v) { return QString::number(v, 'f', 2); };
        const auto n4 = [](double v) { return QString::number(v, 'f', 4); };
        int nItem = 0;
        for (const VendaItemDto& i : c.venda.vendaItens) {
            const Linha& l = linhas.at(*i.idProduto);
            w.writeStartElement(QStringLiteral("det"));
            w.writeAttribute(QStringLiteral("nItem"), QString::number(++nItem));
            w.writeStartElement(QStringLiteral("prod"));
            w.writeTextElement(QStringLiteral("cProd"), l.codigo);
            w.writeTextElement(QStringLiteral("cEAN"), l.gtin);
            w.writeTextElement(QStringLiteral("xProd"), i.descricao.value_or(QString()));
            w.writeTextElement(QStringLiteral("NCM"), l.ncm);
            w.writeTextElement(QStringLiteral("CFOP"), QStringLiteral("5102"));
            w.writeTextElement(QStringLiteral("uCom"), i.unidade.value_or(QString()));
            w.writeTextElement(QStringLiteral("qCom"), n4(i.qtd));
            w.writeTextElement(QStringLiteral("vUnCom"), QString::number(i.valorUnitario, 'f', 10));
            w.writeTextElement(QStringLiteral("vProd"), n2(i.valorTotalBruto));
            w.writeTextElement(QStringLiteral("cEANTrib"), l.gtin);
            w.writeTextElement(QStringLiteral("uTrib"), i.unidade.value_or(QString()));
            w.writeTextElement(QStringLiteral("qTrib"), n4(i.qtd));
            w.writeTextElement(QStringLiteral("vUnTrib"), QString::number(i.valorUnitario, 'f', 10));
            w.writeTextElement(QStringLiteral("vOutro"), n2(i.valorTotalComplementos.value_or(0)));
            w.writeTextElement(QStringLiteral("indTot"), QStringLiteral("1"));
            w.writeEndElement();
            w.writeStartElement(QStringLiteral("imposto"));
            w.writeTextElement(QStringLiteral("vTotTrib"), n2(l.aliquota / 100 * i.valorTotalOperacao));
            w.writeStartElement(QStringLiteral("ICMS"));
            w.writeStartElement(QStringLiteral("ICMSSN102"));
            w.writeTextElement(QStringLiteral("orig"), l.orig);
            w.writeTextElement(QStringLiteral("CSOSN"), l.csosn);
            w.writeEndElement();
            w.writeEndElement();
            w.writeStartElement(QStringLiteral("PIS"));
            w.writeStartElement(QStringLiteral("PISNT"));
            w.writeTextElement(QStringLiteral("CST"), l.cst);
            w.writeEndElement();
            w.writeEndElement();
            w.writeStartElement(QStringLiteral("COFINS"));
            w.writeStartElement(QStringLiteral("COFINSNT"));
            w.writeTextElement(QStringLiteral("CST"), l.cst);
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndElement();
            QStringList partes;
            for (const VendaItemComplementoItemDto& a : i.vendaItemComplementoItems)
                partes << QStringLiteral("+ ") + a.descricao.value_or(QString()) + QStringLiteral(" (R$ ") +
                              QString::number(a.preco * i.qtd, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(")");
            w.writeTextElement(QStringLiteral("infAdProd"), partes.join(QLatin1Char(' ')));
            w.writeEndElement();
        }
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DetQXmlStreamWriter300)->Unit(benchmark::kMillisecond);

// The longest gap between two ticks of a 5 ms timer of this thread while `trabalho` runs.
template <typename F>
double maiorIntervaloMs(F&& trabalho)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(5);
    QElapsedTimer relogio;
    qint64 anterior = 0, maior = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 agora = relogio.nsecsElapsed();
        maior = std::max(maior, agora - anterior);
        anterior = agora;
    });
    relogio.start();
    timer.start();
    trabalho();
    // The gap still open when the work ends counts too.
    maior = std::max(maior, relogio.nsecsElapsed() - anterior);
    timer.stop();
    return static_cast<double>(maior) / 1e6;
}

void BM_TimerOcioso2s(benchmark::State& state)
{
    double maior = 0;
    for (auto _ : state)
        maior = std::max(maior, maiorIntervaloMs([] {
                             QEventLoop loop;
                             QTimer::singleShot(2000, &loop, &QEventLoop::quit);
                             loop.exec();
                         }));
    state.counters["maior_intervalo_ms"] = maior;
}
BENCHMARK(BM_TimerOcioso2s)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The finishing step over a stored 300-line sale: built, signed and sent off this thread; the
// fake answers each authorisation after 2 s.
void BM_StepNotaFiscalTimerUi(benchmark::State& state)
{
    Cenario& c = cenario();
    auto emissor = std::make_shared<PdvEmissorNotaFiscal>(c.service);
    double maior = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VendaDto v = c.venda;
        c.vendas->save(v);
        auto venda = std::make_shared<VendaDto>(*c.vendas->getById(v.base.id));
        c.sefaz.roteirizar(FakeSefaz::Servico::autorizacao, FakeSefaz::Roteiro::atrasada(std::chrono::milliseconds(2000)));
        QString idNota;
        StepNotaFiscal step(
            EnumModelo::NFCe,
            [emissor, venda, &idNota](bool tentar) -> QCoro::Task<void> {
                idNota = co_await emissor->emitir(venda, EnumModelo::NFCe, tentar, false);
            },
            nullptr, true, {}, [] { return QStringLiteral("SP"); });
        state.ResumeTiming();
        std::exception_ptr falha;
        maior = std::max(maior, maiorIntervaloMs([&] {
                             try {
                                 QCoro::waitFor(step.action(step, false));
                             } catch (...) {
                                 falha = std::current_exception();
                             }
                         }));
        state.PauseTiming();
        if (falha) {
            QString texto = QStringLiteral("falha");
            try {
                std::rethrow_exception(falha);
            } catch (const std::exception& e) {
                texto = QString::fromUtf8(e.what());
            }
            state.SkipWithError(texto.toStdString().c_str());
            break;
        }
        const std::optional<NotaFiscalDto> nota = c.notas->getById(idNota);
        if (!nota || nota->situacao != EnumSituacaoNotaFiscal::autorizada) {
            state.SkipWithError("not authorised");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["maior_intervalo_ms"] = maior;
}
BENCHMARK(BM_StepNotaFiscalTimerUi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
