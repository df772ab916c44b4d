/*
 * Exercises the company record at two levels: the DTO's rules on the document number alone, and
 * DadosEmpresaService saving to and reading from a real table. DadosEmpresaTest seeds two cities
 * and builds a minimal company, and the tests then change one aspect of it and look at the
 * returned record, the error message or the row itself. For the centralised base, BaseAtiva
 * switches the mode on and SincFalsa plays the cloud, so the order "cloud first, local row second"
 * can be seen from its call log and the row count.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "shared/exceptions/app_exception.h"

namespace {

class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

// Records every call; fails while `falha` holds a message, else answers the record with the
// server's changes (an id, when it had none).
class SincFalsa : public IDadosEmpresaSincService {
public:
    // One entry per request, method and document separated by a space, such as "put
    // 11222333000181".
    QStringList chamadas;
    std::optional<QString> falha;
    DadosEmpresaDto post(const DadosEmpresaDto& r) override { return responder(QStringLiteral("post"), r); }
    DadosEmpresaDto put(const DadosEmpresaDto& r) override { return responder(QStringLiteral("put"), r); }

private:
    DadosEmpresaDto responder(const QString& metodo, DadosEmpresaDto r)
    {
        // Logged before the failure is thrown, so a refused request still shows up in the list.
        chamadas << metodo + QLatin1Char(' ') + r.cpfCnpj.value_or(QString());
        if (falha) throw AppException(*falha);
        if (!r.base.id) r.base.id = QStringLiteral("id-da-nuvem");
        // Strips the city to its id. A description or state in the saved result can then only have
        // come from the local table.
        if (r.endereco.cidade) r.endereco.cidade = CidadeDto{.base = {.id = r.endereco.cidade->base.id}};
        return r;
    }
};

class DadosEmpresaTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // "floripa" is the city that empresa() refers to; "campinas" is there to be switched to in
        // an update.
        db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC'), ('campinas', 3509502, 'Campinas', 'SP')"));
    }
    int linhas() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa")).toInt(); }
    // An empty string means the save went through. Only AppException is turned into text; another
    // exception type leaves the helper and fails the test.
    QString erroAoSalvar(DadosEmpresaService& s, DadosEmpresaDto r)
    {
        try {
            s.saveOrUpdate(r);
            return {};
        } catch (const AppException& e) {
            return e.message();
        }
    }
    // Has no id, so saving it creates a record, and no legal name or state registration, so it is
    // acceptable for an 11-digit document as well as a 14-digit one.
    static DadosEmpresaDto empresa(const QString& doc)
    {
        DadosEmpresaDto r;
        r.nome = QStringLiteral("Padaria Central");
        r.cpfCnpj = doc;
        r.email = QStringLiteral("contato@padaria.com.br");
        r.endereco.logradouro = QStringLiteral("Rua das Flores");
        r.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
        return r;
    }
};

}  // namespace

TEST(DadosEmpresaDtoTest, FourteenDigitsMakeALegalPersonWithOrWithoutMask)
{
    // The mask does not count: 11.222.333/0001-81 holds 14 digits. 1122233300018 has 13 and falls
    // on the other side.
    const std::vector<std::pair<std::optional<QString>, bool>> casos = {
        {QStringLiteral("11.222.333/0001-81"), true}, {QStringLiteral("11222333000181"), true},
        {QStringLiteral("529.982.247-25"), false},    {QStringLiteral("1122233300018"), false},
        {QStringLiteral(""), false},                  {std::nullopt, false},
    };
    for (const auto& [doc, juridica] : casos) {
        SCOPED_TRACE(doc.value_or(QStringLiteral("<none>")).toStdString());
        DadosEmpresaDto r;
        r.cpfCnpj = doc;
        EXPECT_EQ(r.isPessoaJuridica(), juridica);
        // The two answers are exact complements, so an empty or absent document also counts as a
        // natural person.
        EXPECT_EQ(r.isPessoaFisica(), !juridica);
        EXPECT_FALSE(r.deveMostrarDialogProducao(true));
    }
    DadosEmpresaDto fabricante;
    fabricante.cpfCnpj = kCnpjFabricante;
    EXPECT_TRUE(fabricante.deveMostrarDialogProducao(false));
    EXPECT_FALSE(fabricante.deveMostrarDialogProducao(true));
}

TEST_F(DadosEmpresaTest, StoresDigitsAndReadsTheFullCityOnlyThroughGetFirst)
{
    DadosEmpresaService service;
    DadosEmpresaDto r = empresa(QStringLiteral("11.222.333/0001-81"));
    r.razaoSocial = QStringLiteral("Padaria Central Ltda");
    r.logoEmpresa = QByteArray();  // an empty logo reads back as none
    const DadosEmpresaDto salvo = service.saveOrUpdate(r);
    ASSERT_TRUE(salvo.base.id);

    // Read straight from the column, to show that the mask is dropped in what is stored and not
    // merely in what the service returns.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT cpf_cnpj FROM dados_empresa")).toString(), QStringLiteral("11222333000181"));
    const auto primeiro = service.getFirst();
    ASSERT_TRUE(primeiro && primeiro->endereco.cidade);
    EXPECT_EQ(primeiro->cpfCnpj, QStringLiteral("11222333000181"));
    EXPECT_EQ(primeiro->endereco.cidade->descricao, QStringLiteral("Florianópolis"));
    EXPECT_EQ(primeiro->endereco.cidade->siglaEstado, QStringLiteral("SC"));
    EXPECT_FALSE(primeiro->logoEmpresa);

    // getById fills in only the city's id. Code that needs the city's name or state has to go
    // through getFirst.
    const auto porId = service.getById(*salvo.base.id);
    ASSERT_TRUE(porId && porId->endereco.cidade);
    EXPECT_EQ(porId->endereco.cidade->base.id, QStringLiteral("floripa"));
    EXPECT_FALSE(porId->endereco.cidade->descricao);

    // An update keeps one row, and the city in use cannot be deleted.
    DadosEmpresaDto alterado = *primeiro;
    // The copy carries the id that was read, which is what makes this save an update.
    alterado.fone = QStringLiteral("(48) 3333-4444");
    service.saveOrUpdate(alterado);
    EXPECT_EQ(linhas(), 1);
    // Deleting a city means setting data_hora_deletado. The refusal is raised by the statement
    // itself, with no service involved.
    try {
        db().execute(QStringLiteral("UPDATE cidade SET data_hora_deletado = '2026-01-01T00:00:00' WHERE id_cidade = 'floripa'"));
        ADD_FAILURE() << "city in use deleted";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("A empresa está utilizando esta cidade.")));
    }
}

TEST_F(DadosEmpresaTest, ANaturalPersonRefusesLegalNameAndStateRegistration)
{
    DadosEmpresaService service;
    struct Caso {
        const char* nome;
        std::optional<QString> razao, ie;
        QString erro;
    };
    // An empty expected error marks the case that must be saved: an empty name and a registration
    // of spaces count as not filled in.
    const std::vector<Caso> casos = {
        {"legal name", QStringLiteral("Fulano ME"), std::nullopt,
         QStringLiteral("Cadastro de pessoa física não pode conter \"Razão Social\".")},
        {"state registration", std::nullopt, QStringLiteral("123"),
         QStringLiteral("Cadastro de pessoa física não pode conter \"Inscrição Estadual\".")},
        {"blank registration and empty name pass", QStringLiteral(""), QStringLiteral("   "), QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        DadosEmpresaDto r = empresa(QStringLiteral("529.982.247-25"));
        r.razaoSocial = c.razao;
        r.inscricaoEstadual = c.ie;
        EXPECT_EQ(erroAoSalvar(service, r), c.erro);
    }
    // Three saves were tried and only the last was accepted, so one row also proves that the two
    // refusals wrote nothing.
    EXPECT_EQ(linhas(), 1);
}

TEST_F(DadosEmpresaTest, WithTheCentralisedBaseTheCloudGoesFirstAndAFailureWritesNothing)
{
    // Held here as well as by the service, so that the test can switch the failure on and off
    // between saves.
    auto sinc = std::make_shared<SincFalsa>();
    DadosEmpresaService service(std::make_shared<DadosEmpresaRepositoryLocal>(), sinc);
    DadosEmpresaService semSinc;
    // Installed after both services were built and still governs them, so the mode has to be
    // looked up when saving, not at construction.
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());

    // No synchronisation bound: refused, never a local write.
    const QString recusa = erroAoSalvar(semSinc, empresa(QStringLiteral("11222333000181")));
    EXPECT_TRUE(recusa.contains(QStringLiteral("não foram salvos"))) << recusa.toStdString();
    EXPECT_EQ(linhas(), 0);

    sinc->falha = QStringLiteral("Sem conexão com a internet.");
    EXPECT_EQ(erroAoSalvar(service, empresa(QStringLiteral("11222333000181"))), QStringLiteral("Sem conexão com a internet."));
    EXPECT_EQ(linhas(), 0);

    sinc->falha.reset();
    DadosEmpresaDto r = empresa(QStringLiteral("11222333000181"));
    // Without an id the save is a post, and the id given by the cloud becomes the record's id.
    const DadosEmpresaDto salvo = service.saveOrUpdate(r);
    EXPECT_EQ(salvo.base.id, QStringLiteral("id-da-nuvem"));
    EXPECT_EQ(linhas(), 1);

    // The update's answer gets its full city back from the local table.
    DadosEmpresaDto alterado = salvo;
    alterado.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("campinas")}};
    // Now the record has an id, so the same method sends a put.
    const DadosEmpresaDto atualizado = service.saveOrUpdate(alterado);
    ASSERT_TRUE(atualizado.endereco.cidade);
    EXPECT_EQ(atualizado.endereco.cidade->siglaEstado, QStringLiteral("SP"));

    sinc->falha = QStringLiteral("Erro 500");
    DadosEmpresaDto outro = atualizado;
    outro.nome = QStringLiteral("Outro nome");
    EXPECT_EQ(erroAoSalvar(service, outro), QStringLiteral("Erro 500"));
    // The put failed, so the row keeps the name it had before the attempt.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT nome FROM dados_empresa")).toString(), QStringLiteral("Padaria Central"));
    // Failed post, accepted post, accepted put, failed put. The save through semSinc left no
    // entry, having no synchronisation service to call.
    EXPECT_EQ(sinc->chamadas, (QStringList{QStringLiteral("post 11222333000181"), QStringLiteral("post 11222333000181"),
                                           QStringLiteral("put 11222333000181"), QStringLiteral("put 11222333000181")}));
}
