/*
 * Keeps the editable state of three kinds of row under a product: barcodes, stock adjustments and
 * platform prices. A row comes in through its fromDto, is changed through its observables and
 * plain members, and goes back out through toDto. Ids and the platform are plain members, so
 * changing them notifies no observer. The price row also has a clone and holds its deletion date
 * in two places that must stay equal.
 */
#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "modules/produto/dtos/prod_ajuste_estoque_dto.h"
#include "modules/produto/dtos/prod_cod_barras_dto.h"
#include "modules/produto/dtos/prod_preco_plataforma_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The observable satellites a product's edit store holds.

class ProdCodBarrasStore {
public:
    BaseStoreFields base;
    Observable<std::optional<QString>> codigoBarra;
    std::optional<QString> idProduto;

    // The base is assigned after construction, so the record carries this row's own identity and
    // dates, not whatever the constructor set up.
    ProdCodBarrasDto toDto() const
    {
        ProdCodBarrasDto dto(codigoBarra.peek());
        dto.base = base.toBaseDtoFields();
        dto.idProduto = idProduto;
        return dto;
    }
    static std::shared_ptr<ProdCodBarrasStore> fromDto(const ProdCodBarrasDto& dto)
    {
        auto s = std::make_shared<ProdCodBarrasStore>();
        s->base.fromBaseDtoFields(dto.base);
        s->codigoBarra = dto.codigoBarra;
        s->idProduto = dto.idProduto;
        return s;
    }
};

// Of the members declared here only qtdAjuste is observable; code showing the product, device or
// entry ids has to be refreshed by other means.
class ProdAjusteEstoqueStore {
public:
    BaseStoreFields base;
    QString idProduto;
    QString idDispositivo;
    Observable<double> qtdAjuste{0};
    std::optional<QString> idEntrada;

    void setIdProduto(const QString& v) { idProduto = v; }
    void setIdDispositivo(const QString& v) { idDispositivo = v; }
    void setQtdAjuste(double v) { qtdAjuste = v; }

    ProdAjusteEstoqueDto toDto() const
    {
        ProdAjusteEstoqueDto dto;
        dto.base = base.toBaseDtoFields();
        dto.idProduto = idProduto;
        dto.idDispositivo = idDispositivo;
        dto.qtdAjuste = qtdAjuste.peek();
        dto.idEntrada = idEntrada;
        return dto;
    }
    static std::shared_ptr<ProdAjusteEstoqueStore> fromDto(const ProdAjusteEstoqueDto& dto)
    {
        auto s = std::make_shared<ProdAjusteEstoqueStore>();
        s->base.fromBaseDtoFields(dto.base);
        s->idProduto = dto.idProduto;
        s->idDispositivo = dto.idDispositivo;
        s->qtdAjuste = dto.qtdAjuste;
        s->idEntrada = dto.idEntrada;
        return s;
    }
};

class ProdPrecoPlataformaStore {
public:
    BaseStoreFields base;
    std::optional<QString> idProduto;
    // A row built without a record belongs to the online catalogue until this is assigned.
    EnumPlataformaVenda plataformaVenda = EnumPlataformaVenda::catalogoOnline;
    Observable<double> precoVenda{0};
    // The platform uses this price instead of the product's; a new row starts without.
    Observable<bool> usarPrecoDiferente{false};
    // Mirrors base.dataHoraDeletado for the computed prices.
    Observable<std::optional<QDateTime>> dataHoraDeletado;

    // Both copies have to change together: toDto exports the one in base, while emUso and the
    // product's price lookup read the observable.
    void setDataHoraDeletado(const std::optional<QDateTime>& v)
    {
        base.dataHoraDeletado = v;
        dataHoraDeletado = v;
    }
    bool emUso() const { return usarPrecoDiferente() && !dataHoraDeletado(); }

    // usarPrecoDiferente is not part of the record, and the deletion date travels inside base.
    ProdPrecoPlataformaDto toDto() const
    {
        ProdPrecoPlataformaDto dto;
        dto.base = base.toBaseDtoFields();
        dto.idProduto = idProduto;
        dto.plataformaVenda = plataformaVenda;
        dto.precoVenda = precoVenda.peek();
        return dto;
    }
    // Gives the copy observables of its own, so editing its price leaves this row alone. It also
    // carries usarPrecoDiferente, which a trip through toDto and fromDto would drop.
    std::shared_ptr<ProdPrecoPlataformaStore> clone() const
    {
        auto s = std::make_shared<ProdPrecoPlataformaStore>();
        s->base = base;
        s->idProduto = idProduto;
        s->plataformaVenda = plataformaVenda;
        s->precoVenda = precoVenda.peek();
        s->usarPrecoDiferente = usarPrecoDiferente.peek();
        s->dataHoraDeletado = dataHoraDeletado.peek();
        return s;
    }
    static std::shared_ptr<ProdPrecoPlataformaStore> fromDto(const ProdPrecoPlataformaDto& dto)
    {
        auto s = std::make_shared<ProdPrecoPlataformaStore>();
        s->base.fromBaseDtoFields(dto.base);
        s->idProduto = dto.idProduto;
        s->plataformaVenda = dto.plataformaVenda;
        s->precoVenda = dto.precoVenda;
        // Fills the mirror from the record, otherwise a row loaded as deleted would still count as
        // live. usarPrecoDiferente stays false here, so whoever loads the row must turn it on.
        s->dataHoraDeletado = dto.base.dataHoraDeletado;
        return s;
    }
};
