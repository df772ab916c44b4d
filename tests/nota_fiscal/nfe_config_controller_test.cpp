#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/administrativo/autorizacao_obter_xml/services/autorizacao_obter_xml_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/instituicao_financeira/services/instituicao_financeira_service.h"
#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "test_pki.h"

namespace nfe_controller_test {

struct BaseAtiva : IBaseCentralizadaContext {
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("disp-1"); }
};

struct Empresa : IDadosEmpresaService {
    std::optional<DadosEmpresaDto> dados;
    std::optional<DadosEmpresaDto> getFirst() override { return dados; }
};

struct Dispositivos : INfeConfigDispositivoService {
    std::vector<DispositivoSerieNfce> todos;
    std::vector<int> getSeriesNfceUtilizadas() override
    {
        std::vector<int> out;
        for (const auto& d : todos)
            if (d.id != QStringLiteral("disp-1") && d.numeroSerieNfce) out.push_back(*d.numeroSerieNfce);
        return out;
    }
    std::optional<DispositivoSerieNfce> getByIdDispositivo(const QString& id) override
    {
        for (const auto& d : todos)
            if (d.id == id) return d;
        return std::nullopt;
    }
    std::vector<DispositivoSerieNfce> getBySerieNfce(int serie) override
    {
        std::vector<DispositivoSerieNfce> out;
        for (const auto& d : todos)
            if (d.numeroSerieNfce == serie) out.push_back(d);
        return out;
    }
};

DadosEmpresaDto empresaEm(const char* uf)
{
    DadosEmpresaDto e;
    e.cpfCnpj = QStringLiteral("11222333000181");
    CidadeDto c;
    c.siglaEstado = QString::fromLatin1(uf);
    e.endereco.cidade = c;
    return e;
}

class NfeConfigControllerTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        controller = std::make_unique<NfeConfigController>(
            NfeConfigController::Servicos{nfeConfig, dispositivos, empresa, instituicoes, autorizacoes, nullptr});
    }
    std::shared_ptr<NfeConfigService> nfeConfig = std::make_shared<NfeConfigService>();
    std::shared_ptr<Dispositivos> dispositivos = std::make_shared<Dispositivos>();
    std::shared_ptr<Empresa> empresa = std::make_shared<Empresa>();
    std::shared_ptr<InstituicaoFinanceiraService> instituicoes = std::make_shared<InstituicaoFinanceiraService>();
    std::shared_ptr<AutorizacaoObterXmlService> autorizacoes = std::make_shared<AutorizacaoObterXmlService>();
    std::unique_ptr<NfeConfigController> controller;
};

TEST_F(NfeConfigControllerTest, LoadFillsTheListsAndGoStartsWithPosDataOnlyWithoutARow)
{
    AutorizacaoObterXmlDto a = AutorizacaoObterXmlStoreFactory::novo()->toDto();
    a.cpfCnpj = QStringLiteral("123.456.789-09");
    autorizacoes->saveOrUpdate(a);
    InstituicaoFinanceiraDto i;
    i.nome = QStringLiteral("Adquirente");
    i.cnpj = QStringLiteral("11.222.333/0001-81");
    instituicoes->salvarLista({i});
    empresa->dados = empresaEm("go");
    int chamadas = 0;
    controller->onLoad = [&](NfeConfigStore&) { ++chamadas; };

    EXPECT_TRUE(controller->isLoading.peek());
    controller->load();
    EXPECT_FALSE(controller->isLoading.peek());
    EXPECT_EQ(chamadas, 1);
    ASSERT_EQ(controller->instituicoesAutorizadas.items().size(), 1u);
    EXPECT_EQ(controller->instituicoesAutorizadas.items()[0]->cpfCnpj.peek(), QStringLiteral("123.456.789-09"));
    ASSERT_EQ(controller->instituicoesFinanceiras.items().size(), 1u);
    EXPECT_TRUE(controller->store().informacoesPosHabilitado.peek());
    EXPECT_EQ(controller->store().obrigatorioInformarBandeiraCartao.peek(), true);
    EXPECT_TRUE(controller->podeEmitirEmContingenciaNoEstado());

    empresa->dados = empresaEm("ce");
    controller->load();
    EXPECT_FALSE(controller->podeEmitirEmContingenciaNoEstado());

    // A failing load still ends the loading state.
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    NfeConfigController semDispositivos({nfeConfig, nullptr, empresa, instituicoes, autorizacoes, nullptr});
    EXPECT_THROW(semDispositivos.load(), AppException);
    EXPECT_FALSE(semDispositivos.isLoading.peek());
}

