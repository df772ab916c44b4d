/*
 * Exercises the customer repository, directly and behind its service, against the fixture's
 * database, so triggers and constraints take part in the results. Tests usually write through the
 * service and read back through the service or the repository; where a test needs rows that the
 * service would trim or refuse, it inserts them with SQL. Both paths share one repository object.
 * Small text helpers build on each other until a whole customer becomes one string, which lets two
 * lists be compared field by field.
 */
#include "cliente_fixture.h"

#include "modules/cliente/repositories/cliente_endereco_repository.h"

namespace {

class ClienteRepositoryTest : public ClienteFixture {
protected:
    // Has to stay above the service: members are built in declaration order, and the service's
    // initialiser uses this pointer.
    std::shared_ptr<ClienteRepositoryLocal> repo = std::make_shared<ClienteRepositoryLocal>();
    ClienteService service{repo};
};

// Keeps the order of the list, so a comparison with it checks the sorting of the addresses as well
// as their names.
QStringList nomesEnderecos(const ClienteDto& c)
{
    QStringList out;
    for (const auto& e : c.clienteEnderecos) out << e.nome;
    return out;
}

// The quotes keep real text apart from the two markers: an absent value gives -, a null string
// gives null, an empty one gives "" and a stored dash gives "-".
QString texto(const std::optional<QString>& t)
{
    if (!t) return QStringLiteral("-");
    return t->isNull() ? QStringLiteral("null") : QLatin1Char('"') + *t + QLatin1Char('"');
}

// Milliseconds are written out so that two times within the same second still differ in the
// comparison.
QString hora(const std::optional<QDateTime>& t) { return t ? t->toString(Qt::ISODateWithMs) : QStringLiteral("-"); }

QString base(const BaseDtoFields& b)
{
    return texto(b.id) + QLatin1Char(' ') + hora(b.dataHoraCriado) + QLatin1Char(' ') + hora(b.dataHoraDeletado) +
           QLatin1Char(' ') + hora(b.dataHoraUltimaAlteracao);
}

// Every field of a customer and its addresses, absent, null and empty texts apart.
QString descreve(const ClienteDto& c)
{
    QStringList out{base(c.base), texto(c.nome), texto(c.email), texto(c.cnpj), texto(c.cpf), texto(c.rg), texto(c.fone),
                    texto(c.inscricaoEstadual)};
    for (const ClienteEnderecoDto& e : c.clienteEnderecos) {
        // Each address starts on a new line inside the joined string, so a failed comparison shows
        // which address differs.
        out << QStringLiteral("\n  ") + base(e.base) << texto(e.idCliente) << QString::number(e.principal) << texto(e.nome)
            << texto(e.logradouro) << texto(e.numero) << texto(e.cep) << texto(e.complemento) << texto(e.bairro)
            << texto(e.pontoReferencia);
        // An address without a city gets its own marker, which keeps it apart from one whose city
        // exists but has absent fields.
        if (e.cidade)
            out << base(e.cidade->base) << (e.cidade->codigoCidade ? QString::number(*e.cidade->codigoCidade) : QStringLiteral("-"))
                << texto(e.cidade->descricao) << texto(e.cidade->siglaEstado);
        else
            out << QStringLiteral("sem cidade");
    }
    return out.join(QLatin1Char('|'));
}

}  // namespace

