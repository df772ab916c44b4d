#include "cliente_fixture.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"

namespace {

// The centralised base as the services see it: records what was sent, answers with its own
// times, or is down.
template <typename T, typename I>
class FakeSinc : public I {
public:
    // Holds the record as it was sent, before the answer's id and times are filled in.
    struct Envio {
        QString metodo;
        T registro;
    };
    std::vector<Envio> enviados;
    // Can be switched during a test, because the service holds the same object.
    bool foraDoAr = false;
    // A fixed time in place of the clock: a stored record with exactly this creation time must
    // have come from the answer.
    QDateTime criadoNoServidor = QDateTime(QDate(2026, 3, 1), QTime(8, 0));

    T post(const T& r) override { return responder(QStringLiteral("POST"), r); }
    T put(const T& r) override { return responder(QStringLiteral("PUT"), r); }

private:
    // Answers both calls alike; only the recorded method name differs. An id or creation time that
    // was sent is kept, so an update stays the same record. A new one gets "id-servidor", the same
    // for each, so a test can save only one new record per table before the ids clash. The last
    // change is set to 08:01, one minute after the fixed creation time.
    T responder(const QString& metodo, const T& r)
    {
        // Throws before recording, so a failed call leaves no trace in the list of sent records.
        if (foraDoAr) throw AppException(QStringLiteral("Não foi possível conectar ao servidor."));
        enviados.push_back({metodo, r});
        T resposta = r;
        if (!resposta.base.id) resposta.base.id = QStringLiteral("id-servidor");
        if (!resposta.base.dataHoraCriado) resposta.base.dataHoraCriado = criadoNoServidor;
        resposta.base.dataHoraUltimaAlteracao = criadoNoServidor.addSecs(60);
        return resposta;
    }
};

using FakeClienteSinc = FakeSinc<ClienteDto, IClienteSincService>;
using FakeCidadeSinc = FakeSinc<CidadeDto, ICidadeSincService>;

class ClienteServiceTest : public ClienteFixture {
protected:
    // Stands before the service because the service's initialiser uses it.
    std::shared_ptr<FakeClienteSinc> sinc = std::make_shared<FakeClienteSinc>();
    ClienteService service{std::make_shared<ClienteRepositoryLocal>(), sinc};

    // Works on a copy and returns it with the id filled in; the argument stays unsaved, so a
    // caller that needs the id must take the result.
    ClienteDto salvo(ClienteDto c)
    {
        service.saveOrUpdate(c);
        return c;
    }
};

}  // namespace

TEST_F(ClienteServiceTest, DocumentLookupIsByExactStoredTextInNameOrder)
{
    ClienteDto zeca = cliente(QStringLiteral("Zeca"), QStringLiteral("529.982.247-25"));
    salvo(zeca);
    // Has the same CPF as Zeca and is saved later, so finding Ana shows that the name decides and
    // not the order of saving. She also has a CNPJ and can be found by either document.
    ClienteDto ana = cliente(QStringLiteral("Ana"), QStringLiteral("529.982.247-25"), {endereco(QStringLiteral("Casa"), true)});
    ana.cnpj = QStringLiteral("11.222.333/0001-81");
    salvo(ana);
    ClienteDto removido = salvo(cliente(QStringLiteral("Aaron"), QStringLiteral("111.444.777-35")));
    service.deleteRecord(removido);

    EXPECT_EQ(service.getByCpfCnpj(QStringLiteral("529.982.247-25"))->nome, QStringLiteral("Ana"));
    EXPECT_EQ(service.getByCpfCnpj(QStringLiteral("529.982.247-25"))->clienteEnderecos.size(), 1u);
    EXPECT_EQ(service.getByCpfCnpj(QStringLiteral("11.222.333/0001-81"))->nome, QStringLiteral("Ana"));
    // None of these equals a stored document of a living customer: two lack the punctuation, one
    // belongs to the deleted Aaron, one has a leading blank, and the last is compared as plain
    // text.
    for (const char* nada : {"52998224725", "11222333000181", "111.444.777-35", " 529.982.247-25", "' OR '1'='1"})
        EXPECT_FALSE(service.getByCpfCnpj(QString::fromLatin1(nada))) << nada;
    // Without a document there is no result, even though Zeca has no CNPJ and could be taken for a
    // match.
    EXPECT_FALSE(service.getByCpfCnpj(std::nullopt));
}

