#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QThread>

#include "cadastros_completos.h"
#include "modules/administrativo/sincronizacao/submodules/empresa/empresa_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "sinc_base_test.h"
#include "terminal_processo.h"

using namespace sinc_test;

namespace {

constexpr int kUnidades = 300;

class SincCargaInicialKillTest : public SincBaseTest {
protected:
    // The company's data, sent by another device that has concluded its upload.
    void servidorComDados()
    {
        base->cadastrarEmpresa(true);
        DadosEmpresaDto empresa;
        empresa.base.id = QStringLiteral("empresa-srv");
        empresa.base.dataHoraCriado = QDateTime::currentDateTime();
        empresa.nome = QStringLiteral("Padaria Teste");
        empresa.cpfCnpj = kCpfCnpj;
        empresa.email = QStringLiteral("padaria@example.com");
        base->guardar("dados_empresa", "empresa-srv", DadosEmpresaContract(empresa, kOutro).toJson().dump());
        for (int k = 0; k < kUnidades; ++k) {
            ProdUnidadeDto u = cadastros_completos::unidade();
            u.base.id = QStringLiteral("u-srv-%1").arg(k, 3, 10, QLatin1Char('0'));
            u.descricao = QStringLiteral("S%1").arg(k);
            base->guardar("prod_unidade", u.base.id->toStdString(), UnidadeContract(u, kOutro).toJson().dump());
        }
    }
    std::unique_ptr<Terminal> abrir()
    {
        QProcessEnvironment novo;
        novo.insert(QStringLiteral("QUELVO_TERMINAL_NOVO"), QStringLiteral("1"));
        return std::make_unique<Terminal>(pathOf(QStringLiteral("terminal")), kEste, QStringLiteral("SERIAL-A"),
                                          QString::fromStdString(base->urlNuvem()), pathOf(QStringLiteral("ca-testes.pem")), novo);
    }
    static Json estado(Terminal& t) { return Json::parse(corpo(t.comando("estado"))); }
    // Starts the activation and kills the terminal after `passos` progress steps and up to 30 ms
    // more (or at once when it ended before them).
    void ativarEMatar(Terminal& t, int passos)
    {
        t.enviar("ativar");
        int vistos = 0;
        for (std::string l; vistos < passos && !(l = t.linha()).empty();) {
            if (l.rfind("ERRO", 0) == 0) ADD_FAILURE() << l << " " << t.linha(2000) << "\n" << ultimosPedidos();
            if (l.rfind("OK", 0) == 0 || l.rfind("ERRO", 0) == 0) break;
            vistos += l.rfind("PASSO ", 0) == 0;
        }
        QThread::usleep(QRandomGenerator::global()->bounded(30000));
        t.matar();
    }
    // What a failure's reader needs: the last requests the base answered.
    std::string ultimosPedidos() const
    {
        std::string out;
        const auto r = base->requests();
        for (size_t i = r.size() > 6 ? r.size() - 6 : 0; i < r.size(); ++i) out += r[i].method + " " + r[i].target + "\n";
        return out;
    }
    static Json unidadesDoServidor()
    {
        Json ids = Json::array();
        for (int k = 0; k < kUnidades; ++k) ids.push_back(QStringLiteral("u-srv-%1").arg(k, 3, 10, QLatin1Char('0')).toStdString());
        return ids;
    }
};

}  // namespace

// Killed anywhere in an activation by download (between progress steps, inside a page of units,
// around the conclusion), the terminal starts again either not synchronising with its data as
// before, or with the load marked running, which start-up's resume completes; or already done.
// Never half of one and half of the other, and the file stays sound.
TEST_F(SincCargaInicialKillTest, AKilledDownloadRestartsAsBeforeOrResumesToTheEnd)
{
    servidorComDados();
    int retomadas = 0, intactas = 0;
    for (int rodada = 0; rodada < 4; ++rodada) {
        SCOPED_TRACE(rodada);
        QDir(pathOf(QStringLiteral("terminal"))).removeRecursively();
        {
            auto t = abrir();
            ASSERT_EQ(estado(*t)["unidades"], Json::array({"u-local"}));
            // The first rounds fall early (before the wipe), the later ones among the pages.
            ativarEMatar(*t, rodada == 0 ? 1 : 2 + int(QRandomGenerator::global()->bounded(6)));
        }
        auto t = abrir();
        Json e = estado(*t);
        EXPECT_EQ(e["integridade"], "ok");
        EXPECT_EQ(e["chavesEstrangeiras"], Json::array());
        if (!e["sincronizando"].get<bool>() && !e["ativada"].get<bool>()) {
            ++intactas;
            EXPECT_EQ(e["unidades"], Json::array({"u-local"})) << "not synchronising: the data of before";
            continue;
        }
        if (e["sincronizando"].get<bool>()) {
            ++retomadas;
            EXPECT_EQ(t->comando("retomar"), "OK retomada") << t->linha(2000) << "\n" << ultimosPedidos();
            e = estado(*t);
        }
        EXPECT_TRUE(e["ativada"].get<bool>());
        EXPECT_TRUE(e["cargaInicial"].get<bool>());
        EXPECT_FALSE(e["sincronizando"].get<bool>());
        EXPECT_EQ(e["unidades"], unidadesDoServidor());
        EXPECT_EQ(e["integridade"], "ok");
        EXPECT_EQ(e["chavesEstrangeiras"], Json::array());
    }
    // Not a figure to reach: what the rounds met, for the reader of a failure.
    RecordProperty("retomadas", retomadas);
    RecordProperty("intactas", intactas);
}

