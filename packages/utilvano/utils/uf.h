#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace utilvano {

// One of the 27 federative units. Tables keep the abbreviation; getBySigla turns it back.
class UF {
public:
    int codigo() const { return m_codigo; }  // IBGE code
    const QString& sigla() const { return m_sigla; }
    const QString& nome() const { return m_nome; }

    // A fresh list in the order of the abbreviations (AC ... TO).
    static QList<UF> values();
    // Case-insensitive, untrimmed.
    static std::optional<UF> getBySigla(const std::optional<QString>& sigla);

    // Same unit (same IBGE code).
    bool operator==(const UF& other) const { return m_codigo == other.m_codigo; }
    // A two-character text matches the abbreviation, any other the name, both ignoring case
    // and (for the name) accents: "sp", "sao paulo" and "SÃO PAULO" all match São Paulo.
    bool equals(const QString& text) const;
    bool equals(int codigo) const { return m_codigo == codigo; }

    // "São Paulo (SP)"
    QString toString() const;

private:
    UF(int codigo, QString sigla, QString nome)
        : m_codigo(codigo), m_sigla(std::move(sigla)), m_nome(std::move(nome)) {}
    static const QList<UF>& all();

    int m_codigo;
    QString m_sigla;
    QString m_nome;
};

}  // namespace utilvano
