/*
 * Fills in the supplier's part of a generic list: how a record becomes a tile and which letter
 * stands before it. Loading, filtering and taps stay with DefaultList and the controller.
 */
#include "modules/fornecedor/pages/fornecedor_busca_page.h"

#include "modules/fornecedor/controllers/fornecedor_busca_controller.h"
#include "utilvano/extensions/string_extension.h"

FornecedorBuscaPage::FornecedorBuscaPage(std::shared_ptr<FornecedorBuscaController> controller, bool modoBusca)
    : DefaultList<FornecedorDto>(
          std::move(controller), [](const FornecedorDto& f) { return DefaultListItem<FornecedorDto>{tile(f), f, {}}; },
          modoBusca, QStringLiteral("Fornecedores"))
{
    setObjectName(QStringLiteral("fornecedorBuscaPage"));
}

ListTile FornecedorBuscaPage::tile(const FornecedorDto& f)
{
    ListTile t;
    t.title = f.nomeFantasia.value_or(QString());
    t.subtitle = StringExtension::formatCpfCnpj(f.cpfCnpj);
    return t;
}

QString FornecedorBuscaPage::leadingAt(int row) const
{
    // The row counts within shown(), the list as displayed, and must be a valid index there. A
    // name of " lima" gives "L"; a missing or blank one gives "?".
    const QString nome = shown().at(size_t(row)).nomeFantasia.value_or(QString()).trimmed();
    return nome.isEmpty() ? QStringLiteral("?") : nome.left(1).toUpper();
}
