/*
 * Starts a fake base for each test and points the process-wide settings, API context, token and
 * environment variable at it, then undoes this in `TearDown`. A derived fixture calls this `SetUp`
 * before its own work and this `TearDown` after it. Tests reach the server through `base` and
 * change what the application sees of the device through `contexto`.
 */
#pragma once

// A test against the fake centralised base: its own folder, the test keys, the test CA trusted,
// the company signed in with the encrypted CPF/CNPJ, this device's id.

#include <memory>

#include <QFile>

#include "fake_base_centralizada.h"
#include "shared/api/api_context.h"
#include "shared/api/api_exception.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/utils/instalacao_settings.h"
#include "sinc_test_support.h"
#include "utilvano/utils/encrypt.h"

namespace sinc_test {

inline const QString kChaveCriptografia = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
inline const QString kChaveBase = QStringLiteral("chave-base-testes-7c6b5a4938271605");
inline const QString kCpfCnpj = QStringLiteral("11222333000181");

class ContextoBase : public IApiContext {
public:
    // Public and returned by copy on each call, so a test can change it after the context is
    // installed and the next call sees the new values.
    BaseCentralizadaApiInfo info;
    std::optional<DadosEmpresaApi> dadosEmpresa() override
    {
        return DadosEmpresaApi{QStringLiteral("Padaria Teste"), kCpfCnpj};
    }
    BaseCentralizadaApiInfo baseCentralizada() override { return info; }
};

class SincBaseTest : public test_support::WorkDirTest {
protected:
    // `redeLocal`: also the server of the local network on 127.0.0.1:5185.
    void iniciar(bool redeLocal = false)
    {
        InstalacaoSettings::reload();
        const QString caPath = pathOf(QStringLiteral("ca-testes.pem"));
        QFile ca(caPath);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        // Closing flushes the certificate to disk before the settings name the file.
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), kChaveCriptografia);
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), kChaveBase);
        test_support::FakeBaseCentralizada::Opcoes o;
        o.cpfCnpj = kCpfCnpj.toStdString();
        // The fake expects the company's number in encrypted form, so this comes after the
        // encryption key has been written to the settings.
        o.senhaEsperada = Encrypt::encrypt(kCpfCnpj).toStdString();
        o.chave = kChaveBase.toStdString();
        o.redeLocal = redeLocal;
        base = std::make_unique<test_support::FakeBaseCentralizada>(o);
        // The address is known only once the fake exists, so the variable is set after it is
        // built.
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(base->urlNuvem()));
        contexto = std::make_shared<ContextoBase>();
        contexto->info.idDispositivo = kEste;
        ApiContext::install(contexto);
        instalarDispositivo(kEste);
        // The token is static and outlives a test; emptying it makes each test begin signed out.
        BaseCentralizadaApi::setBearerToken(QString());
    }
    void SetUp() override
    {
        WorkDirTest::SetUp();
        iniciar();
    }
    void TearDown() override
    {
        BaseCentralizadaApi::setBearerToken(QString());
        BaseCentralizadaContext::install(nullptr);
        ApiContext::install(nullptr);
        qunsetenv("BASE_CENTRALIZADA_API_URL");
        // The kept connection would hold the fake's stop until its keep-alive ends.
        HttpClient::closeKeptConnections();
        base.reset();
        InstalacaoSettings::reload();
        WorkDirTest::TearDown();
    }

    // Requests that reached the base, sign-ins left out.
    std::vector<test_support::RecordedRequest> chamadas() const
    {
        // Keeps the order of arrival and drops only the exact sign-in path. It needs a live
        // `base`, so it cannot be used after `TearDown`.
        std::vector<test_support::RecordedRequest> out;
        for (auto& r : base->requests())
            if (r.path != "/api/v1/usuarios/autenticar") out.push_back(r);
        return out;
    }

    std::unique_ptr<test_support::FakeBaseCentralizada> base;
    std::shared_ptr<ContextoBase> contexto;
};

}  // namespace sinc_test
