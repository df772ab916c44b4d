/*
 * Checks which nfe_web_service row the configuration service picks for a company, and that the
 * rows themselves agree with the authorities' lists. A fixed company supplies the state, the local
 * repository supplies the rows of the test database, and the service joins the state with the
 * environment and model asked for. Tests change the company or the table and look at the next
 * result. The last test has a fixture of its own and covers how the installation's settings become
 * the client's transport options.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <nlohmann/json.hpp>

#include "db_test.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"

namespace {

class EmpresaFixa : public IDadosEmpresaService {
public:
    // Whatever a test last stored here is the answer; an empty optional plays an installation
    // without a company.
    std::optional<DadosEmpresaDto> empresa;
    std::optional<DadosEmpresaDto> getFirst() override { return empresa; }
};

DadosEmpresaDto empresaEm(std::optional<QString> uf)
{
    DadosEmpresaDto e;
    e.endereco.cidade = CidadeDto{.siglaEstado = std::move(uf)};
    return e;
}

class NFeWebServiceConfigurationTest : public DbTest {
protected:
    // Test and service share this object, so assigning empresa->empresa takes effect at the
    // service's next call. It and repo must stay declared before service, whose initialiser uses
    // both.
    std::shared_ptr<EmpresaFixa> empresa = std::make_shared<EmpresaFixa>();
    std::shared_ptr<NFeWebServiceConfigurationRepositoryLocal> repo = std::make_shared<NFeWebServiceConfigurationRepositoryLocal>();
    NFeWebServiceConfigurationService service{repo, empresa};

    void SetUp() override
    {
        DbTest::SetUp();
        db();
    }
};

QByteArray fixture(const QString& nome)
{
    QFile f(test_support::fixturesDir() + QStringLiteral("/sefaz/") + nome);
    // Throws because an empty array would show up later as a parse error that does not point to
    // the missing file.
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture");
    return f.readAll();
}

}  // namespace

TEST_F(NFeWebServiceConfigurationTest, ChoosesTheRowOfTheCompanysStateEnvironmentAndModel)
{
    struct Caso {
        const char* uf;
        EnumAmbiente ambiente;
        EnumModelo modelo;
        const char* autorizacao;
        std::optional<QString> retAutorizacao;
    };
    // A nullopt receipt address requires the row to have none. The two PE cases differ in the
    // model alone and get different hosts: the shared one for NFC-e, the state's own for NF-e.
    const Caso casos[] = {
        {"SC", EnumAmbiente::producao, EnumModelo::NFCe, "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx",
         QStringLiteral("https://nfce.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx")},
        {"PE", EnumAmbiente::producao, EnumModelo::NFCe, "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", std::nullopt},
        {"PE", EnumAmbiente::producao, EnumModelo::NFe, "https://nfe.sefaz.pe.gov.br/nfe-service/services/NFeAutorizacao4", std::nullopt},
        {"MT", EnumAmbiente::homologacao, EnumModelo::NFe, "https://homologacao.sefaz.mt.gov.br/nfews/v2/services/NfeAutorizacao4", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.uf);
        empresa->empresa = empresaEm(QString::fromLatin1(c.uf));
        const auto row = service.getWebServiceNFe(c.ambiente, c.modelo);
        // Leaves the test when no row is found, since the checks below dereference it.
        ASSERT_TRUE(row);
        EXPECT_EQ(row->uf, QString::fromLatin1(c.uf));
        EXPECT_EQ(row->modelo, c.modelo);
        EXPECT_EQ(row->ambiente, c.ambiente);
        EXPECT_EQ(row->enderecoNfeAutorizacao, QString::fromLatin1(c.autorizacao));
        EXPECT_EQ(row->enderecoNfeRetAutorizacao, c.retAutorizacao);
        EXPECT_TRUE(row->transmissaoSincrona);
        EXPECT_FALSE(row->proxyApi);
    }
}

TEST_F(NFeWebServiceConfigurationTest, DeletedUnknownAndMissingRowsAreNeverChosen)
{
    empresa->empresa = empresaEm(QStringLiteral("SC"));
    // A row is deleted by filling data_hora_deletado and stays in the table. Environment 1 is
    // production, so the homologation row still answers.
    db().execute(QStringLiteral("UPDATE nfe_web_service SET data_hora_deletado = '2026-01-01T00:00:00.000' "
                                "WHERE uf = 'SC' AND modelo = '65' AND ambiente = 1"));
    EXPECT_FALSE(service.getWebServiceNFe(EnumAmbiente::producao, EnumModelo::NFCe));
    EXPECT_TRUE(service.getWebServiceNFe(EnumAmbiente::homologacao, EnumModelo::NFCe));
    // No EnumModelo value stands for 59 here: the row is read with an empty modelo and matches no
    // request.
    db().execute(QStringLiteral("UPDATE nfe_web_service SET modelo = '59' WHERE uf = 'SC' AND modelo = '55' AND ambiente = 1"));
    EXPECT_FALSE(service.getWebServiceNFe(EnumAmbiente::producao, EnumModelo::NFe));
    // State, model and environment still match; the version alone keeps this row from being
    // chosen.
    db().execute(QStringLiteral("UPDATE nfe_web_service SET versao = '3.10' WHERE uf = 'SC' AND modelo = '55' AND ambiente = 2"));
    EXPECT_FALSE(service.getWebServiceNFe(EnumAmbiente::homologacao, EnumModelo::NFe));
    const auto todas = repo->getAll();
    // Of the 108 seeded rows only the deleted one is left out, 108 - 1 = 107. The rows changed to
    // model 59 and version 3.10 are still listed, so getAll filters less than getWebServiceNFe
    // does.
    EXPECT_EQ(todas.size(), 107u);
    EXPECT_EQ(std::count_if(todas.begin(), todas.end(), [](const auto& r) { return !r.modelo; }), 1);
}

TEST_F(NFeWebServiceConfigurationTest, ACompanyWithoutStateFailsBeforeAnyRowIsRead)
{
    // With the table gone, reading it would fail with another error, so the expected message shows
    // that the state is checked first.
    db().execute(QStringLiteral("DROP TABLE nfe_web_service"));
    // The cases are no company, a company with default fields, a city without a state, and a state
    // of one blank, which counts as missing too.
    for (const std::optional<DadosEmpresaDto>& e :
         {std::optional<DadosEmpresaDto>(), std::optional(DadosEmpresaDto{}), std::optional(empresaEm(std::nullopt)),
          std::optional(empresaEm(QStringLiteral(" ")))}) {
        empresa->empresa = e;
        try {
            service.getWebServiceNFe(EnumAmbiente::producao, EnumModelo::NFCe);
            ADD_FAILURE() << "no failure";
        } catch (const AppException& ex) {
            EXPECT_EQ(ex.message(), QStringLiteral("Cidade da empresa não configurada"));
        }
    }
}

// The 108 seeded rows against the authorities' published lists: the four main services on the
// authoriser of the state (autorizadores.json), the NFC-e QR-code address of the state's own list,
// the consultation address of uri_consulta_nfce.json, the DF-e services of the national environment.
// Where the rows keep the published address with "?wsdl" (GO, MT NF-e production, PR NF-e) and where
// they leave out a receipt-query address the lists give (all but SC NFC-e, BA and SP NF-e), the rows
// hold; those are the only differences.
TEST_F(NFeWebServiceConfigurationTest, SeededRowsMatchThePublishedLists)
{
    using fiskaro::XmlElement;
    // Model, authoriser and environment lead to a map from service name to address; the entry for
    // 55, AN and 1, for instance, holds NfeDistribuicaoDFe.
    std::map<std::tuple<QString, QString, int>, std::map<QString, QString>> listas;
    for (const QString& modelo : {QStringLiteral("55"), QStringLiteral("65")}) {
        const XmlElement ws = fiskaro::parseXml(fixture(QStringLiteral("wsnfe_4.00_mod%1.xml").arg(modelo)));
        for (const XmlElement* uf : ws.childrenNamed(QStringLiteral("UF"))) {
            const QString sigla = uf->childText(QStringLiteral("sigla")).value_or(QString());
            for (const auto& [amb, tag] : {std::pair{1, "producao"}, std::pair{2, "homologacao"}})
                if (const XmlElement* e = uf->child(QString::fromLatin1(tag)))
                    for (const XmlElement& s : e->children()) listas[{modelo, sigla, amb}][s.name()] = s.innerText().trimmed();
        }
    }
    const auto autorizadores = nlohmann::json::parse(fixture(QStringLiteral("autorizadores.json")).toStdString());
    const auto consulta = nlohmann::json::parse(fixture(QStringLiteral("uri_consulta_nfce.json")).toStdString());
    // The keys have the form model/state/environment, as chave is built in the loop below.
    const QSet<QString> comWsdl{QStringLiteral("65/GO/1"), QStringLiteral("65/GO/2"), QStringLiteral("55/GO/1"),
                                QStringLiteral("55/GO/2"), QStringLiteral("55/MT/1"), QStringLiteral("55/PR/1"),
                                QStringLiteral("55/PR/2")};
    const QSet<QString> comRetorno{QStringLiteral("65/SC/1"), QStringLiteral("65/SC/2"), QStringLiteral("55/BA/1"),
                                   QStringLiteral("55/BA/2"), QStringLiteral("55/SP/1"), QStringLiteral("55/SP/2")};
    int linhas = 0;
    for (const NFeWebServiceConfigurationDto& r : repo->getAll()) {
        ++linhas;
        const QString modelo = NFeWebServiceModelo::codigo(*r.modelo);
        const int amb = Ambiente::value(*r.ambiente);
        const QString chave = QStringLiteral("%1/%2/%3").arg(modelo, r.uf).arg(amb);
        SCOPED_TRACE(chave.toStdString());
        const QString autorizador = QString::fromStdString(autorizadores[modelo.toStdString()][r.uf.toStdString()].get<std::string>());
        // operator[] adds an empty map for an authoriser that is not in the lists, and the
        // assertion below turns that into a failure. The reference survives the later lookups,
        // because inserting into a std::map does not move its elements.
        auto& lista = listas[{modelo, autorizador, amb}];
        ASSERT_FALSE(lista.empty());
        // Goes on the four main services. No row with a receipt address is in comWsdl, so that
        // comparison needs no suffix.
        const QString sufixo = comWsdl.contains(chave) ? QStringLiteral("?wsdl") : QString();
        EXPECT_EQ(r.enderecoNfeAutorizacao, lista[QStringLiteral("NfeAutorizacao")] + sufixo);
        EXPECT_EQ(r.enderecoNfeConsulta, lista[QStringLiteral("NfeConsultaProtocolo")] + sufixo);
        EXPECT_EQ(r.enderecoNfeRecepcaoEvento, lista[QStringLiteral("RecepcaoEvento")] + sufixo);
        EXPECT_EQ(r.enderecoNfeInutilizacao, lista[QStringLiteral("NfeInutilizacao")] + sufixo);
        if (comRetorno.contains(chave))
            EXPECT_EQ(r.enderecoNfeRetAutorizacao, lista[QStringLiteral("NfeRetAutorizacao")]);
        else
            EXPECT_FALSE(r.enderecoNfeRetAutorizacao);
        // The national services are read from the model 55 list for the NFC-e rows as well.
        auto& an = listas[std::make_tuple(QStringLiteral("55"), QStringLiteral("AN"), amb)];
        EXPECT_EQ(r.enderecoDfeConsulta, an[QStringLiteral("NfeDistribuicaoDFe")]);
        EXPECT_EQ(r.enderecoDfeRecepcao, an[QStringLiteral("RecepcaoEvento")]);
        if (modelo == QLatin1String("65")) {
            // The QR-code address belongs to the state itself, so the lookup takes r.uf and not
            // the authoriser. at() throws when the address is missing instead of comparing with an
            // empty text.
            const auto& propria = listas[std::make_tuple(modelo, r.uf, amb)];
            EXPECT_EQ(r.enderecoQrcode, propria.at(QStringLiteral("NfeConsultaQR")));
            EXPECT_EQ(r.enderecoDanfe, QString::fromStdString(consulta[std::to_string(amb)][r.uf.toStdString()].get<std::string>()));
        } else {
            EXPECT_EQ(r.enderecoQrcode, QString());
            EXPECT_EQ(r.enderecoDanfe, QString());
        }
    }
    // With an empty table the loop would check nothing and pass; the count rules that out.
    EXPECT_EQ(linhas, 108);
}

#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "shared/utils/instalacao_settings.h"

class NFeWebServiceInstalacaoTest : public test_support::WorkDirTest {};

// The relay's token, key and IV and the extra trusted CAs come from the installation's settings file.
TEST_F(NFeWebServiceInstalacaoTest, TransportOptionsComeFromTheInstallationSettings)
{
    // The settings are reached through static calls and can outlive a test, so they are reloaded
    // here and again at the end.
    InstalacaoSettings::reload();
    QFile ca(pathOf(QStringLiteral("extra.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    // Not a real certificate: the test checks that the file's text is loaded, not that it can be
    // parsed.
    ca.write("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    // Closing writes out QFile's buffer; before that, a reader could find the file still empty.
    ca.close();
    InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), ca.fileName());
    InstalacaoSettings::setValue(QStringLiteral("nfeRelayToken"), QStringLiteral("TOKEN"));
    InstalacaoSettings::setValue(QStringLiteral("nfeRelayChave"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    InstalacaoSettings::setValue(QStringLiteral("nfeRelayIv"), QStringLiteral("0123456789abcdef"));
    const fiskaro::NFeRepositoryOpcoes o = NFeWebService::opcoesDaInstalacao();
    // The setting holds a path, the option the contents of the file.
    EXPECT_TRUE(o.certificadosConfiaveisExtras.startsWith("-----BEGIN CERTIFICATE-----"));
    EXPECT_EQ(o.relayToken, QStringLiteral("TOKEN"));
    EXPECT_EQ(o.relayChave, QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(o.relayIv, QStringLiteral("0123456789abcdef"));
    // No setting above gives a deadline, so this is the default.
    EXPECT_EQ(o.prazo, std::chrono::milliseconds(30000));

    // A configured file that cannot be read is an error; the client does not go on without the
    // extra CAs.
    InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), pathOf(QStringLiteral("nao-existe.pem")));
    EXPECT_THROW(NFeWebService::opcoesDaInstalacao(), AppException);
    InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), QString());
    InstalacaoSettings::reload();
}
