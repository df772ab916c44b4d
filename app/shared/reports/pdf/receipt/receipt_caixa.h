/*
 * Declares the receipts for a delivery conference, a cash closing and the totals by form of
 * payment. Each document class derives from Receipt, owns its data by value and answers body() by
 * lending that data to a short-lived helper, whose build() returns the blocks. The helpers hold
 * references for most of what they are given, so those objects must outlive the build() call.
 * fileName() receives the moment of issue, from which the stamp in each name comes.
 */
#pragma once

#include <optional>
#include <vector>

#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/dtos/total_por_forma_pagamento_rel_dto.h"
#include "shared/reports/pdf/receipt/receipt.h"

// How a delivery order arrives and is charged: origin, kind, moment, form and change.
class EntregaCobrancaBloco {
public:
    EntregaCobrancaBloco(const VendaDelivery& delivery, const VendaPagamento& pagamento) : delivery_(delivery), pagamento_(pagamento) {}
    ReceiptPdf::BlocoPtr build() const;
    // "iFood | Código 1234 | Agendado: …", "Catálogo Online | 77", or empty.
    QString origem() const;

private:
    const VendaDelivery& delivery_;
    const VendaPagamento& pagamento_;
};

class ReceiptConferenciaBody {
public:
    explicit ReceiptConferenciaBody(const VendaDto& venda) : venda_(venda) {}
    ReceiptPdf::Blocos build() const;

private:
    const VendaDto& venda_;
};

// The delivery conference of a sale, "conferencia<stamp>.pdf".
class ReceiptConferencia : public Receipt {
public:
    // Sale and company data are taken by value and moved in, so the receipt does not depend on the
    // caller's objects staying alive.
    ReceiptConferencia(DadosEmpresaDto empresa, VendaDto venda, Ambiente ambiente = {})
        : Receipt(std::move(empresa), std::move(ambiente)), venda_(std::move(venda))
    {
    }

protected:
    // The temporary helper refers to venda_ and dies once build() has returned, so the blocks it
    // returns must not point back into the helper.
    ReceiptPdf::Blocos body() const override { return ReceiptConferenciaBody(venda_).build(); }
    QString fileName(const QDateTime& agora) const override;
    // A sale without an observation yields an empty string, so the returned optional holds a value
    // in both cases and is never nullopt.
    std::optional<QString> observacaoRodape() const override { return venda_.observacao.value_or(QString()); }

private:
    VendaDto venda_;
};

// Opening and closing time of a cash period and the device.
class ReceiptDataAberturaEFechamento {
public:
    // The period is only referenced, while the device name is copied into the helper; a temporary
    // string is therefore fine here, a temporary period only within the same expression.
    ReceiptDataAberturaEFechamento(const FechamentoCaixaDto& caixa, QString nomeDispositivo) : caixa_(caixa), nomeDispositivo_(std::move(nomeDispositivo)) {}
    ReceiptPdf::BlocoPtr build() const;

private:
    const FechamentoCaixaDto& caixa_;
    QString nomeDispositivo_;
};

// The stored total of each form of payment with the cash and credit-card breakdowns.
class ReceiptFechamentoCaixaFormasPagamentoPdfWidget {
public:
    explicit ReceiptFechamentoCaixaFormasPagamentoPdfWidget(const FechamentoCaixaDto& caixa) : caixa_(caixa) {}
    ReceiptPdf::Blocos build() const;

private:
    const FechamentoCaixaDto& caixa_;
};

class FechamentoCaixaBody {
public:
    FechamentoCaixaBody(const FechamentoCaixaDto& caixa, const QString& nomeDispositivo) : caixa_(caixa), nomeDispositivo_(nomeDispositivo) {}
    ReceiptPdf::Blocos build() const;

private:
    const FechamentoCaixaDto& caixa_;
    // Here the device name is a reference too, so the string passed in has to live until build()
    // ends; ReceiptFechamentoCaixa passes its own member.
    const QString& nomeDispositivo_;
};

// The cash-register closing, "fechamento_de_caixa<stamp>.pdf".
class ReceiptFechamentoCaixa : public Receipt {
public:
    ReceiptFechamentoCaixa(DadosEmpresaDto empresa, FechamentoCaixaDto caixa, QString nomeDispositivo, Ambiente ambiente = {})
        : Receipt(std::move(empresa), std::move(ambiente)), caixa_(std::move(caixa)), nomeDispositivo_(std::move(nomeDispositivo))
    {
    }

protected:
    ReceiptPdf::Blocos body() const override { return FechamentoCaixaBody(caixa_, nomeDispositivo_).build(); }
    QString fileName(const QDateTime& agora) const override;

private:
    FechamentoCaixaDto caixa_;
    QString nomeDispositivo_;
};

// The filters of a totals document: period and device.
class ReceiptTotaisPorFormaPagamentoFilter {
public:
    ReceiptTotaisPorFormaPagamentoFilter(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, std::optional<QString> dispositivo)
        : inicio_(std::move(inicio)), fim_(std::move(fim)), dispositivo_(std::move(dispositivo))
    {
    }
    // At most two lines; none without a filter.
    QStringList linhas() const;
    ReceiptPdf::BlocoPtr build() const;

private:
    // Start, end and device are independent optionals: one may be set while the others are
    // missing, and linhas() has to cope with each combination.
    std::optional<QDateTime> inicio_, fim_;
    std::optional<QString> dispositivo_;
};

class ReceiptTotaisPorFormaPagamentoBody {
public:
    ReceiptTotaisPorFormaPagamentoBody(const ReceiptTotaisPorFormaPagamentoFilter& filtro, const std::vector<TotalPorFormaPagamentoRelDto>& totais)
        : filtro_(filtro), totais_(totais)
    {
    }
    ReceiptPdf::Blocos build() const;

private:
    // Both references point at members of ReceiptTotaisPorFormaPagamento when body() creates this
    // helper, so neither the filter nor the list of totals is copied for a build.
    const ReceiptTotaisPorFormaPagamentoFilter& filtro_;
    const std::vector<TotalPorFormaPagamentoRelDto>& totais_;
};

// The totals by form of payment over a period, "totais_por_forma_pagamento<stamp>.pdf".
class ReceiptTotaisPorFormaPagamento : public Receipt {
public:
    ReceiptTotaisPorFormaPagamento(DadosEmpresaDto empresa, std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                                   std::optional<QString> nomeDispositivo, std::vector<TotalPorFormaPagamentoRelDto> totais,
                                   Ambiente ambiente = {})
        : Receipt(std::move(empresa), std::move(ambiente)),
          filtro_(std::move(inicio), std::move(fim), std::move(nomeDispositivo)),
          totais_(std::move(totais))
    {
    }

protected:
    ReceiptPdf::Blocos body() const override { return ReceiptTotaisPorFormaPagamentoBody(filtro_, totais_).build(); }
    QString fileName(const QDateTime& agora) const override;

private:
    // Built once from the constructor's two dates and device name, then lent to the body on each
    // build.
    ReceiptTotaisPorFormaPagamentoFilter filtro_;
    std::vector<TotalPorFormaPagamentoRelDto> totais_;
};
