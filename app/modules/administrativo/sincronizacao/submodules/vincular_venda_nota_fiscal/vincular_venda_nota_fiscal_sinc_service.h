#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/sincronizacao/submodules/base/i_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/vincular_venda_nota_fiscal/vincular_venda_nota_fiscal_contract.h"
#include "shared/api/base_centralizada_api.h"

class VendaRepositoryLocal;

// Sends the link between a sale and its fiscal note; the link is never fetched, put or patched.
class VincularVendaNotaFiscalSincService final : public ISincService {
public:
    static constexpr const char* kPath = "vincularVendaNotaFiscal";

    explicit VincularVendaNotaFiscalSincService(std::shared_ptr<VendaRepositoryLocal> vendas = nullptr);

    QString endPoint() const override { return QString::fromLatin1(kPath); }
    QString getNomeEntidade() const override { return QStringLiteral("vincular_venda_nota_fiscal"); }
    QString getDescricaoEntidade() const override { return QStringLiteral("vínculo da venda com nota fiscal"); }
    VincularVendaNotaFiscalContract createContract(std::optional<VendaDto> venda) const;
    // The answer is not read; a failure is printed and raised again.
    VincularVendaNotaFiscalContract post(const VendaDto& venda) const;
    // None, without a request.
    std::optional<VincularVendaNotaFiscalContract> getById(const QString& id) const;

    // Posts the link of the queued sale whatever the row's operation; a link the server holds
    // already (409) counts as sent.
    void sincToCloud(const SincronizacaoDto& fila) override;
    // The server never gives a link back.
    void sincFromCloud(const SincronizacaoContract& mudanca, const NaTransacaoDaMudanca& junto) override;
    qint64 getCountData() override { return 0; }
    // Links are not cleared on the server.
    void limparTabela() override {}

private:
    BaseCentralizadaApi api_;
    std::shared_ptr<VendaRepositoryLocal> vendas_;
};
