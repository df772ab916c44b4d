#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "db_test.h"
#include "shared/repositories/base_centralizada_context.h"

namespace mesas_comandas_test {

// A temporary database; the centralised base off unless a test turns it on.
class MesasComandasTest : public DbTest {
protected:
    class Ativa : public IBaseCentralizadaContext {
    public:
        bool ativada() const override { return true; }
        QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
    };

    void SetUp() override
    {
        DbTest::SetUp();
        db();
    }
    // A product the sale items can refer to.
    void produto(const QString& id)
    {
        db().execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                    "origem_mercadoria, codigo_produto, qtd_estoque) VALUES (?, ?, (SELECT id_prod_unidade FROM prod_unidade "
                                    "LIMIT 1), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo LIMIT 1), "
                                    "0, ?, 0)"),
                     {id, QStringLiteral("Produto ") + id, ++codigoProduto_});
    }
    void ativarBase() { BaseCentralizadaContext::install(std::make_shared<Ativa>()); }
    qint64 contar(const QString& tabela, const QString& where = {})
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabela + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toLongLong();
    }
    int codigoProduto_ = 0;
    // The message of what `fn` throws, empty when it throws nothing.
    static QString erro(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

// What a recording sync fake answers: the record as sent, with a mark of the server's.
template <typename T>
struct Gravador {
    std::vector<std::pair<QString, T>> chamadas;  // "post" / "put" and the record sent
    bool falhar = false;
    std::function<void(T&)> marcar;
    T responder(const char* verbo, const T& record)
    {
        chamadas.emplace_back(QString::fromLatin1(verbo), record);
        if (falhar) throw std::runtime_error("servidor recusou");
        T resposta = record;
        if (marcar) marcar(resposta);
        return resposta;
    }
};

}  // namespace mesas_comandas_test