// The list is read by position with texts and cities shared along the rows; the named-row
// mappers over the same joined rows are the reference, for values stored past the service's rules.
TEST_F(ClienteRepositoryTest, TheListReadsWhatTheNamedRowMappersReadFieldForField)
{
    {
        // Plain SQL keeps the values as written, with no trimming or checks by the service. The
        // block ends after the commit, so the transaction object is gone before the reads below
        // begin.
        auto d = SQFLiteHelper::getDb();
        Transaction txn(*d);
        const QVariant nulo;
        const QVariantList principais = {1, 0, QStringLiteral("sim"), 1.25, QByteArray("1"), 2};  // only the integer 1 is principal
        int n = 0;
        for (int i = 0; i < 120; ++i) {
            // Names repeat every 25 customers, so c000, c025, c050, c075 and c100 are all "Nome 0"
            // and their order is settled by the id. The zero padding makes the text order of the
            // ids equal to their numeric order.
            const QString id = QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'));
            const QString criado = QStringLiteral("2026-03-0%1T10:00:00.000").arg(1 + i % 3);
            txn.db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, nome, email, cpf, fone) "
                                            "VALUES (?, ?, ?, ?, NULL, ?)"),
                             {id, criado, QStringLiteral("Nome %1").arg(i % 25), i % 4 ? QVariant(QStringLiteral("")) : nulo,
                              QStringLiteral("(19) %1").arg(i)});
            // Customer i gets i % 4 addresses, so every fourth one has none and tests the empty
            // side of the join. Each group of four adds 0 + 1 + 2 + 3 = 6, which makes 180
            // addresses for 120 customers; n runs on across customers.
            for (int k = 0; k < i % 4; ++k, ++n) {
                // Mixes what sharing of texts has to cope with: a text that returns often, some
                // that return now and then, one that is new each time, a long one with accents and
                // an empty one.
                const QVariantList bairros = {QStringLiteral("Centro"), QStringLiteral("Bairro %1").arg(n % 40),
                                              QStringLiteral("Único %1").arg(n), QStringLiteral("Jardim São José ") + QString(30, u'x'),
                                              QStringLiteral("")};
                // The different divisors make nulls, empty texts and values fall in changing
                // combinations. For n = 5 (customer c003, k = 2) the row has creation time
                // 08:00:00.005, no last change, "Rua 5", a null number, "Centro", campinas and the
                // name "Trabalho". A customer's addresses take consecutive n, at most three, so n
                // % 4 gives them different names and their order is never a tie.
                txn.db().execute(
                    QStringLiteral("INSERT INTO cliente_endereco (id_cliente_endereco, data_hora_criado, data_hora_ultima_alteracao, "
                                   "logradouro, numero, cep, complemento, bairro, ponto_referencia, id_cidade, id_cliente, "
                                   "principal, nome) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("e%1").arg(n), k ? QStringLiteral("2026-03-09T08:00:00.%1").arg(n % 1000, 3, 10, QLatin1Char('0')) : criado,
                     n % 3 ? nulo : QVariant(criado), QStringLiteral("Rua %1").arg(n % 7), n % 5 ? QVariant(QString::number(k * 10)) : nulo,
                     n % 6 ? QVariant(QStringLiteral("13000-00%1").arg(n % 3)) : QVariant(QStringLiteral("")),
                     n % 2 ? nulo : QVariant(QStringLiteral("Apto %1").arg(n)), bairros[n % bairros.size()],
                     n % 8 ? nulo : QVariant(QStringLiteral("Perto da praça")), n % 3 ? QStringLiteral("campinas") : QStringLiteral("sbo"),
                     id, principais[n % principais.size()],
                     QVariantList{QStringLiteral("Casa"), QStringLiteral("Trabalho"), QStringLiteral(""), QStringLiteral("Casa ")}[n % 4]});
            }
        }
        txn.commit();
    }

    // The three tables have column names in common, such as data_hora_criado, so each column is
    // aliased with its table's name in front. The named-row mappers look the values up under these
    // aliases.
    QStringList colunas;
    for (const char* c : {"id_cliente", "data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "nome", "email",
                          "cnpj", "cpf", "rg", "fone", "inscricao_estadual"})
        colunas << QStringLiteral("cliente.%1 AS cliente_%1").arg(QLatin1String(c));
    for (const char* c : {"id_cliente_endereco", "data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "logradouro",
                          "numero", "cep", "complemento", "bairro", "ponto_referencia", "id_cliente", "principal", "nome"})
        colunas << QStringLiteral("cliente_endereco.%1 AS cliente_endereco_%1").arg(QLatin1String(c));
    for (const char* c : {"id_cidade", "data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "codigo_cidade",
                          "descricao", "sigla_estado"})
        colunas << QStringLiteral("cidade.%1 AS cidade_%1").arg(QLatin1String(c));
    std::vector<ClienteDto> esperados;
    ClienteEnderecoRepository enderecos;
    // The left joins keep customers without addresses. Sorting by name and then id puts all rows
    // of one customer next to each other, which the grouping in the loop relies on. The expression
    // principal = 0 yields 1 for a stored zero, so those addresses come after the others.
    for (const Row& row : db().query(QStringLiteral("SELECT ") + colunas.join(QStringLiteral(", ")) +
                                     QStringLiteral(" FROM cliente LEFT JOIN cliente_endereco ON cliente_endereco.id_cliente = "
                                                    "cliente.id_cliente LEFT JOIN cidade ON cidade.id_cidade = cliente_endereco.id_cidade "
                                                    "ORDER BY cliente.nome, cliente.id_cliente, cliente_endereco.principal = 0, "
                                                    "cliente_endereco.nome"))) {
        // A new customer starts when the id differs from that of the last one collected; further
        // rows with the same id only add addresses.
        if (esperados.empty() || esperados.back().base.id != row.text(u"cliente_id_cliente")) esperados.push_back(repo->fromMap(row));
        // A null address id is the join's filler for a customer without addresses; mapping it
        // would add an address that does not exist.
        if (!row.value(u"cliente_endereco_id_cliente_endereco").isNull())
            esperados.back().clienteEnderecos.push_back(enderecos.fromMap(row));
    }

    const std::vector<ClienteDto> lidos = repo->getFull();
    // Stops the test on a difference in length, since the loop below indexes both lists with the
    // same position.
    ASSERT_EQ(lidos.size(), esperados.size());
    // The fixed number also rules out two lists that agree only because both came back short or
    // empty.
    ASSERT_EQ(lidos.size(), 120u);
    for (size_t i = 0; i < lidos.size(); ++i) EXPECT_EQ(descreve(lidos[i]), descreve(esperados[i])) << i;
}

