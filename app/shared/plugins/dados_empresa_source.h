#pragma once

#include <optional>

#include <QString>

// What the platform services read of the company record. The company module supplies it; the
// device information, the certificate check and the download-link message only read it.
struct EmpresaResumo {
    QString nome;
    QString cpfCnpj;           // digits only
    QString enderecoCompleto;  // the record's full address text
};

class IDadosEmpresaSource {
public:
    virtual ~IDadosEmpresaSource() = default;
    // nullopt when there is no company record.
    virtual std::optional<EmpresaResumo> dadosEmpresa() = 0;
};
