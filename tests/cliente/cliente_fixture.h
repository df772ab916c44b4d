/*
 * Gives customer tests a database with known cities and builders for the records they save. The
 * builders only fill DTOs in memory; nothing about a customer reaches the database until a test
 * passes the record to a service. The default address refers to a city by the id that SetUp
 * inserted, so the two must stay in step.
 */
#pragma once

#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/cidade/cidade_service.h"
#include "modules/cliente/services/cliente_service.h"
#include "shared/exceptions/app_exception.h"

// A database with two cities and the customer tables; helpers to build customers and to switch
// the centralised base on (the state the services read and the row the triggers read).
class ClienteFixture : public DbTest {
protected:
    void SetUp() override
    {
        // Must come first: the insert below goes through db().
        DbTest::SetUp();
        db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, data_hora_criado, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('campinas', '2024-01-02T10:00:00', 3509502, 'Campinas', 'SP'), "
                                    "('sbo', '2024-01-02T10:00:00', 3545803, 'Santa Bárbara dOeste', 'SP')"));
    }

    class Ativa : public IBaseCentralizadaContext {
    public:
        bool ativada() const override { return true; }
        QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
    };

    void ativarBase(bool ativa)
    {
        // The installed context and the table row change together, so services and triggers agree
        // on the state.
        BaseCentralizadaContext::install(ativa ? std::make_shared<Ativa>() : nullptr);
        db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = ?"), {ativa ? 1 : 0});
    }

    static CidadeDto cidade(const char* id)
    {
        CidadeDto c;
        // Only the id is filled; the description stays at its default.
        c.base.id = QString::fromLatin1(id);
        return c;
    }

    static ClienteEnderecoDto endereco(const QString& nome, bool principal, std::optional<CidadeDto> cid = cidade("campinas"))
    {
        EnderecoDto e;
        e.logradouro = QStringLiteral("Rua ") + nome;
        e.numero = QStringLiteral("10");
        e.cidade = std::move(cid);
        return ClienteEnderecoDto({}, e, principal, std::nullopt, nome);
    }

    static ClienteDto cliente(const QString& nome, std::optional<QString> cpf = std::nullopt,
                              std::vector<ClienteEnderecoDto> enderecos = {})
    {
        ClienteDto c;
        c.nome = nome;
        c.cpf = std::move(cpf);
        c.clienteEnderecos = std::move(enderecos);
        return c;
    }

    // The message of a save, empty when it went through.
    template <typename S, typename R>
    static QString falha(S& service, R& record)
    {
        try {
            service.saveOrUpdate(record);
            return {};
        } catch (const AppException& e) {
            // Another exception type is not caught and fails the test.
            return e.message();
        }
    }

    // The text is joined on unquoted, so a caller may append a WHERE clause.
    qint64 contar(const QString& tabela)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).toLongLong();
    }
};