TEST_F(ClienteRepositoryTest, SavesWithAddressesAndReadsThemBackPrincipalFirstWithTheirCities)
{
    // The addresses go in as Trabalho, Casa, Apoio, an order that is neither alphabetical nor
    // principal first, so the order read back must come from the query.
    ClienteDto c = cliente(QStringLiteral("Ana"), QStringLiteral("111.444.777-35"),
                           {endereco(QStringLiteral("Trabalho"), false), endereco(QStringLiteral("Casa"), true, cidade("sbo")),
                            endereco(QStringLiteral("  Apoio "), false)});
    c.clienteEnderecos[2].bairro = QStringLiteral(" Centro ");
    service.saveOrUpdate(c);
    // The save writes the new id into the caller's object; the test stops here without one because
    // the next lines dereference it.
    ASSERT_TRUE(c.base.id);
    // The helper takes whatever follows FROM, so a condition can be appended to the table name.
    EXPECT_EQ(contar(QStringLiteral("cliente_endereco WHERE id_cliente = '") + *c.base.id + QStringLiteral("'")), 3);

    auto lido = *service.getById(c.base.id);
    EXPECT_EQ(nomesEnderecos(lido), (QStringList{QStringLiteral("Casa"), QStringLiteral("Apoio"), QStringLiteral("Trabalho")}));
    EXPECT_TRUE(lido.clienteEnderecos[0].principal);
    EXPECT_EQ(lido.clienteEnderecos[0].cidade->descricao, QStringLiteral("Santa Bárbara dOeste"));
    // This address was built without naming a city, so the code checked here belongs to the city
    // the fixture fills in.
    EXPECT_EQ(lido.clienteEnderecos[1].cidade->codigoCidade, 3509502);
    EXPECT_EQ(lido.clienteEnderecos[1].bairro, QStringLiteral("Centro"));  // stored trimmed
    EXPECT_EQ(lido.clienteEnderecos[0].idCliente, c.base.id);
    EXPECT_EQ(lido.cpf, QStringLiteral("111.444.777-35"));

    // A deleted address leaves the normal read, not the one with deleted rows.
    lido.clienteEnderecos[2].base.dataHoraDeletado = QDateTime::currentDateTime();
    // Index 2 refers to the order read back, so the address marked as deleted is Trabalho and not
    // the Apoio that had this index before the save. The deletion is stored by saving the whole
    // customer.
    service.saveOrUpdate(lido);
    lido = *service.getById(c.base.id);
    EXPECT_EQ(nomesEnderecos(lido), (QStringList{QStringLiteral("Casa"), QStringLiteral("Apoio")}));
    EXPECT_EQ(repo->getById(c.base.id, true)->clienteEnderecos.size(), 3u);
}

