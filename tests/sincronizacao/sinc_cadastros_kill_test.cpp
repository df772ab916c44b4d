#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include "modules/administrativo/sincronizacao/submodules/caixa/caixa_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/cliente/cliente_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "shared/sqflite/creation_batch.h"
#include "sinc_base_test.h"
#include "sinc_loja.h"
#include "cadastros_completos.h"

using namespace sinc_test;

namespace {

constexpr int kRegistros = 30;

class SincCadastrosKillTest : public SincBaseTest {
protected:
    void SetUp() override
    {
        SincBaseTest::SetUp();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        auto db = SQFLiteHelper::getDb();
        // What the records refer to, there already as an earlier download would have left it.
        db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        inserir(*db, QStringLiteral("prod_unidade"), {{QStringLiteral("id_prod_unidade"), QStringLiteral("unidade-1")}});
        inserir(*db, QStringLiteral("prod_grupo"), {{QStringLiteral("id_prod_grupo"), QStringLiteral("grupo-1")}});
        inserir(*db, QStringLiteral("prod_subgrupo"),
                {{QStringLiteral("id_prod_subgrupo"), QStringLiteral("subgrupo-1")}, {QStringLiteral("id_prod_grupo"), QStringLiteral("grupo-1")}});
        inserir(*db, QStringLiteral("config_ponto_impressao"), {{QStringLiteral("id_config_ponto_impressao"), QStringLiteral("ponto-1")}});
        inserir(*db, QStringLiteral("cidade"), {{QStringLiteral("id_cidade"), QStringLiteral("cidade-3550308")}});
        db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Downloaded rows of another device must not come back into this device's queue.
        db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, carga_inicial = 1, id_dispositivo = ?"), {kEste});
        // Each child row costs a while longer inside its parent's transaction, so a kill at a random
        // moment falls between a parent's row and its last child's more often.
        db->execute(QStringLiteral("CREATE TABLE lento (n INTEGER)"));
        for (int i = 0; i < 150; ++i) db->execute(QStringLiteral("INSERT INTO lento VALUES (?)"), {i});
        for (const char* filho : {"cliente_endereco", "prod_cod_barras", "prod_preco_plataforma", "fechamento_caixa_forma_pagamento"})
            for (const char* quando : {"INSERT", "UPDATE"})
                db->execute(QStringLiteral("CREATE TRIGGER lento_%1_%2 AFTER %2 ON %1 BEGIN SELECT COUNT(*) FROM lento a, lento b; END")
                                .arg(QLatin1String(filho), QLatin1String(quando)));
        SQFLiteHelper::closeDb();
    }
    void TearDown() override
    {
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        SincBaseTest::TearDown();
    }

    // The server's copies of every record at `versao`: the version is in the parent and in each
    // of its children, so a parent saved with children of another download shows.
    void noServidor(int versao)
    {
        using namespace cadastros_completos;
        const QString v = QStringLiteral("v%1").arg(versao);
        for (int k = 0; k < kRegistros; ++k) {
            ClienteDto c = cliente(QStringLiteral("cliente-%1").arg(k));
            c.nome = QStringLiteral("Cliente %1").arg(k);
            c.cpf = QStringLiteral("%1.456.789-09").arg(100 + k);
            c.email = v;
            for (ClienteEnderecoDto& e : c.clienteEnderecos) e.complemento = v;
            base->guardar("cliente", c.base.id->toStdString(), ClienteContract(c, kOutro).toJson().dump());

            ProdutoDto p = produto(kOutro, QStringLiteral("produto-%1").arg(k));
            p.codigoProduto = 100 + k;
            p.codigoProdutoBalancaEtiquetadora = 1000 + k;
            int n = 0;
            for (ProdCodBarrasDto& b : p.codigosBarras) b.codigoBarra = QStringLiteral("2%1%2").arg(k, 6, 10, QLatin1Char('0')).arg(++n);
            p.precoVenda = 20.0 + versao;
            for (ProdPrecoPlataformaDto& pp : p.precosPlataforma) pp.precoVenda = 20.0 + versao;
            base->guardar("produto", p.base.id->toStdString(), ProdutoContract(p, kOutro).toJson().dump());

            FechamentoCaixaDto f = fechamento(kOutro, QStringLiteral("fechamento-%1").arg(k));
            f.dataFechamento = em(10 + versao);
            n = 0;
            for (FechamentoCaixaFormaPagamentoDto& t : f.fechamentoCaixaFormaPagamentos) t.valor = 10.0 * versao + ++n;
            base->guardar("fechamento_caixa", f.base.id->toStdString(), FechamentoCaixaContract(f, kOutro).toJson().dump());
        }
    }

