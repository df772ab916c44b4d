#pragma once

#include <memory>

#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include <QStringList>
#include <QVariantMap>

#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"

class ClienteVendaNotaFiscalException;
class ModalRoute;
class QMenu;
struct ClienteDto;
struct ProdutoDto;
struct VendaClienteDto;
struct VendaDto;

// The ways to mend the cause of a failed note and come back. Each is given by the screen that
// has the page it opens; an option whose way is not given is not offered.
struct StepNotaFiscalTrail {
    // Opens the fiscal settings; answers whether the note is still to be issued.
    std::function<QCoro::Task<bool>(QWidget* context)> configNfe;
    // Opens the product of a missing NCM or CEST (the raw error says which).
    std::function<QCoro::Task<void>(QWidget* context, std::exception_ptr erro)> editarProduto;
    // The products with an invalid NCM.
    std::function<QCoro::Task<void>(QWidget* context)> noNcmProducts;
    std::function<QCoro::Task<void>(QWidget* context, const ClienteVendaNotaFiscalException& erro)> buscarCliente;
    std::function<QCoro::Task<void>(QWidget* context, const ClienteVendaNotaFiscalException& erro)> editarCliente;
    std::function<QCoro::Task<void>(QWidget* context)> dadosEmpresa;
    // Whether the sale of a customer error has a customer.
    std::function<bool(const ClienteVendaNotaFiscalException& erro)> vendaTemCliente;
    // Shares a rejection's XML; the system share when not given.
    std::function<void(const ExcRejeicao& rejeicao)> compartilharXml;
};

// Trail entries over pages of the route table; `abrir` pushes a route and gives what it returns.
namespace StepNotaFiscalPaginas {
using Abrir = std::function<QCoro::Task<QVariant>(const QString& rota, const QVariantMap& argumentos)>;
// The company data page.
std::function<QCoro::Task<void>(QWidget*)> dadosEmpresa(Abrir abrir);
// A missing code is asked with `pedir` (the NCM or CEST dialog when not given) and saved with `salvar`.
struct EdicaoCodigo {
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, std::optional<QString> atual)> pedir;
    std::function<void(const ProdutoDto& produto)> salvar;
};
using EdicaoNcm = EdicaoCodigo;
// The product a missing NCM or CEST names: among the sale's products (`idsVenda`, read with
// `produtos`), the one of that description. A missing NCM goes through `ncm`, a missing CEST
// through `cest`, when it can save; otherwise the product form opens.
std::function<QCoro::Task<void>(QWidget*, std::exception_ptr)> editarProduto(
    Abrir abrir, std::function<QStringList()> idsVenda, std::function<std::vector<ProdutoDto>(const QStringList& ids)> produtos,
    EdicaoNcm ncm = {}, EdicaoCodigo cest = {});
// The page of the products with an invalid NCM.
std::function<QCoro::Task<void>(QWidget*)> produtosNcmInvalido(Abrir abrir);
// Puts that customer on the sale and saves the sale (none: saved as it is).
using SalvarCliente = std::function<QCoro::Task<void>(std::optional<VendaClienteDto> cliente)>;
// The customer search; an NF-e that needs a company refuses a person.
std::function<QCoro::Task<void>(QWidget*, const ClienteVendaNotaFiscalException&)> buscarCliente(Abrir abrir, SalvarCliente salvar);
// The recipient form over the sale's customer (`atual`); what it gives back goes on the sale.
using FormularioCliente = std::function<QCoro::Task<std::optional<VendaClienteDto>>(QWidget* context, std::optional<VendaClienteDto> inicial)>;
std::function<QCoro::Task<void>(QWidget*, const ClienteVendaNotaFiscalException&)> editarCliente(
    FormularioCliente formulario, std::function<std::optional<VendaClienteDto>()> atual, SalvarCliente salvar);