TEST_F(ClienteRepositoryTest, AnAddressWhoseCityIsDeletedComesBackWithoutCity)
{
    ClienteDto c = cliente(QStringLiteral("Bia"), std::nullopt, {endereco(QStringLiteral("Casa"), true, cidade("sbo"))});
    service.saveOrUpdate(c);
    // Written past the guard, as the synchronisation's download does.
    db().execute(QStringLiteral("DROP TRIGGER cidade_delete_validate"));
    // The address keeps pointing at sbo; only the city row is marked as deleted.
    db().execute(QStringLiteral("UPDATE cidade SET data_hora_deletado = '2026-01-01 10:00:00' WHERE id_cidade = 'sbo'"));
    auto lido = *service.getById(c.base.id);
    ASSERT_EQ(lido.clienteEnderecos.size(), 1u);
    // The normal read drops the deleted city but keeps the address itself. Asking for deleted rows
    // brings the city back, which shows the link was not lost.
    EXPECT_FALSE(lido.clienteEnderecos[0].cidade);
    EXPECT_TRUE(repo->getById(c.base.id, true)->clienteEnderecos[0].cidade);
}

TEST_F(ClienteRepositoryTest, RulesAndTriggersRefuseWithTheirMessagesAndWriteNothing)
{
    // These two stay stored during the whole table: Ana supplies the name with CPF and the state
    // registration to collide with, Loja the name with CNPJ.
    ClienteDto ana = cliente(QStringLiteral("Ana"), QStringLiteral("111.444.777-35"));
    ana.inscricaoEstadual = QStringLiteral("123");
    ClienteDto loja = cliente(QStringLiteral("Loja"));
    loja.cnpj = QStringLiteral("11.222.333/0001-81");
    service.saveOrUpdate(ana);
    service.saveOrUpdate(loja);

    // Each case changes one otherwise valid new customer and names the message expected from the
    // save.
    struct Case {
        const char* what;
        std::function<void(ClienteDto&)> build;
        QString message;  // empty: saved
    };
    // Holds the expected message, not a document number; two of the cases share it.
    const QString cpf = QStringLiteral("Já existe um cliente cadastrado com este nome e CPF.");
    // The cases pin down where the rules end. A blank RG counts as none, so it may go with a CNPJ.
    // A CPF may repeat under another name, because only the pair has to be unique, and the name is
    // compared trimmed: "Ana " collides with "Ana". The last case breaks two rules at once and
    // fixes which message wins.
    const Case cases[] = {
        {"no name", [](ClienteDto& c) { c.nome.reset(); }, QStringLiteral("Informe o nome do cliente.")},
        {"blank name", [](ClienteDto& c) { c.nome = QStringLiteral("  "); }, QStringLiteral("Informe o nome do cliente.")},
        {"CNPJ with RG", [](ClienteDto& c) { c.cnpj = QStringLiteral("11.444.777/0001-61"); c.rg = QStringLiteral("12"); },
         QStringLiteral("Pessoa jurídica não pode possuir RG.")},
        {"CNPJ with blank RG", [](ClienteDto& c) { c.cnpj = QStringLiteral("11.444.777/0001-61"); c.rg = QStringLiteral(" "); },
         QString()},
        {"CPF with RG", [](ClienteDto& c) { c.cpf = QStringLiteral("529.982.247-25"); c.rg = QStringLiteral("12"); }, QString()},
        {"CPF without punctuation", [](ClienteDto& c) { c.cpf = QStringLiteral("52998224725"); },
         QStringLiteral("CPF/CNPJ inválido")},
        {"incomplete CNPJ", [](ClienteDto& c) { c.cnpj = QStringLiteral("11.444.777/0001"); }, QStringLiteral("CPF/CNPJ inválido")},
        {"same trimmed name and CPF", [](ClienteDto& c) { c.nome = QStringLiteral("Ana "); c.cpf = QStringLiteral("111.444.777-35"); },
         cpf},
        {"same CPF, other name", [](ClienteDto& c) { c.nome = QStringLiteral("Ana Maria"); c.cpf = QStringLiteral("111.444.777-35"); },
         QString()},
        {"same name and CNPJ", [](ClienteDto& c) { c.nome = QStringLiteral("Loja"); c.cnpj = QStringLiteral("11.222.333/0001-81"); },
         QStringLiteral("Já existe um cliente cadastrado com este nome e CNPJ.")},
        {"state registration alone", [](ClienteDto& c) { c.inscricaoEstadual = QStringLiteral(" 123 "); },
         QStringLiteral("Já existe um cliente cadastrado com essa Inscrição Estadual.")},
        {"CPF before state registration",
         [](ClienteDto& c) { c.nome = QStringLiteral("Ana"); c.cpf = QStringLiteral("111.444.777-35"); c.inscricaoEstadual = QStringLiteral("123"); },
         cpf},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Accepted cases stay in the table for the later ones, so each customer gets its own
        // number in the name, from "Novo 1" on, and collides only where its case makes it.
        ClienteDto c = cliente(QStringLiteral("Novo %1").arg(++n), std::nullopt, {endereco(QStringLiteral("Casa"), true)});
        k.build(c);
        const qint64 antes = contar(QStringLiteral("cliente_endereco"));
        EXPECT_EQ(falha(service, c), k.message);
        // The customer carries one address, so an accepted save adds exactly one row here and a
        // refused one adds none.
        EXPECT_EQ(contar(QStringLiteral("cliente_endereco")), antes + (k.message.isEmpty() ? 1 : 0));
        if (!k.message.isEmpty()) EXPECT_TRUE(c.base.isNew()) << "a retry inserts again";
    }
}

