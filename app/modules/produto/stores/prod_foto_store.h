/*
 * Holds one product photo as observable form state and converts it to and from its DTO. A removal
 * is a mark, not an erasure: deletar stamps the photo, and toDto then still writes the record but
 * without its image.
 */
#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "modules/produto/dtos/prod_foto_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// One photo of a product as the product form edits it.
class ProdFotoStore {
public:
    ProdFotoStore(std::optional<BaseStoreFields> base, QByteArray foto, QString idProduto, bool principal)
        : base(base.value_or(BaseStoreFields())), idProduto(std::move(idProduto)), principal(principal), foto(std::move(foto))
    {
    }

    BaseStoreFields base;
    Observable<QString> idProduto;
    Observable<bool> principal;
    Observable<QByteArray> foto;
    Observable<std::optional<QDateTime>> dataHoraDeletado;

    void setFoto(const QByteArray& v) { foto = v; }
    void setPrincipal(bool v) { principal = v; }
    void deletar()
    {
        // One reading of the clock serves both fields, so the observable and the saved base agree.
        const QDateTime agora = QDateTime::currentDateTime();
        dataHoraDeletado = agora;
        base.dataHoraDeletado = agora;
    }

    ProdFotoDto toDto() const
    {
        ProdFotoDto dto;
        dto.base = base.toBaseDtoFields();
        dto.idProduto = idProduto.peek();
        dto.principal = principal.peek();
        // A removed photo goes out without its bytes; base carries the deletion time.
        if (!dataHoraDeletado.peek()) dto.foto = foto.peek();
        return dto;
    }
};

struct ProdFotoStoreFactory {
    static std::shared_ptr<ProdFotoStore> fromDto(const ProdFotoDto& dto)
    {
        BaseStoreFields base;
        base.fromBaseDtoFields(dto.base);
        // A missing image or product id becomes an empty value here, and for a live photo toDto
        // writes it back as empty, not null.
        auto s = std::make_shared<ProdFotoStore>(base, dto.foto.value_or(QByteArray()), dto.idProduto.value_or(QString()),
                                                 dto.principal);
        // The constructor does not take the deletion time; without this line toDto would write the
        // bytes of a removed photo.
        s->dataHoraDeletado = dto.base.dataHoraDeletado;
        return s;
    }
};