// The pages and sources the fixes open and read; an entry whose sources are missing is left out.
struct Fontes {
    std::function<QCoro::Task<bool>(QWidget* context)> configNfe;
    Abrir abrir;
    std::function<std::vector<ProdutoDto>(const QStringList& ids)> produtos;
    std::function<void(const ProdutoDto& produto)> salvarNcm;
    FormularioCliente formulario;
    std::function<void(const ProdutoDto& produto)> salvarCest;
};
// Every fix over one sale: `venda` reads it as it is now; `salvar` puts the chosen customer on it
// and stores it.
StepNotaFiscalTrail trail(const Fontes& fontes, std::function<VendaDto()> venda, SalvarCliente salvar);
}  // namespace StepNotaFiscalPaginas

// A note step with its "⋮" menu of the ways to mend a failure, redrawn as the status changes.
class StepComOpcoesNota : public StepStore {
public:
    using StepStore::StepStore;
    // The menu of the last drawn options button (for its look).
    QMenu* menu() const { return menu_; }
    // The failure as that kind, or none.
    template <typename E>
    static const E* erroComo(const std::exception_ptr& e)
    {
        try {
            if (e) std::rethrow_exception(e);
        } catch (const E& x) {
            return &x;
        } catch (...) {
        }
        return nullptr;
    }

protected:
    struct Entrada {
        QString texto;
        std::function<void(QWidget* janela)> executar;
    };
    // The button and its menu; `entradas` is read again at each change of status or error.
    QWidget* menuOpcoes(QWidget* parent, const QString& nomeBotao, const QString& nomeMenu, std::function<std::vector<Entrada>()> entradas);
    // The cause inside an emission failure, or the error itself.
    static std::exception_ptr causaDaEmissao(std::exception_ptr bruto);
    // The panel the options were drawn in (none once it is gone).
    ModalRoute* painel() const;
    // False once the step is destroyed: a continuation reads it before touching the step.
    std::shared_ptr<const bool> vivo() const { return vivo_; }

public:
    ~StepComOpcoesNota() override { *vivo_ = false; }

private:
    QMenu* menu_ = nullptr;
    QPointer<QWidget> opcoesEm_;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};

// Issues the fiscal note of a finished sale as a step. By the kind of failure it offers the way
// to mend its cause, the offline contingency where the rules allow it, or skipping the note.
class StepNotaFiscal : public StepComOpcoesNota {
public:
    enum class Opcao { config, editarProduto, editarNcm, compartilharXml, buscarCliente, editarCliente, editarDadosEmpresa, pularPasso };
    // The sale service's emission entry; `tentarNovamente` is the run's retry flag.
    using Emissao = std::function<QCoro::Task<void>(bool tentarNovamente)>;
    using EmissaoOffline = std::function<QCoro::Task<void>()>;

    // Without `emitir` the step fails with "Emissão de nota fiscal indisponível.": a note is
    // never reported issued when it was not.
    StepNotaFiscal(EnumModelo modelo, Emissao emitir, EmissaoOffline emitirOffline, bool pularPermitido, StepNotaFiscalTrail trail,
                   std::function<QString()> ufEmpresa);

    const EnumModelo modelo;
    const bool pularPermitido;

    // NFC-e only, not in CE, and not after the causes that an offline note would repeat.
    static bool podeHabilitarEmissaoOffline(EnumModelo modelo, std::exception_ptr erroBruto, const QString& ufEmpresa);
    bool podeHabilitarEmissaoOffline() const;
    bool podeHabilitarPularPasso() const;
    // The options the menu holds now, in its order.
    std::vector<Opcao> opcoes() const;
    QString textoOpcao(Opcao opcao) const;
    QCoro::Task<void> executarOpcao(Opcao opcao, QWidget* context);
    // "EMITIR OFFLINE": success clears the error and goes on; a failure keeps the earlier error.
    QCoro::Task<void> emitirOffline();

    QWidget* trailOptions(QWidget* parent) override;
    QWidget* errorDetails(QWidget* parent) override;

private:
    void retomar();
    EmissaoOffline emissaoOffline_;
    StepNotaFiscalTrail trail_;
    std::function<QString()> uf_;
};