TEST_F(ClienteRepositoryTest, AnAddressWithoutCityFailsWithTheNotNullMessageAndRollsTheCustomerBack)
{
    // An explicit nullopt means no city at all; leaving the argument out, as for Casa, gives the
    // address the fixture's city.
    ClienteDto c = cliente(QStringLiteral("Caio"), std::nullopt,
                           {endereco(QStringLiteral("Casa"), true), endereco(QStringLiteral("Sítio"), false, std::nullopt)});
    const QString message = falha(service, c);
    EXPECT_TRUE(message.contains(QStringLiteral("NOT NULL"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("id_cidade"))) << message.toStdString();
    // Casa was valid by itself, yet neither it nor the customer remains: the save stands or falls
    // as a whole.
    EXPECT_EQ(contar(QStringLiteral("cliente")), 0);
    EXPECT_EQ(contar(QStringLiteral("cliente_endereco")), 0);
    // Mended and saved again: every row goes in, none is left "already created".
    c.clienteEnderecos[1].cidade = cidade("sbo");
    EXPECT_EQ(falha(service, c), QString());
    EXPECT_EQ(contar(QStringLiteral("cliente_endereco")), 2);
}

TEST_F(ClienteRepositoryTest, UpdateGuardSparesTheRowItselfAndStandsAsideWhileTheBaseIsActive)
{
    // Both share a CPF under different names, which is allowed; renaming one of them is enough to
    // create a duplicate.
    ClienteDto ana = cliente(QStringLiteral("Ana"), QStringLiteral("111.444.777-35"));
    ClienteDto bia = cliente(QStringLiteral("Bia"), QStringLiteral("111.444.777-35"));
    service.saveOrUpdate(ana);
    service.saveOrUpdate(bia);
    // Changing only the e-mail writes the same name and CPF again, so a duplicate check that did
    // not leave out the row being updated would find Ana herself.
    ana.email = QStringLiteral("ana@x.com");
    EXPECT_EQ(falha(service, ana), QString()) << "its own name and CPF";
    // The leading blank does not help: trimmed, the name is "Ana" with the same CPF.
    bia.nome = QStringLiteral(" Ana");
    EXPECT_EQ(falha(service, bia), QStringLiteral("Já existe um cliente cadastrado com este nome e CPF."));

    // A duplicate the centralised base sends stays writable while it is active.
    db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1"));
    db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, nome, cpf) "
                                "VALUES ('dup', '2026-01-01 10:00:00', 'Ana', '111.444.777-35')"));
    auto dup = *repo->getById(QStringLiteral("dup"));
    dup.fone = QStringLiteral("(19) 99999-0000");
    // The row still has the same name and CPF as Ana, so this update would be refused if the guard
    // were in force. Calling the repository tests the write on its own, without the service.
    EXPECT_NO_THROW(repo->update(dup, true));
    EXPECT_EQ(repo->getById(QStringLiteral("dup"))->fone, QStringLiteral("(19) 99999-0000"));
}