TEST_F(ClienteServiceTest, DocumentOfASaleCustomerTypedOnTheSaleStaysInMemory)
{
    struct Case {
        const char* digitado;
        std::optional<QString> cpf;
        std::optional<QString> cnpj;
    };
    // The number of digits decides: 11 are formatted as a CPF and 14 as a CNPJ. Thirteen fit
    // neither, so the text goes unformatted into the CPF field. The other field keeps its old
    // value each time.
    const Case cases[] = {
        {"52998224725", QStringLiteral("529.982.247-25"), QStringLiteral("cnpj antigo")},
        {"529.982.247-25", QStringLiteral("529.982.247-25"), QStringLiteral("cnpj antigo")},
        {"11222333000181", QStringLiteral("cpf antigo"), QStringLiteral("11.222.333/0001-81")},
        {"1122233300018", QStringLiteral("1122233300018"), QStringLiteral("cnpj antigo")},  // 13 digits: a CPF
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.digitado);
        auto venda = std::make_shared<VendaClienteStore>(std::nullopt, QString());
        venda->cpf = QStringLiteral("cpf antigo");
        venda->cnpj = QStringLiteral("cnpj antigo");
        auto resultado = service.atualizarCnpjCpfCliente(QString::fromLatin1(k.digitado), venda);
        // Without a registered customer the same store is changed and returned; no new one is
        // built.
        EXPECT_EQ(resultado, venda);
        EXPECT_EQ(venda->cpf.peek(), k.cpf);
        EXPECT_EQ(venda->cnpj.peek(), k.cnpj);
    }
    EXPECT_EQ(contar(QStringLiteral("cliente")), 0);
}

