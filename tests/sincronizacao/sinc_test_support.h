#pragma once

#include <functional>
#include <string>

#include <QFile>
#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "shared/repositories/base_centralizada_context.h"
#include "work_dir_test.h"

namespace sinc_test {

using Json = nlohmann::ordered_json;

inline const QString kEste = QStringLiteral("11111111-aaaa-4aaa-8aaa-111111111111");
inline const QString kOutro = QStringLiteral("22222222-bbbb-4bbb-8bbb-222222222222");

// This device's id as the contracts see it.
class DispositivoFixo : public IBaseCentralizadaContext {
public:
    explicit DispositivoFixo(QString id, bool ativa = true) : id_(std::move(id)), ativa_(ativa) {}
    bool ativada() const override { return ativa_; }
    QString idDispositivo() const override { return id_; }

private:
    QString id_;
    bool ativa_;
};

inline void instalarDispositivo(const QString& id, bool ativa = true)
{
    BaseCentralizadaContext::install(std::make_shared<DispositivoFixo>(id, ativa));
}

// The error text of `f`, empty when it did not fail.
inline QString falha(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

// Compares `texto` with the golden file tests/fixtures/sinc/<nome> byte for byte;
// SINC_GOLDEN_ATUALIZAR=1 writes the file instead (then look at the diff before committing).
inline ::testing::AssertionResult igualAoArquivo(const std::string& texto, const QString& nome)
{
    const QString caminho = test_support::fixturesDir() + QStringLiteral("/sinc/") + nome;
    if (qEnvironmentVariableIsSet("SINC_GOLDEN_ATUALIZAR")) {
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly)) return ::testing::AssertionFailure() << "cannot write " << caminho.toStdString();
        f.write(texto.data(), qint64(texto.size()));
        return ::testing::AssertionSuccess();
    }
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return ::testing::AssertionFailure() << "missing golden file " << caminho.toStdString();
    const QByteArray esperado = f.readAll();
    if (esperado == QByteArray::fromStdString(texto)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nome.toStdString() << " differs; written:\n" << texto;
}

}  // namespace sinc_test
