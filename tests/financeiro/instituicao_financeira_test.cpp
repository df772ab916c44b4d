/*
 * Checks financial institutions from the database up: the triggers that refuse duplicates, the
 * local repository, the service that saves a whole list, and the dialog that adds or edits one
 * entry. The service tests run against a fake server that imitates assigned ids and can be
 * switched off. The dialog tests never reach the service: the dialog works on an in-memory list,
 * which has its own duplicate rules. Dialog tests follow abrir(), preencher() and confirmar(), and
 * the outcome given by abrir() tells whether the dialog has closed.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "financeiro_fixture.h"
#include "modules/administrativo/instituicao_financeira/components/adicionar_instituicao_financeira_dialog.h"
#include "modules/administrativo/instituicao_financeira/services/instituicao_financeira_service.h"
#include "modules/administrativo/instituicao_financeira/stores/instituicao_financeira_store.h"
#include "modules/pdv/pdv_controller_pagamento_host.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/checkbox_form_field.h"

namespace {

// Check digits must be right wherever the dialog is involved: the digits of this first one ending
// in 2 instead of 1 are refused as invalid.
const QString kCnpjA = QStringLiteral("11.222.333/0001-81");
const QString kCnpjB = QStringLiteral("11.444.777/0001-61");
const QString kCnpjC = QStringLiteral("19.131.243/0001-97");

// The empty first member leaves the record without id or dates, which is how an entry not yet
// saved looks to the service.
InstituicaoFinanceiraDto instituicao(const QString& nome, const QString& cnpj, bool padrao = false)
{
    return {{}, nome, cnpj, padrao};
}

// The list the NF-e settings keep, as the dialog sees it.
class FakeLista : public IInstituicaoFinanceiraLista {
public:
    std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> itens;
    // Counts calls, including one whose id matches no entry, so a test can tell an edit from an
    // addition.
    int alteracoes = 0;
    std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoesFinanceiras() const override { return itens; }
    void adicionarInstituicaoFinanceira(std::shared_ptr<InstituicaoFinanceiraStore> s) override { itens.push_back(std::move(s)); }
    void alterarInstituicaoFinanceira(const InstituicaoFinanceiraStore& s) override
    {
        ++alteracoes;
        // Matches by id and copies the values into the stored object. The object itself stays in
        // the list, so pointers held by a test see the change.
        for (auto& i : itens)
            if (i->base.id == s.base.id) {
                i->setNome(s.nome.peek());
                i->setCnpj(s.cnpj.peek());
                i->setPadrao(s.padrao.peek());
            }
    }
};

class FakeInstituicaoSinc : public IInstituicaoFinanceiraSincService {
public:
    // One "VERB name" line for each accepted call, such as "POST Rede". Refused calls leave no
    // line.
    QStringList enviados;
    bool foraDoAr = false;
    InstituicaoFinanceiraDto post(const InstituicaoFinanceiraDto& r) override { return responder(QStringLiteral("POST"), r); }
    InstituicaoFinanceiraDto put(const InstituicaoFinanceiraDto& r) override { return responder(QStringLiteral("PUT"), r); }

private:
    InstituicaoFinanceiraDto responder(const QString& m, const InstituicaoFinanceiraDto& r)
    {
        if (foraDoAr) throw AppException(QStringLiteral("Não foi possível conectar ao servidor."));
        enviados << m + QLatin1Char(' ') + r.nome.value_or(QString());
        InstituicaoFinanceiraDto out = r;
        // Fills in only what is missing, as a server creating the record would: a new Rede comes
        // back as srv-Rede, while a record that has an id keeps it.
        if (!out.base.id) out.base.id = QStringLiteral("srv-") + r.nome.value_or(QString());
        if (!out.base.dataHoraCriado) out.base.dataHoraCriado = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
        return out;
    }
};

class InstituicaoFinanceiraTest : public FinanceiroFixture {
protected:
    std::shared_ptr<FakeInstituicaoSinc> sinc = std::make_shared<FakeInstituicaoSinc>();
    // Initialised from sinc, so it must stay declared after it.
    InstituicaoFinanceiraService service{std::make_shared<InstituicaoFinanceiraRepositoryLocal>(), sinc};
    std::shared_ptr<FakeLista> lista = std::make_shared<FakeLista>();

    // Turns the outcome into text so that a table of statements can be checked in a loop: empty
    // means the statement was accepted.
    QString falhaSql(const QString& sql)
    {
        try {
            db().execute(sql);
            return {};
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }

    AdicionarInstituicaoFinanceiraDialog* abrir(std::shared_ptr<InstituicaoFinanceiraStore> store,
                                                std::shared_ptr<Outcome<void>>& out)
    {
        // The task ends only when the dialog closes, so it can't be awaited here. The outcome goes
        // back through the reference, and the dialog is picked from the modal stack once it is on
        // top.
        out = startTask(AdicionarInstituicaoFinanceiraDialog::show(&host, lista, std::move(store)));
        waitUntil([] { return qobject_cast<AdicionarInstituicaoFinanceiraDialog*>(ModalRoute::top()) != nullptr; });
        return qobject_cast<AdicionarInstituicaoFinanceiraDialog*>(ModalRoute::top());
    }
    void preencher(AdicionarInstituicaoFinanceiraDialog* d, const QString& nome, const QString& cnpjDigitos)
    {
        d->nomeField()->edit()->setText(nome);
        d->cnpjField()->edit()->clear();
        d->cnpjField()->edit()->setFocus();
        // The CNPJ is typed key by key so that the field puts in the punctuation: 11444777000161
        // becomes 11.444.777/0001-61. The name needs no formatting and is set directly.
        QTest::keyClicks(d->cnpjField()->edit(), cnpjDigitos);
    }
    // The error dialog's text once the confirmation has run, or empty when none came up.
    QString confirmar(AdicionarInstituicaoFinanceiraDialog* d)
    {
        auto out = startTask(d->confirmar());
        // A refusal waits on its error dialog, so the wait ends on either event. An empty result
        // does not prove that the dialog closed: an invalid CNPJ is shown on the field and also
        // returns empty.
        waitUntil([&] { return out->done || qobject_cast<ErrorDialog*>(ModalRoute::top()); });
        QString message;
        if (auto* e = qobject_cast<ErrorDialog*>(ModalRoute::top())) {
            auto* label = e->findChild<QLabel*>(QStringLiteral("dialogContent"));
            message = label ? label->text() : QStringLiteral("erro");
            shot(e, QStringLiteral("instituicao_recusa"));
            // Dismisses only the error. The dialog below stays open, and the test can fill it in
            // again and confirm once more.
            e->dismiss();
        }
        waitUntil([&] { return out->done; });
        return message;
    }
};

}  // namespace

TEST_F(InstituicaoFinanceiraTest, TriggersRefuseLiveDuplicatesWithTheirMessages)
{
    db().execute(QStringLiteral("INSERT INTO instituicao_financeira (id_instituicao_financeira, nome, cnpj) VALUES "
                                "('a', 'Rede', '11.222.333/0001-81'), ('b', 'Cielo', '11.444.777/0001-61'), "
                                "('x', 'Antiga', '19.131.243/0001-97')"));
    // Marks the row as deleted without removing it, which frees its name and CNPJ for the later
    // case that inserts Antiga again.
    db().execute(QStringLiteral("UPDATE instituicao_financeira SET data_hora_deletado = '2026-01-01' WHERE id_instituicao_financeira = 'x'"));
    struct Case {
        const char* sql;
        const char* message;  // empty: accepted
    };
    // The cases run in order on one database, and accepted ones stay. Id 'c' can be used four
    // times because the first three inserts are refused. Spaces around a value don't hide a
    // duplicate, but 'rede' passes beside 'Rede': the triggers compare case. When name and CNPJ
    // both clash, the name is reported. A row may keep its own name, and one deleted by the same
    // update may take a name in use.
    const Case cases[] = {
        {"INSERT INTO instituicao_financeira (id_instituicao_financeira, nome, cnpj) VALUES ('c', ' Rede ', '60.374.609/0001-52')",
         "Já existe uma instituição financeira cadastrada com este nome."},
        {"INSERT INTO instituicao_financeira (id_instituicao_financeira, nome, cnpj) VALUES ('c', 'Rede', '11.444.777/0001-61')",
         "Já existe uma instituição financeira cadastrada com este nome."},
        {"INSERT INTO instituicao_financeira (id_instituicao_financeira, nome, cnpj) VALUES ('c', 'Stone', ' 11.222.333/0001-81')",
         "Já existe uma instituição financeira cadastrada com este CNPJ."},
        {"INSERT INTO instituicao_financeira (id_instituicao_financeira, nome, cnpj) VALUES ('c', 'rede', '60.374.609/0001-52')", ""},
        {"INSERT INTO instituicao_financeira (id_instituicao_financeira, nome, cnpj) VALUES ('d', 'Antiga', '19.131.243/0001-97')", ""},
        {"UPDATE instituicao_financeira SET nome = 'Cielo' WHERE id_instituicao_financeira = 'a'",
         "Já existe uma instituição financeira cadastrada com o nome."},
        {"UPDATE instituicao_financeira SET cnpj = '11.444.777/0001-61' WHERE id_instituicao_financeira = 'a'",
         "Já existe uma instituição financeira cadastrada com este CNPJ."},
        {"UPDATE instituicao_financeira SET nome = 'Rede', padrao = 1 WHERE id_instituicao_financeira = 'a'", ""},
        {"UPDATE instituicao_financeira SET nome = 'Cielo', data_hora_deletado = '2026-01-01' WHERE id_instituicao_financeira = 'a'", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        const QString falha = falhaSql(QString::fromUtf8(k.sql));
        // Looks for the message inside the text, since the database layer may put words of its own
        // around it.
        if (QByteArray(k.message).isEmpty()) EXPECT_EQ(falha, QString());
        else EXPECT_TRUE(falha.contains(QString::fromUtf8(k.message))) << falha.toStdString();
    }
}

TEST_F(InstituicaoFinanceiraTest, ReadsByNameAlwaysAndTheDefaultFlagOnlyForOne)
{
    // The flag values 1, 2 and 0 show that only 1 reads as the default institution; 2 reads as
    // false.
    db().execute(QStringLiteral("INSERT INTO instituicao_financeira (id_instituicao_financeira, nome, cnpj, padrao) VALUES "
                                "('a', 'Stone', '1', 1), ('b', 'Cielo', '2', 2), ('c', 'Rede', '3', 0)"));
    InstituicaoFinanceiraRepositoryLocal repo;
    QueryOptions o;
    // This order would give Rede, Cielo, Stone. The result is Cielo, Rede, Stone, so the
    // repository sorts by name whatever the options ask.
    o.orderBy = QStringLiteral("cnpj DESC");
    const auto todas = repo.getAll(o);
    ASSERT_EQ(todas.size(), 3u);
    EXPECT_EQ(todas[0].nome, QStringLiteral("Cielo"));
    EXPECT_EQ(todas[2].nome, QStringLiteral("Stone"));
    EXPECT_FALSE(todas[0].padrao);
    EXPECT_TRUE(todas[2].padrao);

    auto store = InstituicaoFinanceiraStoreFactory::fromDto(todas[2]);
    EXPECT_EQ(store->base.id, QStringLiteral("a"));
    // The copy has values of its own but keeps the id, and that id lets an edited copy find its
    // entry in the list.
    auto copia = store->clone();
    copia->setNome(QStringLiteral("Outra"));
    EXPECT_EQ(store->nome.peek(), QStringLiteral("Stone"));
    EXPECT_EQ(copia->base.id, store->base.id);
    // A new store already has an id, so the missing creation date is what marks it as never saved.
    auto nova = InstituicaoFinanceiraStoreFactory::novo();
    EXPECT_TRUE(nova->base.id);
    EXPECT_FALSE(nova->base.dataHoraCriado);
    EXPECT_FALSE(nova->padrao.peek());

    // The payment page's POS data takes them through the service, as stores, by name.
    PdvPagamentoHost::Ambiente ambiente;
    ambiente.instituicoes = std::make_shared<InstituicaoFinanceiraService>();
    const auto oferecidas = PdvPagamentoHost(nullptr, ambiente).getInstituicoesFinanceiras();
    ASSERT_EQ(oferecidas.size(), 3u);
    EXPECT_EQ(oferecidas[0]->nome.peek(), QStringLiteral("Cielo"));
    EXPECT_EQ(oferecidas[2]->base.id, QStringLiteral("a"));
    EXPECT_TRUE(oferecidas[2]->padrao.peek());
}

TEST_F(InstituicaoFinanceiraTest, ListSaveWritesRemovedEntriesFirstInOneTransaction)
{
    auto salvas = service.salvarLista({instituicao(QStringLiteral("Rede"), kCnpjA), instituicao(QStringLiteral("Cielo"), kCnpjB)});
    ASSERT_EQ(salvas.size(), 2u);
    // Rede removed and a new one with its name and CNPJ, listed before the removal.
    InstituicaoFinanceiraDto removida = salvas[0];
    // Removal is an ordinary entry in the list with its deletion date set; leaving an entry out
    // deletes nothing, as Cielo shows below.
    removida.base.dataHoraDeletado = QDateTime::currentDateTime();
    // Written in the given order, the new Rede would meet the old one still live and be refused by
    // the trigger. The save succeeds only because the removed entry is written first.
    auto depois = service.salvarLista({instituicao(QStringLiteral("Rede"), kCnpjA, true), removida,
                                       instituicao(QStringLiteral("Nunca salva"), kCnpjC)});
    auto todas = service.getAll();
    // Cielo, Nunca salva and the new Rede. The removed row is not returned.
    ASSERT_EQ(todas.size(), 3u);
    EXPECT_EQ(todas[0].nome, QStringLiteral("Cielo"));
    EXPECT_TRUE(todas[2].padrao);

    // A duplicate that reaches the database aborts the whole list.
    const auto antes = service.getAll().size();
    // Stone is acceptable and comes first; Cielo then breaks the name rule. The unchanged count
    // shows that Stone was rolled back too.
    EXPECT_THROW(service.salvarLista({instituicao(QStringLiteral("Stone"), QStringLiteral("60.374.609/0001-52")),
                                      instituicao(QStringLiteral("Cielo"), kCnpjC)}),
                 AppException);
    EXPECT_EQ(service.getAll().size(), antes);
    // The base is not active here, so none of these saves may call the server.
    EXPECT_TRUE(sinc->enviados.isEmpty());
}

TEST_F(InstituicaoFinanceiraTest, WithTheBaseActiveEveryEntryGoesFirstOrNothingIsWritten)
{
    BaseCentralizadaContext::install(std::make_shared<Ativa>());
    auto salvas = service.salvarLista({instituicao(QStringLiteral("Rede"), kCnpjA)});
    EXPECT_EQ(sinc->enviados, QStringList{QStringLiteral("POST Rede")});
    // The entry was sent without an id, and the one the server gave is what gets stored.
    EXPECT_EQ(service.getAll().front().base.id, QStringLiteral("srv-Rede"));

    InstituicaoFinanceiraDto removida = salvas[0];
    removida.base.dataHoraDeletado = QDateTime::currentDateTime();
    sinc->foraDoAr = true;
    // The server refuses, so neither the removal nor the new Cielo may be written: the single live
    // row is still there.
    EXPECT_THROW(service.salvarLista({removida, instituicao(QStringLiteral("Cielo"), kCnpjB)}), AppException);
    EXPECT_EQ(service.getAll().size(), 1u);
    sinc->foraDoAr = false;
    service.salvarLista({removida});
    // The entry was saved before, so its removal goes out as an update carrying the deletion date.
    EXPECT_EQ(sinc->enviados.last(), QStringLiteral("PUT Rede"));
    EXPECT_TRUE(service.getAll().empty());

    // Without a sync service and with the base active, the save is refused and nothing is stored
    // locally.
    InstituicaoFinanceiraService semSinc;
    EXPECT_THROW(semSinc.salvarLista({instituicao(QStringLiteral("Stone"), kCnpjC)}), AppException);
    EXPECT_TRUE(service.getAll().empty());
}

TEST_F(InstituicaoFinanceiraTest, DialogAddsTrimmedAndRefusesDuplicatesAndBadCnpj)
{
    auto rede = InstituicaoFinanceiraStoreFactory::novo();
    rede->setNome(QStringLiteral("Rede"));
    rede->setCnpj(kCnpjA);
    auto apagada = InstituicaoFinanceiraStoreFactory::novo();
    apagada->setNome(QStringLiteral("Antiga"));
    apagada->setCnpj(kCnpjC);
    // Deleted but still in the list, to show that the dialog skips such entries when it looks for
    // duplicates.
    apagada->base.dataHoraDeletado = QDateTime::currentDateTime();
    lista->itens = {rede, apagada};

    std::shared_ptr<Outcome<void>> out;
    // A null store opens the dialog for a new entry; the edit test passes a clone instead.
    auto* d = abrir(nullptr, out);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cnpjField()->labelText(), QStringLiteral("* CNPJ"));
    shot(d, QStringLiteral("instituicao_dialogo"));

    // The CNPJ is free, so only the name can be refused. The match ignores outer spaces and case,
    // stricter than the triggers, which accept 'rede' beside 'Rede'.
    preencher(d, QStringLiteral("  rede "), QStringLiteral("11444777000161"));
    EXPECT_EQ(d->cnpjField()->text(), kCnpjB);
    EXPECT_EQ(confirmar(d), QStringLiteral("Já foi adicionado uma instituição financeira com esse nome."));
    // The reverse: a free name with the CNPJ already used by Rede.
    preencher(d, QStringLiteral("Stone"), QStringLiteral("11222333000181"));
    EXPECT_EQ(confirmar(d), QStringLiteral("Já foi adicionado uma instituição financeira com esse CNPJ."));
    // Same digits with the last one wrong. This is reported on the field, so no error dialog
    // appears and confirmar() returns empty.
    preencher(d, QStringLiteral("Stone"), QStringLiteral("11222333000182"));
    EXPECT_EQ(confirmar(d), QString());
    EXPECT_EQ(d->cnpjField()->errorText(), QStringLiteral("CNPJ inválido"));
    settle();
    shot(d, QStringLiteral("instituicao_cnpj_invalido"));
    // After three refusals the dialog is still open and the list still holds its two initial
    // entries.
    EXPECT_FALSE(out->done);
    EXPECT_EQ(lista->itens.size(), 2u);

    // A removed entry blocks neither its name nor its CNPJ.
    preencher(d, QStringLiteral("  Antiga "), QStringLiteral("19131243000197"));
    d->padraoField()->checkBox()->click();
    EXPECT_EQ(confirmar(d), QString());
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    ASSERT_EQ(lista->itens.size(), 3u);
    // Stored without the spaces typed around it.
    EXPECT_EQ(lista->itens[2]->nome.peek(), QStringLiteral("Antiga"));
    EXPECT_EQ(lista->itens[2]->cnpj.peek(), kCnpjC);
    EXPECT_TRUE(lista->itens[2]->padrao.peek());
}

TEST_F(InstituicaoFinanceiraTest, DialogEditsAClonePassingItsOwnNameAndCancelKeepsTheEntry)
{
    auto rede = InstituicaoFinanceiraStoreFactory::novo();
    rede->setNome(QStringLiteral("Rede"));
    rede->setCnpj(kCnpjA);
    lista->itens = {rede};

    std::shared_ptr<Outcome<void>> out;
    // The dialog edits a copy, so changing the name and dismissing leaves the entry in the list as
    // it was.
    auto* d = abrir(rede->clone(), out);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->nomeField()->text(), QStringLiteral("Rede"));
    d->nomeField()->edit()->setText(QStringLiteral("Rede Nova"));
    d->dismiss();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(rede->nome.peek(), QStringLiteral("Rede"));

    // Reuses the same outcome variable: abrir() replaces it, so the next wait is for the second
    // dialog.
    d = abrir(rede->clone(), out);
    ASSERT_TRUE(d);
    // The clone carries the id of the entry it came from, so the duplicate check does not count
    // that entry against it.
    EXPECT_EQ(confirmar(d), QString()) << "its own name and CNPJ";
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    // One change and no addition: the dismissed dialog reported nothing, and the confirmed one
    // updated the entry in place.
    EXPECT_EQ(lista->alteracoes, 1);
    EXPECT_EQ(lista->itens.size(), 1u);
}