// The first device of a company, killed anywhere while it registers the company and sends its
// data: started again, it is either not synchronising (and activating once more goes through) or
// the load is marked running and the resume finishes it; the base ends holding the device's unit
// and the company's initial load concluded, however many conclusions were posted.
TEST_F(SincCargaInicialKillTest, AKilledUploadRestartsAndEndsSentOnce)
{
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        iniciar();  // a base that knows no company
        QDir(pathOf(QStringLiteral("terminal"))).removeRecursively();
        {
            auto t = abrir();
            ativarEMatar(*t, 1 + int(QRandomGenerator::global()->bounded(5)));
        }
        auto t = abrir();
        Json e = estado(*t);
        EXPECT_EQ(e["integridade"], "ok");
        EXPECT_EQ(e["unidades"], Json::array({"u-local"}));
        if (e["sincronizando"].get<bool>()) EXPECT_EQ(t->comando("retomar"), "OK retomada") << t->linha(2000) << "\n" << ultimosPedidos();
        else if (!e["ativada"].get<bool>()) EXPECT_EQ(t->comando("ativar"), "OK") << t->linha(2000) << "\n" << ultimosPedidos();
        e = estado(*t);
        EXPECT_TRUE(e["ativada"].get<bool>() && e["cargaInicial"].get<bool>() && !e["sincronizando"].get<bool>()) << e.dump();
        EXPECT_EQ(e["unidades"], Json::array({"u-local"}));
        EXPECT_TRUE(base->registro("prod_unidade", "u-local"));
        EXPECT_TRUE(base->empresa().cargaInicial);
    }
}

// A sends the whole shop up as the company's first device; B, activated after it, downloads it:
// every table the records live in holds the same rows on both (but for the change stamp, which
// several of the peer's forms do not carry), and B queues only its own device and cash register.
TEST_F(SincCargaInicialKillTest, WhatAUploadsIsWhatBDownloads)
{
    iniciar();
    const QString url = QString::fromStdString(base->urlNuvem()), ca = pathOf(QStringLiteral("ca-testes.pem"));
    QProcessEnvironment novo;
    novo.insert(QStringLiteral("QUELVO_TERMINAL_NOVO"), QStringLiteral("1"));
    Terminal a(pathOf(QStringLiteral("terminal-a")), kEste, QStringLiteral("SERIAL-A"), url, ca, novo);
    Terminal b(pathOf(QStringLiteral("terminal-b")), kOutro, QStringLiteral("SERIAL-B"), url, ca, novo);
    ASSERT_EQ(a.comando("popular"), "OK");
    ASSERT_EQ(a.comando("ativar"), "OK") << a.linha(2000);
    ASSERT_EQ(b.comando("ativar"), "OK") << b.linha(2000);
    const auto tabelas = [](Terminal& t, const std::string& nomes) {
        Json j = Json::parse(corpo(t.comando("tabelas " + nomes)));
        for (auto& [nome, linhas] : j.items())
            for (Json& l : linhas) l.erase("data_hora_ultima_alteracao");
        return j;
    };
    const std::string nomes = "prod_unidade cliente cliente_endereco fechamento_caixa_forma_pagamento fornecedor";
    const Json deA = tabelas(a, nomes), deB = tabelas(b, nomes);
    for (const auto& [tabela, linhas] : deA.items()) {
        EXPECT_FALSE(linhas.empty()) << tabela;
        EXPECT_EQ(deB[tabela], linhas) << tabela;
    }
    // A's closing is on B as it was; B has its own open one besides.
    const Json caixasA = tabelas(a, "fechamento_caixa")["fechamento_caixa"];
    const Json caixasB = tabelas(b, "fechamento_caixa")["fechamento_caixa"];
    for (const Json& c : caixasA) EXPECT_NE(std::find(caixasB.begin(), caixasB.end(), c), caixasB.end()) << c.dump();
    EXPECT_EQ(caixasB.size(), caixasA.size() + 1);
    const QStringList fila = QString::fromStdString(corpo(b.comando("queue"))).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList entidades;
    for (const QString& f : fila) entidades << f.section(QLatin1Char(':'), 0, 0);
    entidades.sort();
    EXPECT_EQ(entidades, (QStringList{QStringLiteral("dispositivo_cliente"), QStringLiteral("fechamento_caixa")}));
}
