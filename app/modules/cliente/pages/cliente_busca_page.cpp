#include "modules/cliente/pages/cliente_busca_page.h"

#include "modules/cliente/controllers/cliente_busca_controller.h"

namespace cliente_pages {

QWidget* listaClientes(std::shared_ptr<ClienteBuscaController> controller, bool modoSelecao)
{
    std::weak_ptr<ClienteBuscaController> fraco = controller;
    auto item = [fraco](const ClienteSimplesDto& c) {
        const QString nome = c.nome.value_or(QString());
        ListTile tile;
        tile.title = nome;
        tile.subtitle = c.cpf ? *c.cpf : c.cnpj.value_or(QString());
        tile.leading = nome.trimmed().isEmpty() ? QStringLiteral("?") : nome.trimmed().left(1).toUpper();
        DefaultListItem<ClienteSimplesDto> out{tile, c, {}};
        out.onPop = [fraco](const ClienteSimplesDto& r) -> QCoro::Task<QVariant> {
            auto controller = fraco.lock();
            if (!controller) co_return QVariant();
            std::optional<ClienteDto> cliente = co_await controller->buscarClienteCompleto(r);
            co_return cliente ? QVariant::fromValue(*cliente) : QVariant();
        };
        return out;
    };
    auto* page = new DefaultList<ClienteSimplesDto>(std::move(controller), item, modoSelecao, QStringLiteral("Clientes"));
    page->setObjectName(QStringLiteral("clienteBuscaPage"));
    return page;
}

}  // namespace cliente_pages