TEST_F(NfeConfigControllerTest, ValidationAndTheIssuingSwitch)
{
    NfeConfigStore& s = controller->store();
    EXPECT_FALSE(s.isNfcHabilitada.peek().has_value());
    controller->setNfceHabilitada(true);
    EXPECT_EQ(s.isNfcHabilitada.peek(), false) << "an unset flag becomes false whatever is asked";
    controller->setNfceHabilitada();
    EXPECT_EQ(s.isNfcHabilitada.peek(), true);
    controller->setNfceHabilitada(true);
    EXPECT_EQ(s.isNfcHabilitada.peek(), true);

    s.setInformacoesPosHabilitado(true);
    s.setObrigatorioInformarInstituicaoFinanceira(true);
    try {
        controller->validate();
        ADD_FAILURE() << "no failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("É necessário cadastrar pelo menos uma instituição financeira para obrigar o "
                                              "preenchimento deste campo."));
    }
    controller->adicionarInstituicaoFinanceira(InstituicaoFinanceiraStoreFactory::novo());
    EXPECT_NO_THROW(controller->validate());
    controller->setNfceHabilitada();
    controller->removerInstituicaoFinanceira(controller->instituicoesFinanceiras.items()[0]);
    EXPECT_NO_THROW(controller->validate()) << "issuing off";
}

