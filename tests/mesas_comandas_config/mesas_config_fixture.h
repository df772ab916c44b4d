/*
 * Gives the table, tab and fee tests a window, a database opened anew for each test, and helpers
 * that fill it and wait for results. SetUp opens the database that db(), scalar() and the row
 * helpers use, so none of them may run before it. Coroutines go through executar(), whose
 * exception mensagem() turns into text for comparison. TearDown undoes the process-wide state,
 * namely the installed context, the open database and the creation settings, so that one test does
 * not affect the next.
 */
#pragma once

#include <functional>
#include <memory>

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include "component_test.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"

namespace mesas_config_test {

// Reports the centralised base as active. A test installs it through BaseCentralizadaContext, and
// TearDown takes it out again.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

// A themed window over a temporary database of the real schema.
class MesasConfigTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // State left by an earlier test is dropped first: the database is closed and the creation
        // settings are restored before getDb() opens the database for this test.
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        db_ = SQFLiteHelper::getDb();
    }
    void TearDown() override
    {
        // The context is shared by the whole process, so leaving it installed would switch later
        // tests to the centralised base. The fixture's own pointer is then released before the
        // database is closed.
        BaseCentralizadaContext::install(nullptr);
        db_.reset();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ComponentTest::TearDown();
    }
    Database& db() { return *db_; }
    QVariant scalar(const QString& sql, const QVariantList& args = {}) { return db().scalar(sql, args); }

    // Runs a coroutine to its end; its error, if any.
    template <typename T>
    std::exception_ptr executar(QCoro::Task<T> task)
    {
        // Waits up to 10 seconds. A timeout is recorded as a test failure but does not stop the
        // test; a null result otherwise means that the task ended without an error.
        auto out = startTask(std::move(task));
        EXPECT_TRUE(waitUntil([&] { return out->done; }, 10000));
        return out->error;
    }
    // A null pointer gives an empty text, so comparing with an expected message also fails when
    // nothing was thrown. Exceptions outside these two kinds pass on to the caller.
    static QString mensagem(std::exception_ptr e)
    {
        try {
            if (e) std::rethrow_exception(e);
        } catch (const AppException& a) {
            return a.message();
        } catch (const std::exception& s) {
            return QString::fromUtf8(s.what());
        }
        return {};
    }
    static QString erro(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (...) {
            return mensagem(std::current_exception());
        }
        return {};
    }

    // An open attendance of another device: a walk-in without table or tab.
    void atendimento(const QString& identificador, const QVariant& idMesa = {}, const QVariant& idComanda = {})
    {
        // The counter keeps ids unique within a test: the first call stores sale "v1" with code 1
        // and attendance "av1".
        const QString id = QStringLiteral("v%1").arg(++vendas_);
        db().execute(QStringLiteral("INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, "
                                    "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, "
                                    "valor_total_liquido_itens, desconto_percentual, desconto_reais, "
                                    "informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, "
                                    "valor_total, valor_pago, valor_troco, tipo_venda) VALUES (?, '2026-01-01T10:00:00', ?, 9, "
                                    "'outro', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3)"),
                     {id, vendas_});
        db().execute(QStringLiteral("INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, id_mesa_config, "
                                    "id_comanda_config, identificador) VALUES (?, '2026-01-01T10:00:00', ?, ?, ?, ?)"),
                     {QStringLiteral("a") + id, id, idMesa, idComanda, identificador});
    }
    // By default the deletion date is null and the row is live; passing a date stores an already
    // deleted table.
    void mesa(const QString& id, qint64 numero, int bloqueada = 0, qint64 versao = 1, const QVariant& deletado = {})
    {
        db().execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, data_hora_criado, data_hora_deletado, numero, bloqueada, versao) "
                                    "VALUES (?, '2026-01-01T10:00:00', ?, ?, ?, ?)"),
                     {id, deletado, numero, bloqueada, versao});
    }
    void comanda(const QString& id, qint64 numero)
    {
        db().execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, data_hora_criado, numero) VALUES (?, '2026-01-01T10:00:00', ?)"),
                     {id, numero});
    }

    // Saves the window at both screen sizes when QUELVO_SCREENSHOT_DIR is set.
    void fotografar(QWidget* w, const QString& nome)
    {
        if (qEnvironmentVariable("QUELVO_SCREENSHOT_DIR").isEmpty()) return;
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            w->window()->resize(tamanho);
            settle();
            shot(w, nome + QStringLiteral("_%1x%2").arg(tamanho.width()).arg(tamanho.height()));
        }
        // Returns to one fixed size, so the checks after a picture do not depend on the last size
        // photographed.
        w->window()->resize(1024, 680);
        settle();
    }

private:
    std::shared_ptr<Database> db_;
    int vendas_ = 0;
};

// What zbarimg reads in a picture; empty when it finds no code.
inline QString decodificar(const QString& png)
{
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    // Also false when the program cannot be started, so a machine without it yields an empty text
    // and the comparison fails.
    if (!p.waitForFinished(20000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace mesas_config_test
