#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "modules/cidade/endereco/endereco_dto.h"
#include "shared/dtos/base_dto_fields.h"
#include "shared/exceptions/app_exception.h"

// The company that runs the installation: one row per database.
struct DadosEmpresaDto {
    BaseDtoFields base;
    std::optional<QString> razaoSocial;
    std::optional<QString> nome;
    // CPF or CNPJ; in memory it may keep its mask, in the table it is digits only.
    std::optional<QString> cpfCnpj;
    // The document before it was changed, until the cloud account's password follows it.
    std::optional<QString> cpfCnpjAntigo;
    std::optional<QString> inscricaoEstadual;
    std::optional<QString> contato;
    std::optional<QString> fone;
    EnderecoDto endereco;
    std::optional<QString> email;
    std::optional<QByteArray> logoEmpresa;

    // Fourteen digits make a legal person; anything else (no document included) a natural one.
    bool isPessoaJuridica() const;
    bool isPessoaFisica() const { return !isPessoaJuridica(); }
    // Whether issuing in production must be confirmed: only for the maker's own company.
    bool deveMostrarDialogProducao(bool modoHomologacao) const;
};

// The maker's CNPJ, which also signs the fiscal documents as technical responsible.
extern const QString kCnpjFabricante;

// An operation needs company data that are missing; the message says which.
class DadosEmpresaIncompletoException : public AppException {
public:
    using AppException::AppException;
};