    struct Rodada {
        QStringList salvos;  // reported saved before the kill
        QString dentro;      // the record whose transaction the kill fell in, when one was chosen
    };
    // Kills the child either inside the transaction of save number `pausa` (its rows written,
    // not committed), or, with no such save, at a random moment after `alvo` saves.
    Rodada rodar(const char* operacao, int alvo, int pausa = -1)
    {
        QProcess filho;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QUELVO_KILL_CHAVE_CRIPTOGRAFIA"), kChaveCriptografia);
        e.insert(QStringLiteral("QUELVO_KILL_CHAVE_BASE"), kChaveBase);
        e.insert(QStringLiteral("QUELVO_KILL_CA"), pathOf(QStringLiteral("ca-testes.pem")));
        e.insert(QStringLiteral("BASE_CENTRALIZADA_API_URL"), QString::fromStdString(base->urlNuvem()));
        filho.setProcessEnvironment(e);
        filho.setWorkingDirectory(workDir());
        filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        filho.start(QStringLiteral(SINC_KILL_CHILD), {QStringLiteral("cadastros"), QString::number(kRegistros),
                                                      QString::fromLatin1(operacao), QString::number(pausa)});
        EXPECT_TRUE(filho.waitForStarted(10000));
        Rodada r;
        while ((pausa < 0 ? r.salvos.size() < alvo : r.dentro.isEmpty()) && filho.waitForReadyRead(20000))
            while (filho.canReadLine()) {
                const QString linha = QString::fromUtf8(filho.readLine()).trimmed();
                EXPECT_FALSE(linha.startsWith(QStringLiteral("FALHA"))) << linha.toStdString();
                if (linha.startsWith(QStringLiteral("SALVO "))) r.salvos << linha.mid(6);
                if (linha.startsWith(QStringLiteral("DENTRO "))) r.dentro = linha.mid(7);
            }
        // A little later still (a save takes tens of milliseconds, most of it the commit's sync), so
        // the kill falls anywhere inside the next one.
        if (pausa < 0) QThread::usleep(QRandomGenerator::global()->bounded(40000));
        filho.kill();
        filho.waitForFinished(10000);
        EXPECT_GE(r.salvos.size(), pausa < 0 ? alvo : pausa);
        EXPECT_EQ(r.dentro.isEmpty(), pausa < 0);
        return r;
    }

    // 1 when the record `id` is stored as the version `versao`.
    int naVersao(const QString& id, int versao)
    {
        const QString tabela = id.section(QLatin1Char('-'), 0, 0);
        const QString sql =
            tabela == QLatin1String("cliente")
                ? QStringLiteral("SELECT COUNT(*) FROM cliente WHERE id_cliente = ? AND email = 'v' || ?")
            : tabela == QLatin1String("produto")
                ? QStringLiteral("SELECT COUNT(*) FROM produto WHERE id_produto = ? AND preco_venda = 20.0 + ?")
                : QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa WHERE id_fechamento_caixa = ? "
                                 "AND CAST(substr(data_fechamento, 15, 2) AS INTEGER) - 10 = ?");
        return contar(sql, {id, versao});
    }

    int contar(const QString& sql, const QVariantList& args = {}) { return SQFLiteHelper::getDb()->scalar(sql, args).toInt(); }
};

}  // namespace

// Killed while it downloads customers, products and cash closings and saves them with the cloud
// flag, first as new records and then as updates of later versions, inside a save's transaction
// or at a random moment, the child leaves every parent with all of its children, all of one
// download; every record it reported saved is there, and the one it was killed inside is not.
TEST_F(SincCadastrosKillTest, AParentIsNeverLeftWithoutItsChildren)
{
    for (int versao = 0; versao < 4; ++versao) {
        SCOPED_TRACE(versao);
        noServidor(versao);
        const bool dentro = versao % 2 == 0;
        const Rodada r = rodar(versao == 0 ? "insert" : "update", 8 + int(QRandomGenerator::global()->bounded(16)),
                               dentro ? 6 + int(QRandomGenerator::global()->bounded(20)) : -1);

        EXPECT_EQ(SQFLiteHelper::getDb()->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cliente c WHERE "
                                        "(SELECT COUNT(*) FROM cliente_endereco e WHERE e.id_cliente = c.id_cliente "
                                        "AND e.data_hora_deletado IS NULL AND e.complemento = c.email) <> 2 OR "
                                        "(SELECT COUNT(*) FROM cliente_endereco e WHERE e.id_cliente = c.id_cliente) <> 2")),
                  0);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto p WHERE p.id_produto LIKE 'produto-%' AND ("
                                        "(SELECT COUNT(*) FROM prod_cod_barras b WHERE b.id_produto = p.id_produto "
                                        "AND b.data_hora_deletado IS NULL) <> 2 OR "
                                        "(SELECT COUNT(*) FROM prod_preco_plataforma pp WHERE pp.id_produto = p.id_produto "
                                        "AND pp.data_hora_deletado IS NULL AND pp.preco_venda = p.preco_venda) <> 2)")),
                  0);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa f WHERE f.id_fechamento_caixa LIKE 'fechamento-%' AND "
                                        "(SELECT COUNT(*) FROM fechamento_caixa_forma_pagamento t "
                                        "WHERE t.id_fechamento_caixa = f.id_fechamento_caixa AND t.data_hora_deletado IS NULL "
                                        "AND CAST(t.valor / 10 AS INTEGER) = CAST(substr(f.data_fechamento, 15, 2) AS INTEGER) - 10) <> 3")),
                  0);
        for (const QString& id : r.salvos) EXPECT_EQ(naVersao(id, versao), 1) << id.toStdString();
        if (dentro) EXPECT_EQ(naVersao(r.dentro, versao), 0) << r.dentro.toStdString();
        // Another device's closings stay out of this device's queue.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao")), 0);
        SQFLiteHelper::closeDb();
    }
}
