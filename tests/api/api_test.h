/*
 * Common ground for the API client tests: a fake global state, a fixture that installs it together
 * with known keys and a captured log, and helpers that turn an exception or a raw request into
 * values to compare. Sink, context, tokens and settings are shared by the whole process, so SetUp
 * puts them in a known state and TearDown undoes them. A derived fixture has to call the base
 * SetUp before it uses setEnv or a client.
 */
#pragma once

#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "fake_http_server.h"
#include "tcp_sink.h"
#include "shared/api/api_context.h"
#include "shared/api/api_exception.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/api/api_log.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/api/ordem_pagamento_api.h"
#include "shared/api/quelvo_api.h"
#include "shared/utils/instalacao_settings.h"
#include "work_dir_test.h"

namespace api_test {

// A port that was just free and has no listener: connecting to it is refused.
inline int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname reads back which one it was.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}


using Json = nlohmann::ordered_json;

// The key values all differ, so a key that turns up in the wrong request or in the log can be told
// from the others.
inline const QString kChaveCriptografia = QStringLiteral("0123456789abcdef0123456789abcdef");
inline const QString kSegredoConta = QStringLiteral("5e6f0a1b2c3d4e5f60718293a4b5c6d7");
inline const QString kChaveNuvem = QStringLiteral("chave-nuvem-9f8e7d6c5b4a39281706f5e4d3c2b1a0");
inline const QString kChaveCatalogo = QStringLiteral("chave-catalogo-0a1b2c3d4e5f6071");
inline const QString kChavePortal = QStringLiteral("chave-portal-AbCdEf0123456789");
inline const QString kChaveCep = QStringLiteral("chave-cep-77aa66bb55cc44dd");
inline const QString kTokenProduto = QStringLiteral("token-produto-QmFzZTY0VGV4dG8=");
inline const QString kChaveVinculacao = QStringLiteral("chave-vinculacao-c2VjcmV0bw==");

// The global state as the clients read it, filled by each test.
class FakeApiContext : public IApiContext {
public:
    HttpHeaders device{{QStringLiteral("operationalSystem"), QStringLiteral("Linux")},
                       {QStringLiteral("appVersion"), QStringLiteral("1.0.0")},
                       {QStringLiteral("serialDispositivo"), QStringLiteral("SERIAL-01")}};
    std::optional<DadosEmpresaApi> empresa = DadosEmpresaApi{QStringLiteral("Padaria Teste"), QStringLiteral("11222333000181")};
    std::optional<qint64> cliente = 42;
    BaseCentralizadaApiInfo base;
    // An empty outer optional stands for no record at all, an empty inner one for a record whose
    // column is null.
    std::optional<std::optional<QString>> tokenApiColuna = std::optional<QString>();  // record present, column null
    // Keeps each saved token in order, while tokenApiColuna holds just the latest.
    QStringList tokensSalvos;
    // Counts the reads, so a test can tell whether the company data was asked for again.
    int leiturasEmpresa = 0;

    HttpHeaders deviceInfo() override { return device; }
    std::optional<DadosEmpresaApi> dadosEmpresa() override
    {
        ++leiturasEmpresa;
        return empresa;
    }
    std::optional<qint64> idCliente() override { return cliente; }
    BaseCentralizadaApiInfo baseCentralizada() override { return base; }
    std::optional<std::optional<QString>> tokenApi() override { return tokenApiColuna; }
    void salvarTokenApi(const QString& stored) override
    {
        tokensSalvos.append(stored);
        // A later tokenApi() call sees the saved token, as it would after a real write.
        tokenApiColuna = std::optional<QString>(stored);
    }
};

