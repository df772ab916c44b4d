/*
 * Turns short customers into list rows and, when a row is picked, fetches that customer's full
 * record through the controller. The builder from itens goes to the list base at construction, and
 * its closures hold the controller weakly, so the rows do not keep it alive.
 */
#include "modules/cliente/pages/cliente_busca_page.h"

#include "modules/cliente/controllers/cliente_busca_controller.h"

namespace {

DefaultList<ClienteSimplesDto>::ItemBuilder itens(std::weak_ptr<ClienteBuscaController> fraco)
{
    return [fraco](const ClienteSimplesDto& c) {
        DefaultListItem<ClienteSimplesDto> out{ClienteBuscaPage::tile(c), c, {}};
        out.onPop = [fraco](const ClienteSimplesDto& r) -> QCoro::Task<QVariant> {
            // The locked pointer keeps the controller alive across the co_await; with the
            // controller gone, the result is the same empty QVariant as for a customer that was
            // not found.
            auto controller = fraco.lock();
            if (!controller) co_return QVariant();
            std::optional<ClienteDto> cliente = co_await controller->buscarClienteCompleto(r);
            co_return cliente ? QVariant::fromValue(*cliente) : QVariant();
        };
        return out;
    };
}

}  // namespace

ClienteBuscaPage::ClienteBuscaPage(std::shared_ptr<ClienteBuscaController> controller, bool modoSelecao)
    : DefaultList<ClienteSimplesDto>(controller, itens(controller), modoSelecao, QStringLiteral("Clientes"))
{
    setObjectName(QStringLiteral("clienteBuscaPage"));
}

ListTile ClienteBuscaPage::tile(const ClienteSimplesDto& c)
{
    ListTile t;
    t.title = c.nome.value_or(QString());
    // Only the presence of the CPF is tested, so an empty CPF still hides the CNPJ.
    t.subtitle = c.cpf ? *c.cpf : c.cnpj.value_or(QString());
    return t;
}

QString ClienteBuscaPage::letra(const ClienteSimplesDto& c)
{
    const QString nome = c.nome.value_or(QString()).trimmed();
    return nome.isEmpty() ? QStringLiteral("?") : nome.left(1).toUpper();
}

namespace cliente_pages {

QWidget* listaClientes(std::shared_ptr<ClienteBuscaController> controller, bool modoSelecao)
{
    return new ClienteBuscaPage(std::move(controller), modoSelecao);
}

}  // namespace cliente_pages
