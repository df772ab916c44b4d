#pragma once

#include <vector>

#include <QHashFunctions>
#include <QString>

// The fixed lists of tax situations. Records hold pointers to the lists' own entries, so two
// products with the same code hold the same entry.

// ICMS situation of the Simples Nacional (CSOSN).
struct SituacaoTributariaIcmsDto {
    QString codigo;
    QString descricao;
    bool substituicao = false;  // charged earlier by tax substitution

    QString display() const { return codigo + QStringLiteral(" - ") + descricao; }
    bool operator==(const SituacaoTributariaIcmsDto& o) const { return codigo == o.codigo; }

    static const std::vector<SituacaoTributariaIcmsDto>& lista();
    // The entry with that code; throws "Situação tributária de ICMS não encontrada".
    static const SituacaoTributariaIcmsDto& getByCodigo(const QString& codigo);
};

// PIS/COFINS situation (CST).
struct SituacaoTributariaPisCofinsDto {
    QString codigo;
    QString descricao;

    QString display() const { return codigo + QStringLiteral(" - ") + descricao; }
    bool operator==(const SituacaoTributariaPisCofinsDto& o) const { return codigo == o.codigo; }

    static const std::vector<SituacaoTributariaPisCofinsDto>& lista();
    // The entry with that code; throws "Situação tributária não encontrada".
    static const SituacaoTributariaPisCofinsDto& getByCodigo(const QString& codigo);
};

inline size_t qHash(const SituacaoTributariaIcmsDto& s, size_t seed = 0) { return qHash(s.codigo, seed); }
inline size_t qHash(const SituacaoTributariaPisCofinsDto& s, size_t seed = 0) { return qHash(s.codigo, seed); }