TEST_F(ClienteServiceTest, DocumentOfARegisteredCustomerIsWrittenAndTheSaleKeepsItsAddress)
{
    ClienteDto loja = cliente(QStringLiteral("Loja"), std::nullopt,
                              {endereco(QStringLiteral("Matriz"), true), endereco(QStringLiteral("Filial"), false)});
    loja.cnpj = QStringLiteral("11.222.333/0001-81");
    loja = salvo(loja);
    // Read back for the ids and the stored order: Matriz is principal and comes first, so index 1
    // is Filial.
    loja = *service.getById(loja.base.id);
    const QString filial = *loja.clienteEnderecos[1].base.id;

    // The sale selects the address that is not principal; if the update fell back to the principal
    // one, the checks below would show it.
    auto venda = VendaClienteStoreFactory::fromClienteDto(loja, filial);
    auto novo = service.atualizarCnpjCpfCliente(QStringLiteral("52998224725"), venda);
    // A registered customer yields a new store, so the caller has to go on with the returned one.
    EXPECT_NE(novo, venda);
    EXPECT_EQ(novo->cpf.peek(), QStringLiteral("529.982.247-25"));
    // The new CPF is added beside the CNPJ and does not replace it, both in the sale and in the
    // stored customer.
    EXPECT_EQ(novo->cnpj.peek(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(novo->idEnderecoSelecionado.peek(), filial);
    EXPECT_EQ(novo->endereco.peek()->logradouro.peek(), QStringLiteral("Rua Filial"));
    const auto gravado = *service.getById(loja.base.id);
    EXPECT_EQ(gravado.cpf, QStringLiteral("529.982.247-25"));
    EXPECT_EQ(gravado.cnpj, QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(gravado.clienteEnderecos.size(), 2u);
}

TEST_F(ClienteServiceTest, DocumentUpdateRefusalsLeaveRecordAndSaleAsTheyWere)
{
    ClienteDto ana = cliente(QStringLiteral("Ana"), QStringLiteral("529.982.247-25"));
    // The RG is what makes a CNPJ unacceptable for this customer.
    ana.rg = QStringLiteral("12.345.678-9");
    ana = salvo(ana);
    // The returned copy keeps its id after the deletion, so the sale can still point at a customer
    // that is gone.
    ClienteDto saiu = salvo(cliente(QStringLiteral("Saiu")));
    service.deleteRecord(saiu);

    struct Case {
        const char* what;
        std::optional<QString> id;
        QString documento;
        QString message;
    };
    const Case cases[] = {
        {"CNPJ for a customer with RG", ana.base.id, QStringLiteral("11.222.333/0001-81"),
         QStringLiteral("Pessoa jurídica não pode possuir RG.")},
        {"incomplete CPF", ana.base.id, QStringLiteral("529.982"), QStringLiteral("CPF/CNPJ inválido")},
        {"deleted customer", saiu.base.id, QStringLiteral("52998224725"), QStringLiteral("Cliente não encontrado.")},
        {"unknown customer", QStringLiteral("nenhum"), QStringLiteral("52998224725"), QStringLiteral("Cliente não encontrado.")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto venda = std::make_shared<VendaClienteStore>(std::nullopt, QString());
        venda->id = k.id;
        venda->cpf = QStringLiteral("antes");
        // Remains empty when nothing is thrown, so an update that is wrongly accepted fails the
        // comparison.
        QString message;
        try {
            service.atualizarCnpjCpfCliente(k.documento, venda);
        } catch (const AppException& e) {
            message = e.message();
        }
        EXPECT_EQ(message, k.message);
        // The sale takes the new document only once the update is accepted; after a refusal it
        // shows the old one.
        EXPECT_EQ(venda->cpf.peek(), QStringLiteral("antes"));
    }
    const auto gravada = *service.getById(ana.base.id);
    EXPECT_EQ(gravada.cpf, QStringLiteral("529.982.247-25"));
    EXPECT_FALSE(gravada.cnpj);
}

TEST_F(ClienteServiceTest, WithTheBaseActiveTheServerCopyIsStoredAndADeleteGoesAsOnePut)
{
    ativarBase(true);
    ClienteDto c = cliente(QStringLiteral("Ana"), QStringLiteral("529.982.247-25"),
                           {endereco(QStringLiteral("Casa"), true), endereco(QStringLiteral("Sítio"), false)});
    service.saveOrUpdate(c);
    // Customer and addresses travel together in one call, not one call per row.
    ASSERT_EQ(sinc->enviados.size(), 1u);
    EXPECT_EQ(sinc->enviados[0].metodo, QStringLiteral("POST"));
    EXPECT_EQ(sinc->enviados[0].registro.clienteEnderecos.size(), 2u);
    auto lido = *service.getById(QStringLiteral("id-servidor"));
    // The server keeps a creation time it is sent, so this match also shows that the service
    // leaves the time of a new customer to the server.
    EXPECT_EQ(lido.base.dataHoraCriado, sinc->criadoNoServidor);
    EXPECT_EQ(lido.clienteEnderecos.size(), 2u);

    service.deleteRecord(lido);
    ASSERT_EQ(sinc->enviados.size(), 2u);
    const ClienteDto& enviado = sinc->enviados[1].registro;
    EXPECT_EQ(sinc->enviados[1].metodo, QStringLiteral("PUT"));
    ASSERT_TRUE(enviado.base.dataHoraDeletado);
    // The customer and its addresses carry the same moment of deletion, and the one PUT takes them
    // all along.
    for (const auto& e : enviado.clienteEnderecos) EXPECT_EQ(e.base.dataHoraDeletado, enviado.base.dataHoraDeletado);
    EXPECT_FALSE(service.getById(QStringLiteral("id-servidor")));
    EXPECT_EQ(contar(QStringLiteral("cliente_endereco WHERE data_hora_deletado IS NULL")), 0);
}

TEST_F(ClienteServiceTest, WithTheBaseActiveAndNoServerNothingIsWritten)
{
    ativarBase(true);
    sinc->foraDoAr = true;
    ClienteDto c = cliente(QStringLiteral("Ana"), std::nullopt, {endereco(QStringLiteral("Casa"), true)});
    EXPECT_EQ(falha(service, c), QStringLiteral("Não foi possível conectar ao servidor."));

    // A service built without a synchronisation service refuses to save while the base is active,
    // with a message that differs from the one for an unreachable server.
    ClienteService semSinc;
    ClienteDto d = cliente(QStringLiteral("Bia"), std::nullopt, {endereco(QStringLiteral("Casa"), true)});
    EXPECT_EQ(falha(semSinc, d), QStringLiteral("A sincronização de clientes com a base centralizada não está disponível."));

    // The local rules hold before anything reaches the server.
    sinc->foraDoAr = false;
    // The server answers again here, so the empty list of sent records shows that the missing name
    // was caught before any call; the earlier failed attempt was never recorded.
    ClienteDto semNome = cliente(QString());
    EXPECT_EQ(falha(service, semNome), QStringLiteral("Informe o nome do cliente."));
    EXPECT_TRUE(sinc->enviados.empty());
    EXPECT_EQ(contar(QStringLiteral("cliente")), 0);
    EXPECT_EQ(contar(QStringLiteral("cliente_endereco")), 0);
}

TEST_F(ClienteServiceTest, CityWriteThroughStoresTheServerCopyOrNothing)
{
    ativarBase(true);
    auto cidadeSinc = std::make_shared<FakeCidadeSinc>();
    CidadeService cidades(std::make_shared<CidadeRepositoryLocal>(), cidadeSinc);
    CidadeDto nova;
    nova.codigoCidade = 3550308;
    nova.descricao = QStringLiteral("São Paulo");
    nova.siglaEstado = QStringLiteral("SP");
    cidades.saveOrUpdate(nova);
    ASSERT_EQ(cidadeSinc->enviados.size(), 1u);
    EXPECT_EQ(cidadeSinc->enviados[0].metodo, QStringLiteral("POST"));
    // Found under the server's id and with its creation time, so the stored city is the answer and
    // not the object that was sent.
    EXPECT_EQ(cidades.getById(QStringLiteral("id-servidor"))->base.dataHoraCriado, cidadeSinc->criadoNoServidor);

    auto sp = *cidades.getById(QStringLiteral("id-servidor"));
    cidades.deleteRecord(sp);
    ASSERT_EQ(cidadeSinc->enviados.size(), 2u);
    EXPECT_EQ(cidadeSinc->enviados[1].metodo, QStringLiteral("PUT"));
    // A deletion reaches the server as an update that carries the deletion time.
    EXPECT_TRUE(cidadeSinc->enviados[1].registro.base.dataHoraDeletado);
    EXPECT_FALSE(cidades.getById(QStringLiteral("id-servidor")));

    cidadeSinc->foraDoAr = true;
    auto campinas = *cidades.getById(QStringLiteral("campinas"));
    campinas.descricao = QStringLiteral("Campinas Nova");
    EXPECT_EQ(falha(cidades, campinas), QStringLiteral("Não foi possível conectar ao servidor."));
    // The local row keeps its old description because the server is asked before anything is
    // written.
    EXPECT_EQ(cidades.getById(QStringLiteral("campinas"))->descricao, QStringLiteral("Campinas"));
    CidadeService semSinc;
    EXPECT_EQ(falha(semSinc, campinas), QStringLiteral("A sincronização de cidades com a base centralizada não está disponível."));
    CidadeDto ruim;
    ruim.codigoCidade = 123;
    cidadeSinc->foraDoAr = false;
    EXPECT_EQ(falha(cidades, ruim), QStringLiteral("Código IBGE inválido"));
    // Still the POST and the PUT from above: the call to the unreachable server was not recorded,
    // and the invalid code was stopped before sending.
    EXPECT_EQ(cidadeSinc->enviados.size(), 2u);
}
