/*
 * Checks, against a test database, how the list of CPF/CNPJ numbers allowed to obtain the XMLs is
 * saved, and how one entry's store copies itself. Tests build entries with the store factory,
 * write them through the service and then count the rows that carry no deletion date. Uniqueness
 * is enforced in the database, so the order of writes inside one transaction decides whether a
 * list is accepted. With the centralised base on, a save also needs a sync client, which a
 * counting fake plays here.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/administrativo/autorizacao_obter_xml/services/autorizacao_obter_xml_service.h"
#include "modules/administrativo/autorizacao_obter_xml/stores/autorizacao_obter_xml_store.h"

namespace autorizacao_xml_test {

struct BaseAtiva : IBaseCentralizadaContext {
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("disp-1"); }
};

// Echoes the record it receives, so the value stored locally is the one the test sent. The two
// counters tell a creation from an update.
struct FakeSinc : IAutorizacaoObterXmlSincService {
    int posts = 0;
    int puts = 0;
    // The comma operator bumps the counter first and then returns a copy of r.
    AutorizacaoObterXmlDto post(const AutorizacaoObterXmlDto& r) override { return ++posts, r; }
    AutorizacaoObterXmlDto put(const AutorizacaoObterXmlDto& r) override { return ++puts, r; }
};

class AutorizacaoObterXmlTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
    }
    AutorizacaoObterXmlDto entrada(const char* cpfCnpj)
    {
        // novo() hands out an id already, so two entries with the same number are still two
        // records and can only clash by their text.
        AutorizacaoObterXmlDto d = AutorizacaoObterXmlStoreFactory::novo()->toDto();
        d.cpfCnpj = QString::fromUtf8(cpfCnpj);
        return d;
    }
    // Writes the list as the settings screen does: in one transaction, in the given order.
    void gravar(std::vector<AutorizacaoObterXmlDto>& lista)
    {
        Transaction txn(db());
        for (auto& d : lista) service.saveOrUpdateInTransaction(d, txn);
        // Reached only when every save went through; an exception from the loop leaves the
        // transaction uncommitted.
        txn.commit();
    }
    // Removal only stamps a date on the row, so removed entries stay in the table and must be
    // filtered out here.
    int vivos() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM autorizacao_obter_xml WHERE data_hora_deletado IS NULL")).toInt(); }
    AutorizacaoObterXmlService service;
};

TEST_F(AutorizacaoObterXmlTest, ALiveNumberOnceAndRemovedBeforeListedWins)
{
    std::vector<AutorizacaoObterXmlDto> lista{entrada("123.456.789-09"), entrada("11.222.333/0001-81")};
    gravar(lista);
    ASSERT_EQ(service.getAll().size(), 2u);
    EXPECT_EQ(service.getAll().front().cpfCnpj.isEmpty(), false);

    // A duplicate aborts the whole transaction with the trigger's message.
    std::vector<AutorizacaoObterXmlDto> dup{entrada("999.999.999-99"), entrada(" 123.456.789-09 ")};
    // The first entry is acceptable and is written before the second fails, so the count shows
    // that it was undone too. The spaces around the repeated number do not make it a different
    // one.
    try {
        gravar(dup);
        ADD_FAILURE() << "duplicate accepted";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Já existe um CPF/CNPJ autorizado para obter os XML."));
    }
    EXPECT_EQ(vivos(), 2) << "nothing of the failed save is stored";

    // Removed and typed again before the save: the removal goes first, so no duplicate.
    AutorizacaoObterXmlDto removido = service.getAll().front();
    removido.base.dataHoraDeletado = QDateTime::currentDateTime();
    std::vector<AutorizacaoObterXmlDto> deNovo{removido, entrada(removido.cpfCnpj.toUtf8().constData())};
    gravar(deNovo);
    // Two live rows, minus the removed one, plus its replacement: still 2.
    EXPECT_EQ(vivos(), 2);

    // Without punctuation it is another text: accepted.
    std::vector<AutorizacaoObterXmlDto> digitos{entrada("12345678909")};
    gravar(digitos);
    EXPECT_EQ(vivos(), 3);
}

TEST_F(AutorizacaoObterXmlTest, WithTheCentralisedBaseTheHooksRunAndWithoutAClientNothingIsWritten)
{
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    AutorizacaoObterXmlDto d = entrada("123.456.789-09");
    // The fixture's service was built without a client, so with the base on it refuses the save
    // before touching the table.
    EXPECT_THROW(service.saveOrUpdate(d), AppException);
    EXPECT_EQ(vivos(), 0);

    auto sinc = std::make_shared<FakeSinc>();
    AutorizacaoObterXmlService comCliente(std::make_shared<AutorizacaoObterXmlRepositoryLocal>(), sinc);
    AutorizacaoObterXmlDto salvo = comCliente.saveOrUpdate(d);
    salvo.cpfCnpj = QStringLiteral("987.654.321-00");
    // Starts from the record the first save returned, so it counts as a change to the same entry:
    // one post, one put.
    comCliente.saveOrUpdate(salvo);
    EXPECT_EQ(sinc->posts, 1);
    EXPECT_EQ(sinc->puts, 1);
    EXPECT_EQ(comCliente.getAll().front().cpfCnpj, QStringLiteral("987.654.321-00"));
}

TEST(AutorizacaoObterXmlStore, CloneIsIndependentAndKeepsTheIdentity)
{
    AutorizacaoObterXmlDto d;
    d.base.id = QStringLiteral("id-1");
    d.base.dataHoraCriado = QDateTime(QDate(2026, 1, 1), QTime(1, 0));
    d.cpfCnpj = QStringLiteral("123.456.789-09");
    auto s = AutorizacaoObterXmlStoreFactory::fromDto(d);
    auto c = s->clone();
    c->setCpfCnpj(QStringLiteral("000"));
    EXPECT_EQ(s->cpfCnpj.peek(), QStringLiteral("123.456.789-09"));
    EXPECT_EQ(c->base.peek().id, QStringLiteral("id-1"));
    EXPECT_EQ(c->base.peek().dataHoraCriado, d.base.dataHoraCriado);
    EXPECT_TRUE(s->toString().endsWith(QStringLiteral(",\ncpfCnpj: 123.456.789-09")));

    auto novo = AutorizacaoObterXmlStoreFactory::novo();
    // A new entry has its id before it is ever saved, while the creation date is still missing.
    EXPECT_TRUE(novo->base.peek().id.has_value());
    EXPECT_FALSE(novo->base.peek().dataHoraCriado.has_value());
    EXPECT_TRUE(novo->cpfCnpj.peek().isEmpty());
}

}  // namespace autorizacao_xml_test
