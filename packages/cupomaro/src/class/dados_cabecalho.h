#pragma once

#include <QString>

namespace cupomaro {

// What a receipt header says about who issues it; every text empty when missing.
class IDadosCabecalho {
public:
    virtual ~IDadosCabecalho() = default;
    virtual QString razaoSocial() const = 0;
    virtual QString nome() const = 0;
    virtual QString cpfCnpj() const = 0;
    virtual QString fone() const = 0;
    // The full address, possibly several lines.
    virtual QString endereco() const = 0;
    // Exactly 14 digits, whatever else the text holds.
    virtual bool isPessoaJuridica() const;
};

class DadosCabecalho : public IDadosCabecalho {
public:
    DadosCabecalho() = default;
    DadosCabecalho(QString razaoSocial, QString nome, QString cpfCnpj, QString fone, QString endereco)
        : razaoSocial_(std::move(razaoSocial)), nome_(std::move(nome)), cpfCnpj_(std::move(cpfCnpj)),
          fone_(std::move(fone)), endereco_(std::move(endereco))
    {
    }
    QString razaoSocial() const override { return razaoSocial_; }
    QString nome() const override { return nome_; }
    QString cpfCnpj() const override { return cpfCnpj_; }
    QString fone() const override { return fone_; }
    QString endereco() const override { return endereco_; }

private:
    QString razaoSocial_;
    QString nome_;
    QString cpfCnpj_;
    QString fone_;
    QString endereco_;
};

}  // namespace cupomaro
