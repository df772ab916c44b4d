/*
 * Writes the delivery's origin, kind and charging moment as separate text lines. The origin line
 * appears only for an order with a non-empty iFood or online catalogue id; an order entered at the
 * shop starts directly with the delivery kind.
 */
#include "shared/comprovante/documentos/comprovante_info_entrega_bloco.h"

#include "cupomaro/src/comprovante_interface.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

void ComprovanteInfoEntregaBloco::build()
{
    if (!venda_.delivery || !venda_.delivery->tipoEntrega) return;
    const VendaDelivery& d = *venda_.delivery;
    const bool temIFood = d.iFood && !d.iFood->id.isEmpty();
    const bool temCatalogo = d.idCatalogoOnline && !d.idCatalogoOnline->isEmpty();
    if (temIFood || temCatalogo) {
        QStringList partes;
        partes << (d.iFood ? QStringLiteral("iFood") : QStringLiteral("Catálogo Online"));
        // A non-empty iFood code wins; otherwise the catalogue's code is used, or empty text
        // without one.
        const QString codigo = d.iFood && !d.iFood->codigo.isEmpty() ? d.iFood->codigo : d.codigoCatalogoOnline.value_or(QString());
        partes << QStringLiteral("Código ") + codigo;
        // Only a scheduled iFood order adds its schedule as a third part.
        if (d.iFood && d.iFood->agendado) partes << d.iFood->agendamentoDisplay();
        comprovante_.text(partes.join(QStringLiteral(" - ")));
    }
    comprovante_.text(EnumDeliveryHelper::descricao(*d.tipoEntrega));
    if (d.pagamento && d.pagamento->momentoCobranca) comprovante_.text(EnumDeliveryHelper::descricao(*d.pagamento->momentoCobranca));
}
