/*
 * Connects the payment-order clients to a local fake of their service, with a database and one
 * fixed company. SetUp publishes the fake's certificate authority, its address and the company
 * before a test body runs, and TearDown withdraws the address and the company before the fake
 * goes. The company is defined once and feeds both the fake and the context the clients read, so
 * the two sides agree.
 */
#pragma once

#include <memory>

#include <QFile>

#include "db_test.h"
#include "fake_ordem_pagamento.h"
#include "shared/api/api_context.h"
#include "shared/api/ordem_pagamento_api.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/instalacao_settings.h"

namespace ordem_teste {

inline const test_support::FakeOrdemPagamento::Empresa kEmpresa{"Padaria Teste", "11222333000181", 42};

// The company as the clients read it.
class ContextoEmpresa : public IApiContext {
public:
    std::optional<DadosEmpresaApi> dadosEmpresa() override
    {
        return DadosEmpresaApi{QString::fromStdString(kEmpresa.nome), QString::fromStdString(kEmpresa.cpfCnpj)};
    }
    std::optional<qint64> idCliente() override { return *kEmpresa.idCliente; }
};

// A database, the fake payment-order service over HTTPS trusted through the installation's
// extra CA, and the company's identifiers.
class OrdemPagamentoTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        InstalacaoSettings::reload();
        const QString caPath = pathOf(QStringLiteral("ca-testes.pem"));
        QFile ca(caPath);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        // Closed before its path is published, so whoever reads the setting finds the whole
        // certificate on disk.
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        fake = std::make_unique<test_support::FakeOrdemPagamento>(kEmpresa);
        qputenv("ORDEM_PAGAMENTO_URL", QByteArray::fromStdString(fake->baseUrl()));
        ApiContext::install(std::make_shared<ContextoEmpresa>());
        OrdemPagamentoApi::setToken(QString());
    }
    void TearDown() override
    {
        OrdemPagamentoApi::setToken(QString());
        ApiContext::install(nullptr);
        qunsetenv("ORDEM_PAGAMENTO_URL");
        fake.reset();
        InstalacaoSettings::reload();
        DbTest::TearDown();
    }
    // A row counts as live while its deletion date is NULL; passing false also counts the rows
    // marked deleted, so 0 then means that nothing was ever left there.
    int terminais(bool vivos = true)
    {
        return db().scalar(vivos ? QStringLiteral("SELECT COUNT(*) FROM config_ordem_pagamento_pos WHERE data_hora_deletado IS NULL")
                                 : QStringLiteral("SELECT COUNT(*) FROM config_ordem_pagamento_pos"))
            .toInt();
    }
    // Runs f and returns the message of what it threw, or an empty string when it threw nothing.
    static QString falha(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const AppException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    std::unique_ptr<test_support::FakeOrdemPagamento> fake;
};

}  // namespace ordem_teste