TEST_F(NfeConfigControllerTest, ListsKeepRemovedStoredEntriesAndOneDefault)
{
    auto guardado = AutorizacaoObterXmlStoreFactory::novo();
    BaseStoreFields b = guardado->base.peek();
    b.dataHoraCriado = QDateTime::currentDateTime();
    guardado->base = b;
    auto novo = AutorizacaoObterXmlStoreFactory::novo();
    controller->adicionarCpfCnpjAutorizadoObterXml(guardado);
    controller->adicionarCpfCnpjAutorizadoObterXml(novo);
    EXPECT_TRUE(controller->formChanged.peek());
    EXPECT_TRUE(controller->autorizacoesAlteradas);

    auto copia = guardado->clone();
    copia->setCpfCnpj(QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(guardado->cpfCnpj.peek(), QString()) << "the dialog edits a copy";
    controller->alterarCpfCnpjAutorizadoObterXml(copia);
    EXPECT_EQ(guardado->cpfCnpj.peek(), QStringLiteral("11.222.333/0001-81"));

    controller->removerCpfCnpjAutorizadoObterXml(novo);
    controller->removerCpfCnpjAutorizadoObterXml(guardado);
    EXPECT_TRUE(controller->instituicoesAutorizadas.items().empty());
    ASSERT_EQ(controller->instituicoesAutorizadasDeletada.items().size(), 1u) << "a never-stored entry leaves no trace";
    EXPECT_TRUE(controller->instituicoesAutorizadasDeletada.items()[0]->base.peek().dataHoraDeletado.has_value());

    auto removida = InstituicaoFinanceiraStoreFactory::novo();
    removida->base.dataHoraCriado = QDateTime::currentDateTime();
    removida->setPadrao(true);
    auto outra = InstituicaoFinanceiraStoreFactory::novo();
    controller->adicionarInstituicaoFinanceira(removida);
    controller->adicionarInstituicaoFinanceira(outra);
    controller->removerInstituicaoFinanceira(removida);
    auto padrao = InstituicaoFinanceiraStoreFactory::novo();
    padrao->setPadrao(true);
    controller->adicionarInstituicaoFinanceira(padrao);
    EXPECT_FALSE(removida->padrao.peek()) << "also removed ones lose the default flag";
    EXPECT_FALSE(outra->padrao.peek());
    EXPECT_TRUE(padrao->padrao.peek());
    EXPECT_TRUE(controller->instituicoesFinanceirasAlteradas);
}

TEST_F(NfeConfigControllerTest, SeriesCheckAsksOnlyForAnotherDevicesSeries)
{
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    dispositivos->todos = {{QStringLiteral("disp-1"), QStringLiteral("Caixa 1"), 1},
                           {QStringLiteral("disp-2"), QStringLiteral("Caixa 2"), 2},
                           {QStringLiteral("disp-3"), QStringLiteral("Caixa 3"), 3},
                           {QStringLiteral("disp-4"), QStringLiteral("Balcão"), 3}};
    NfeConfigDto linha;
    linha.nfcHabilitada = true;
    linha.serieNfce = 1;
    NfeConfigStore& s = controller->store();
    controller->load();
    s.fromDto(linha);
    controller->dispositivoCliente->numeroSerieNfce = 1;

    const struct {
        std::optional<int> serie;
        bool habilitada;
        const char* mensagem;  // nullptr: no question
    } casos[] = {
        {1, true, nullptr},  // the device's own series
        {9, true, nullptr},  // nobody's
        {2, false, nullptr}, // issuing off
        {2, true,
         "Série está configurada para o dispositivo \"Caixa 2\".\nDeseja utilizar esta série também?\n\n* Poderão ocorrer "
         "erros de duplicidade ao transmitir a nota."},
        {3, true,
         "Série está configurada para os dispositivos \"Caixa 3\", \"Balcão\".\nDeseja utilizar esta série também?\n\n* "
         "Poderão ocorrer erros de duplicidade ao transmitir a nota."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.serie.value_or(-1));
        s.setSerieNfce(c.serie);
        s.isNfcHabilitada = c.habilitada;
        const std::optional<QString> m = controller->mensagemSerieNfceEmUso();
        EXPECT_EQ(m.has_value(), c.mensagem != nullptr);
        if (m && c.mensagem) EXPECT_EQ(*m, QString::fromUtf8(c.mensagem));
    }

    BaseCentralizadaContext::install(nullptr);
    s.setSerieNfce(2);
    EXPECT_FALSE(controller->mensagemSerieNfceEmUso().has_value()) << "without the centralised base";
}

// The cloud's certificate replaces the working one only when it would pass as a chosen file.
TEST_F(NfeConfigControllerTest, CloudCertificateIsTakenOnlyWhenItPassesTheFileChecks)
{
    controller->dadosEmpresa = empresaEm("SP");
    NfeConfigStore& s = controller->store();
    s.certificadoDigital.peek()->setArquivo(QByteArray("PFX-EM-USO"));
    s.certificadoDigital.peek()->setSenha(QStringLiteral("senha-em-uso"));
    s.uuidCertificadoDigital = QStringLiteral("uuid-em-uso");
    s.setIdCsc(3);
    s.setCsc(QStringLiteral("CSC-EM-USO"));

    const auto pfx = [](test_support::A1Options o) { return QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), o)); };
    const auto contrato = [&](QByteArray arquivo, const char* senha) {
        CertificadoDigitalApiDto c;
        c.nome = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
        c.senha = QString::fromLatin1(senha);
        c.uuid = QStringLiteral("uuid-novo");
        c.idCsc = 9;
        c.csc = QStringLiteral("CSC-NOVO");
        c.certificadoDigital = std::move(arquivo);
        return c;
    };
    test_support::A1Options vencido;
    vencido.expired = true;
    test_support::A1Options outraEmpresa;
    outraEmpresa.cnpj = "99888777000155";
    const struct {
        const char* nome;
        CertificadoDigitalApiDto c;
        const char* erro;
    } recusas[] = {
        {"senha errada", contrato(pfx({}), "errada"), "Senha inválida"},
        {"não é pfx", contrato(QByteArray("-----BEGIN CERTIFICATE-----"), "1234"), "Certificado inválido"},
        {"vencido", contrato(pfx(vencido), "1234"), "Certificado digital está vencido."},
        {"outra empresa", contrato(pfx(outraEmpresa), "1234"), "O CNPJ deste certificado não confere com o da empresa cadastrada."},
    };
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.nome);
        try {
            controller->aplicarCertificadoDaNuvem(r.c);
            ADD_FAILURE() << "accepted";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(r.erro));
        }
        EXPECT_EQ(s.certificadoDigital.peek()->arquivo.peek(), QByteArray("PFX-EM-USO"));
        EXPECT_EQ(s.certificadoDigital.peek()->senha.peek(), QStringLiteral("senha-em-uso"));
        EXPECT_EQ(s.uuidCertificadoDigital, QStringLiteral("uuid-em-uso"));
        EXPECT_EQ(s.csc.peek(), QStringLiteral("CSC-EM-USO"));
    }

    const CertificadoDigitalApiDto bom = contrato(pfx({}), "1234");
    controller->aplicarCertificadoDaNuvem(bom);
    EXPECT_EQ(s.certificadoDigital.peek()->arquivo.peek(), bom.certificadoDigital);
    EXPECT_EQ(s.certificadoDigital.peek()->senha.peek(), QStringLiteral("1234"));
    EXPECT_EQ(s.certificadoDigital.peek()->sujeito.peek(), bom.nome);
    EXPECT_TRUE(s.certificadoDigital.peek()->vencimento.peek().has_value()) << "from the file when the answer has none";
    EXPECT_EQ(s.uuidCertificadoDigital, QStringLiteral("uuid-novo"));
    EXPECT_EQ(s.idCsc.peek(), 9);
    EXPECT_EQ(s.csc.peek(), QStringLiteral("CSC-NOVO"));
    EXPECT_FALSE(controller->toString().contains(QStringLiteral("CSC-NOVO")));
    EXPECT_FALSE(controller->toString().contains(QStringLiteral("1234,")));
}

}  // namespace nfe_controller_test
