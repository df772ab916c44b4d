/*
 * Common ground for the tests that talk to a payment hub: fixed keys, a client identity held in
 * memory and a fixture that joins them to a database and a fake hub. `HubTest` gives the same keys
 * to the fake and to the installation settings, so both ends can read each other's messages. A
 * test then builds its hub from `dependencias()`, which points it at the current fake.
 */
#pragma once

#include <memory>
#include <optional>

#include "db_test.h"
#include "fake_pagamento_hub.h"
#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "modules/pagamento_integrado/cliente_hub_atual.h"
#include "modules/pagamento_integrado/services/pagamento_hub.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "shared/utils/instalacao_settings.h"
#include "pagamento_venda_teste.h"

namespace pagamento_teste {

// The key is 32 bytes long and the vector 16, the sizes AES-256 in a chained mode needs; a
// replacement must keep these lengths.
inline const QByteArray kAesKey = "chave-de-teste-0123456789abcdefg";
inline const QByteArray kAesIv = "vetor-teste-1234";
inline const QString kChave = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
inline const QString kCnpj = QStringLiteral("12345678000190");

// The client identity as the global state keeps it, built on first use.
class ClienteHubTeste : public IClienteHubAtual {
public:
    std::optional<ClienteHubDto> cliente;
    // Set to false, loading leaves the client absent, so a test can play the case without an
    // identity.
    bool carregar = true;
    QCoro::Task<void> carregarClienteWebsocket() override
    {
        // An existing client is kept, so a second load does not wipe its connection id.
        if (!cliente && carregar) {
            ClienteHubDto c;
            c.idCliente = 77;
            c.conexaoId = QString();
            c.nome = QStringLiteral("Caixa principal");
            c.cpfCnpj = kCnpj;
            c.empresa = QStringLiteral("Loja Teste");
            c.serial = QStringLiteral("serial-do-caixa");
            c.pdv = PDVHubDto{1, QStringLiteral("Tarmelo"), QStringLiteral("9.9.9")};
            cliente = c;
        }
        co_return;
    }
    std::optional<ClienteHubDto> clienteHubAtual() const override { return cliente; }
    std::optional<QString> atualizarConexaoIdCliente(const QString& id) override
    {
        if (!cliente) return std::nullopt;
        cliente->conexaoId = id;
        return id;
    }
    void limparConexaoIdCliente(const QString& id) override
    {
        // Only the id still in use is cleared. With "B" stored, a late call for an old connection
        // "A" changes nothing.
        if (cliente && cliente->conexaoId == id) cliente->conexaoId = QString();
    }
    void atualizarNomeClienteHub(const QString& nome) override
    {
        if (cliente) cliente->nome = nome;
    }
};

inline void instalarChaves()
{
    InstalacaoSettings::reload();
    InstalacaoSettings::setValue(QStringLiteral("pagamentoHubAesChave"), QString::fromUtf8(kAesKey));
    InstalacaoSettings::setValue(QStringLiteral("pagamentoHubAesIv"), QString::fromUtf8(kAesIv));
    InstalacaoSettings::setValue(QStringLiteral("pagamentoHubChave"), kChave);
}

// A database, the keys, the fake hub and what a hub needs, with short timers.
class HubTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        instalarChaves();
        fake = std::make_unique<test_support::FakePagamentoHub>(kAesKey, kAesIv, kChave);
        cliente = std::make_shared<ClienteHubTeste>();
        config = std::make_shared<PagamentoIntegradoConfigService>();
        // A fixed login name, which is the last resort when the device has no other name.
        config->nomeUsuarioSistema = [] { return QStringLiteral("operador-login"); };
    }
    void TearDown() override
    {
        fake.reset();
        InstalacaoSettings::reload();
        DbTest::TearDown();
    }
    // The address is read from the fake at each call, so a test that replaces `fake` must call
    // this again for a new hub. `cnpj` is read later, when the hub asks for it, so changing it
    // still takes effect.
    PagamentoHub::Dependencias dependencias()
    {
        PagamentoHub::Dependencias d;
        d.cliente = cliente;
        d.config = config;
        d.baseCentralizada = [] { return BaseCentralizadaDto(); };
        d.cpfCnpjEmpresa = [this] { return cnpj; };
        d.url = fake->url();
        // Delays of 20 ms at most keep a test with a dropped connection short.
        d.conexao.reconnectDelaysMs = {0, 20, 20, 20};
        d.conexao.handshakeTimeoutMs = 2000;
        return d;
    }
    QString cnpj = kCnpj;
    std::unique_ptr<test_support::FakePagamentoHub> fake;
    std::shared_ptr<ClienteHubTeste> cliente;
    std::shared_ptr<PagamentoIntegradoConfigService> config;
};

// The terminal's description as JSON. The texts go in unescaped and one after another, so `nome`
// and `serial` must hold no quotes, backslashes or place markers such as %2.
inline QByteArray posJson(const QString& nome, const QString& serial, bool pix = true, int status = 1)
{
    return QStringLiteral(R"({"nome":"%1","status":%2,"serial":"%3","possuiPix":%4})")
        .arg(nome)
        .arg(status)
        .arg(serial, pix ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

}  // namespace pagamento_teste