// Own working folder with the test's installation settings (keys, and the test CA as an extra
// trusted CA), the fake global state, the request log captured, and no token left from before.
class ApiTest : public test_support::WorkDirTest {
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        // Comes after the base SetUp so that the settings are read again with the test's working
        // folder in place.
        InstalacaoSettings::reload();
        const QString caPath = pathOf(QStringLiteral("ca-testes.pem"));
        QFile ca(caPath);
        // A failed assertion returns from SetUp at this point, leaving the steps below undone.
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        // Closing flushes the certificate to disk before its path is entered in the settings.
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), kChaveCriptografia);
        InstalacaoSettings::setValue(QStringLiteral("quelvoApiSecret"), kSegredoConta);
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), kChaveNuvem);
        InstalacaoSettings::setValue(QStringLiteral("catalogoOnlineApiKey"), kChaveCatalogo);
        InstalacaoSettings::setValue(QStringLiteral("portalApiKey"), kChavePortal);
        InstalacaoSettings::setValue(QStringLiteral("consultaCepApiKey"), kChaveCep);
        InstalacaoSettings::setValue(QStringLiteral("produtoApiToken"), kTokenProduto);
        InstalacaoSettings::setValue(QStringLiteral("vinculacaoApiKey"), kChaveVinculacao);
        // The fixture and the installed context share this object, so a field changed during a
        // test is what the clients read next.
        context = std::make_shared<FakeApiContext>();
        ApiContext::install(context);
        // The lambda keeps a pointer to the fixture and must not outlive it. The lock lets log
        // lines arrive from another thread while the test reads them.
        previousSink_ = ApiLog::setSink([this](const QString& text) {
            std::lock_guard lock(logMutex_);
            log_.append(text);
        });
        QuelvoApi::resetAccountToken();
        BaseCentralizadaApi::setBearerToken(QString());
        OrdemPagamentoApi::setToken(QString());
    }

    void TearDown() override
    {
        // Goes first, so that nothing logged by the steps below reaches the fixture's list.
        ApiLog::setSink(previousSink_);
        ApiContext::install(nullptr);
        // The variables are removed, not set back to an earlier value.
        for (const QByteArray& name : env_) qunsetenv(name.constData());
        QuelvoApi::resetAccountToken();
        BaseCentralizadaApi::setBearerToken(QString());
        OrdemPagamentoApi::setToken(QString());
        InstalacaoSettings::reload();
        WorkDirTest::TearDown();
    }

    void setEnv(const char* name, const std::string& value)
    {
        qputenv(name, QByteArray::fromStdString(value));
        // A name set twice is listed twice, which does no harm: the second removal finds nothing
        // to remove.
        env_.append(name);
    }

    QString logText() const
    {
        std::lock_guard lock(logMutex_);
        return log_.join(QLatin1Char('\n'));
    }

    std::shared_ptr<FakeApiContext> context;

private:
    std::function<void(const QString&)> previousSink_;
    // Mutable because logText() is const and still has to lock.
    mutable std::mutex logMutex_;
    QStringList log_;
    QList<QByteArray> env_;
};

// Which error class a call raised, with what it carries.
struct Caught {
    // Holds "nothing" when the call returned normally.
    std::string type;
    QString message;
    // Filled only from an ApiException, and empty for the other classes.
    std::optional<int> statusCode;
};

// Runs the call, drops its return value and reports the exception as data, so a test can compare
// class and message directly. The first matching handler wins: AppException stands last so that it
// can't hide a class derived from it, and a new derived class belongs above it. An exception that
// matches no handler goes on to the caller.
template <typename F>
Caught capture(F&& f)
{
    try {
        f();
    } catch (const ApiException& e) {
        return {"ApiException", e.message(), e.statusCode()};
    } catch (const UnauthorizedException& e) {
        return {"UnauthorizedException", e.message(), {}};
    } catch (const ApiNoPermissionAccess& e) {
        return {"ApiNoPermissionAccess", e.message(), {}};
    } catch (const NotFoundException& e) {
        return {"NotFoundException", e.message(), {}};
    } catch (const ConflictException& e) {
        return {"ConflictException", e.message(), {}};
    } catch (const LockedException& e) {
        return {"LockedException", e.message(), {}};
    } catch (const NoContentException& e) {
        return {"NoContentException", e.message(), {}};
    } catch (const BadGatewayException& e) {
        return {"BadGatewayException", e.message(), {}};
    } catch (const AplicativoDesatualizadoParaSincronizar& e) {
        return {"AplicativoDesatualizadoParaSincronizar", e.message(), {}};
    } catch (const CSOSNInvalidoException& e) {
        return {"CSOSNInvalidoException", e.message(), {}};
    } catch (const AppException& e) {
        return {"AppException", e.message(), {}};
    }
    return {"nothing", {}, {}};
}

// The bytes of one request exactly as they left, read by a listener that never answers (the
// parsed headers of the fake lose what a receiver trims, such as a trailing blank).
template <typename Send>
std::string rawRequest(Send&& send)
{
    test_support::TcpSink sink;
    // `send` receives a base address with a trailing slash. It has to deal with the client's
    // failure itself, because an exception leaving it would skip the read of the bytes below.
    send(QStringLiteral("http://127.0.0.1:%1/").arg(sink.port()));
    return sink.bytes();
}

inline Json bodyOf(const test_support::RecordedRequest& r)
{
    // Parsing an empty text would throw, so a request without a body gives a null value instead.
    return r.body.empty() ? Json() : Json::parse(r.body);
}

inline QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace api_test