// Twelve customers with three addresses each make 36 joined rows. A limit of 10 on those rows
// would end inside the fourth customer, so the limit has to be applied to customers before the
// addresses are joined.
TEST_F(ClienteRepositoryTest, LimitAndOffsetCountCustomersNotJoinedRows)
{
    for (int i = 0; i < 12; ++i) {
        ClienteDto c = cliente(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), std::nullopt,
                               {endereco(QStringLiteral("A"), true), endereco(QStringLiteral("B"), false),
                                endereco(QStringLiteral("C"), false)});
        service.saveOrUpdate(c);
    }
    QueryOptions o;
    o.limit = 10;
    auto dez = repo->getFull(o);
    ASSERT_EQ(dez.size(), 10u);
    // Full address lists show that the page was not cut in the middle of a customer.
    for (const auto& c : dez) EXPECT_EQ(c.clienteEnderecos.size(), 3u);
    o.offset = 10;
    EXPECT_EQ(repo->getFull(o).size(), 2u);
    QueryOptions soOffset;
    // SQLite accepts OFFSET only together with LIMIT, so an offset without a limit is a case of
    // its own for the query. Skipping 11 of 12 leaves one.
    soOffset.offset = 11;
    EXPECT_EQ(repo->getFull(soOffset).size(), 1u);
    // Filters with a predicate on the finished customer instead of with SQL options.
    EXPECT_EQ(repo->getFull({}, [](const ClienteDto& c) { return c.nome == QStringLiteral("C03"); }).size(), 1u);
}

TEST_F(ClienteRepositoryTest, SimpleListAndDeletedCustomers)
{
    ClienteDto z = cliente(QStringLiteral("Zeca"));
    z.fone = QStringLiteral("1");
    ClienteDto a = cliente(QStringLiteral("Abel"), std::nullopt, {endereco(QStringLiteral("Casa"), true)});
    ClienteDto m = cliente(QStringLiteral("Mara"));
    // The loop goes through pointers so that the ids are written into z, a and m themselves; the
    // deletions and lookups below need them.
    for (ClienteDto* c : {&z, &a, &m}) service.saveOrUpdate(*c);
    service.deleteRecord(m);

    const auto simples = service.getAllSimple();
    // Zeca was saved first but comes last, and Mara is missing because she is deleted.
    ASSERT_EQ(simples.size(), 2u);
    EXPECT_EQ(simples[0].nome, QStringLiteral("Abel"));
    EXPECT_EQ(simples[1].fone, QStringLiteral("1"));
    EXPECT_TRUE(simples[1].base.dataHoraCriado);

    EXPECT_FALSE(service.getById(m.base.id));
    ASSERT_TRUE(service.getById(m.base.id, true));
    EXPECT_TRUE(service.getById(m.base.id, true)->base.isDeleted());
    service.deleteRecord(a);
    EXPECT_EQ(contar(QStringLiteral("cliente_endereco WHERE data_hora_deletado IS NULL")), 0) << "addresses go with it";
    // A null id is an error by the caller and throws, unlike an id that is merely not found, which
    // gives an empty result.
    EXPECT_THROW(service.getById(QString()), ArgumentError);
}

TEST_F(ClienteRepositoryTest, PhoneSearchMatchesDigitsBetweenBracketsDashesAndBlanks)
{
    struct Guardado {
        const char* nome;
        std::optional<QString> fone;
    };
    // The same number is stored in three notations. Blanks, brackets and dashes are ignored by the
    // search, so the first two both read 19999990000, while the points remain and break the run of
    // digits.
    const Guardado guardados[] = {
        {"Espaco", QStringLiteral("19 999990000")},     {"Mascara", QStringLiteral("(19) 99999-0000")},
        {"Pontos", QStringLiteral("19.99999.0000")},    {"Outro", QStringLiteral("(11) 3333-4444")},
        {"SemFone", std::nullopt},
    };
    for (const auto& g : guardados) {
        ClienteDto c = cliente(QString::fromLatin1(g.nome));
        c.fone = g.fone;
        service.saveOrUpdate(c);
    }
    struct Busca {
        const char* digitado;
        QStringList achados;
    };
    // What is typed is reduced to its digits before the search. "abc" and "%" leave nothing, so
    // every customer with a phone matches and only SemFone is left out; "%" does not act as a
    // wildcard of its own. "0000 1" becomes 00001, which no stored number contains. The expected
    // names are in alphabetical order, not in the order of saving.
    const Busca buscas[] = {
        {"(19) 99999-0000", {QStringLiteral("Espaco"), QStringLiteral("Mascara")}},
        {"999990000", {QStringLiteral("Espaco"), QStringLiteral("Mascara")}},  // points break it
        {"3333", {QStringLiteral("Outro")}},
        {"abc", {QStringLiteral("Espaco"), QStringLiteral("Mascara"), QStringLiteral("Outro"), QStringLiteral("Pontos")}},
        {"%", {QStringLiteral("Espaco"), QStringLiteral("Mascara"), QStringLiteral("Outro"), QStringLiteral("Pontos")}},
        {"' OR 1=1 --", {QStringLiteral("Outro")}},  // only its digits, "11", are looked for
        {"0000 1", {}},
    };
    for (const auto& b : buscas) {
        SCOPED_TRACE(b.digitado);
        QStringList nomes;
        for (const auto& c : service.getByTelefone(QString::fromUtf8(b.digitado))) nomes << *c.nome;
        EXPECT_EQ(nomes, b.achados);
    }
}

TEST_F(ClienteRepositoryTest, PhoneSearchStopsAtTwoHundredCustomers)
{
    auto d = SQFLiteHelper::getDb();
    Transaction txn(*d);
    // Every phone contains 19, for example "(19) 90007" for i = 7, so all 205 rows match and five
    // must be cut.
    for (int i = 0; i < 205; ++i)
        txn.db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, nome, fone) VALUES (?, ?, ?, ?)"),
                         {QStringLiteral("c%1").arg(i), QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("N%1").arg(i),
                          QStringLiteral("(19) 9%1").arg(i, 4, 10, QLatin1Char('0'))});
    txn.commit();
    EXPECT_EQ(service.getByTelefone(QStringLiteral("19")).size(), 200u);
}

TEST_F(ClienteRepositoryTest, CityDeletionIsRefusedWhileALiveCustomerAddressUsesIt)
{
    CidadeService cidades;
    ClienteDto c = cliente(QStringLiteral("Ana"), std::nullopt, {endereco(QStringLiteral("Casa"), true)});
    service.saveOrUpdate(c);
    auto campinas = *cidades.getById(QStringLiteral("campinas"));
    // Stays empty if nothing is thrown, so a deletion that goes through fails the comparison
    // below.
    QString message;
    try {
        cidades.deleteRecord(campinas);
    } catch (const AppException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, QStringLiteral("Há cliente(s) utilizando esta cidade."));
    EXPECT_TRUE(cidades.getById(QStringLiteral("campinas")));

    // With its only address in Campinas marked as deleted, the customer no longer holds the city,
    // although the row still refers to it.
    c.clienteEnderecos[0].base.dataHoraDeletado = QDateTime::currentDateTime();
    service.saveOrUpdate(c);
    // Read afresh so that the second attempt does not depend on anything the refused one left in
    // the object.
    campinas = *cidades.getById(QStringLiteral("campinas"));
    EXPECT_NO_THROW(cidades.deleteRecord(campinas));
    EXPECT_FALSE(cidades.getById(QStringLiteral("campinas")));
}
