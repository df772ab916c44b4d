/*
 * Lets the operator pick or type the customer of a sale and returns a snapshot of it for the sale.
 * The controller holds the customer being edited and the widget half builds the panel around it,
 * copying controller data into the fields and reading them back on confirmation. Confirming runs
 * three steps in a fixed order: preparar takes the fields and the selected address, gravar writes
 * to the register on a background thread, and concluir builds the snapshot. Choosing a customer
 * from the suggestions or the search dialog replaces the edited one whole. The coroutine that
 * shows the panel owns the controller, and the widgets' handlers refer to it weakly.
 */
#include "modules/pdv/components/pdv_cliente_delivery.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/cliente/services/cliente_service.h"
#include "modules/cliente/stores/cliente_store.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"
#include "modules/pdv/components/finalizacao_dialogs.h"
#include "modules/pdv/pdv_cliente_conversao.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Compares content, with the city reduced to its id; two addresses without a city agree on that
// point. The match is exact, so "Rua A" and "rua a" count as different addresses.
bool pcdMesmoEndereco(const EnderecoDto& a, const EnderecoDto& b)
{
    const auto idCidade = [](const EnderecoDto& e) { return e.cidade ? e.cidade->base.id : std::nullopt; };
    return a.logradouro == b.logradouro && a.numero == b.numero && a.cep == b.cep && a.complemento == b.complemento &&
           a.bairro == b.bairro && a.pontoReferencia == b.pontoReferencia && idCidade(a) == idCidade(b);
}

// Turns blank text into an absent value and trims the rest: "  Ana " becomes "Ana", and three
// spaces become nullopt.
std::optional<QString> pcdTexto(const QString& t)
{
    return t.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(t.trimmed());
}

}  // namespace

PdvClienteDeliveryController::PdvClienteDeliveryController(Entrada entrada) : e_(std::move(entrada)), cliente_(std::make_shared<ClienteStore>())
{
    const auto& v = e_.vendaCliente;
    // Starting value of the save choice: a customer already on the sale is saved only if it has an
    // id, and with no customer yet saving is on unless the panel collects invoice data.
    salvarCliente = v ? v->id.has_value() : !e_.dadosNotaFiscal;
}

PdvClienteDeliveryController::~PdvClienteDeliveryController() = default;

bool PdvClienteDeliveryController::requer(CampoRequerido c) const
{
    for (CampoRequerido r : e_.camposRequeridos)
        if (r == c) return true;
    return false;
}

// Loads the sale's customer into the edited store and settles which address is selected. Without
// an id the data comes from the sale itself, with one from the register. If the register has no
// such entry, the store stays as constructed, but the sale's address is still added below. Call it
// once, before campos() is read.
void PdvClienteDeliveryController::abrir()
{
    const auto& v = e_.vendaCliente;
    if (!v) return;
    if (!v->id) {
        cliente_->fromNovoVendaClienteStore(v.get());
    } else if (e_.clientes) {
        if (auto dto = e_.clientes->getById(v->id)) cliente_->fromDto(dto);
    }
    const std::optional<QString> idSelecionado = v->idEnderecoSelecionado.peek();
    if (const auto& end = v->endereco.peek()) {
        const EnderecoDto dto = end->toDto();
        bool existe = false;
        int principais = 0;
        for (const auto& e : cliente_->enderecos()) {
            if (pcdMesmoEndereco(e->endereco().toDto(), dto)) existe = true;
            if (e->nome.peek().contains(QStringLiteral("principal"), Qt::CaseInsensitive)) ++principais;
        }
        // The sale may carry an address that the register does not have. It is added as a selected
        // one, so that opening the panel does not lose it.
        if (!existe) {
            BaseStoreFields base;
            base.id = idSelecionado.value_or(QString());
            // Numbers the name after those that already contain "principal": none gives
            // "Principal", two give "Principal (3)".
            const QString nome = principais == 0 ? QStringLiteral("Principal") : QStringLiteral("Principal (%1)").arg(principais + 1);
            auto novo = std::make_shared<ClienteEnderecoStore>(base, end, cliente_->base.id, nome, false);
            novo->setSelecionado(true);
            cliente_->adicionarEndereco(novo);
        }
    }
    // Read again here because the list may just have gained the sale's address.
    const auto enderecos = cliente_->enderecos();
    bool algum = false;
    // The selection is settled in order of preference: the address whose id the sale names, then
    // one that is already selected, then the first one marked principal. If none of these exists,
    // nothing is selected.
    for (const auto& e : enderecos)
        if (idSelecionado && e->base.id == idSelecionado) {
            e->setSelecionado(true);
            algum = true;
        }
    for (const auto& e : enderecos) algum = algum || e->selecionado();
    if (!algum)
        for (const auto& e : enderecos)
            if (e->principal.peek()) {
                e->setSelecionado(true);
                // Stops at the first, so several principal addresses do not all become selected.
                break;
            }
}

// The values are matched to Campos by position: name, phone, document, state registration. A
// change of order there must be repeated here and where the panel builds its own Campos.
PdvClienteDeliveryController::Campos PdvClienteDeliveryController::campos() const
{
    return {cliente_->nome.peek().value_or(QString()), cliente_->fone.peek().value_or(QString()), cliente_->cnpjOuCpf.peek().value_or(QString()),
            cliente_->inscricaoEstadual.peek().value_or(QString())};
}

// Fills a new store instead of the current one, so nothing of the previous customer is left
// behind. The selection that came with the addresses is cleared and the first address becomes the
// selected, principal one; a customer without addresses has no selection.
void PdvClienteDeliveryController::escolher(const ClienteDto& dto)
{
    auto novo = std::make_shared<ClienteStore>();
    novo->fromDto(dto);
    const auto enderecos = novo->enderecos();
    if (!enderecos.empty()) {
        for (const auto& e : enderecos) e->setSelecionado(false);
        enderecos.front()->setSelecionado(true);
        enderecos.front()->setPrincipal(true);
    }
    cliente_ = std::move(novo);
}

// Runs on a background thread for the typed search and directly for the Enter key. It reads only
// the entry data and never the edited customer, and that must stay so. The list is cut at 200
// entries; blank text or a missing service gives an empty one.
std::vector<ClienteDto> PdvClienteDeliveryController::sugestoes(const QString& fone) const
{
    if (fone.trimmed().isEmpty() || !e_.clientes) return {};
    auto lista = e_.clientes->getByTelefone(fone);
    if (lista.size() > 200) lista.resize(200);
    return lista;
}

std::optional<QString> PdvClienteDeliveryController::validarTelefone(const QString& texto, bool obrigatorio)
{
    // Only digits count towards the length: "2345-6789" has 8 and is refused, "(11) 2345-6789" has
    // 10 and passes. Zero lies outside the refused range, which lets an optional phone stay empty.
    const qsizetype digitos = StringExtension::extractNumbers(texto).size();
    if (obrigatorio && texto.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
    if (digitos >= 1 && digitos <= 9) return QStringLiteral("Telefone inválido");
    return std::nullopt;
}

std::optional<QString> PdvClienteDeliveryController::validarNome(const QString& texto)
{
    if (texto.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
    return std::nullopt;
}

// An optional document may be left blank, but once something is typed it is checked like a
// required one.
std::optional<QString> PdvClienteDeliveryController::validarCpfCnpj(const QString& texto) const
{
    const bool obrigatorio = requer(CampoRequerido::cpfCnpj);
    if (!obrigatorio && texto.trimmed().isEmpty()) return std::nullopt;
    return CpfCnpjNota::validar(texto, obrigatorio);
}

// Runs the three steps in a row on the calling thread. The panel calls them one by one instead, to
// move the writing to the background.
std::shared_ptr<VendaClienteStore> PdvClienteDeliveryController::selecionar(const Campos& c)
{
    return concluir(gravar(preparar(c)));
}

// Writes the fields into the edited customer and remembers the selected address with its id. Both
// are needed later by concluir, which replaces the customer, so this has to come first. The
// returned record is what gravar works on.
ClienteDto PdvClienteDeliveryController::preparar(const Campos& c)
{
    action([&] {
        cliente_->setNome(pcdTexto(c.nome));
        cliente_->setFone(pcdTexto(c.fone));
        cliente_->setCnpjOuCpf(pcdTexto(c.cpfCnpj));
        // Punctuation is dropped before storing: "12.345-6" becomes "123456".
        cliente_->setInscricaoEstadual(pcdTexto(StringExtension::extractNumbers(c.inscricaoEstadual)));
    });
    const auto selecionado = cliente_->enderecoClienteSelecionado();
    endereco_ = selecionado ? selecionado->_endereco.peek() : nullptr;
    idEndereco_ = selecionado ? selecionado->base.id : std::nullopt;
    return cliente_->toDto();
}

// Touches no store, only the record passed in and the service, so it can run off the UI thread.
// Without saving, the record comes back with its id removed and the register is not written.
// Saving without a service throws.
ClienteDto PdvClienteDeliveryController::gravar(ClienteDto registro) const
{
    if (!salvarCliente) {
        registro.base.id.reset();
        return registro;
    }
    if (!e_.clientes) throw AppException(QStringLiteral("Cadastro de clientes indisponível nesta tela."));
    ClienteDto salvo = e_.clientes->saveOrUpdate(registro);
    PdvClienteConversao::completarCidades(salvo);
    return salvo;
}

// Makes the saved record the edited customer and builds the sale's snapshot from it. Expects the
// address that preparar remembered.
std::shared_ptr<VendaClienteStore> PdvClienteDeliveryController::concluir(ClienteDto registro)
{
    if (salvarCliente) {
        auto salvo = std::make_shared<ClienteStore>();
        salvo->fromDto(registro);
        cliente_ = std::move(salvo);
    }
    // Done after the store was filled, so deleted addresses stay known to the edited customer but
    // do not reach the snapshot.
    std::erase_if(registro.clienteEnderecos, [](const ClienteEnderecoDto& e) { return e.base.isDeleted(); });
    auto snapshot = VendaClienteStoreFactory::fromClienteDto(registro, idEndereco_);
    // Puts in the address that was selected on confirmation, whatever the factory chose from the
    // record.
    if (endereco_) snapshot->setEndereco(endereco_, idEndereco_);
    // An unsaved customer has no register address to refer to. This comes last because setEndereco
    // is given the id just above.
    if (!salvarCliente) snapshot->idEnderecoSelecionado = std::optional<QString>();
    return snapshot;
}

// ---- the panel ----

namespace pdv_cliente_delivery_detalhe {

// Plain pointers to widgets that the form owns. Copies in the handlers are cheap, but valid only
// while the panel exists.
struct PcdCampo {
    QLineEdit* edit;
    QLabel* erro;
};

// Builds a field with its message label below and adds it as one form row, which gives the widgets
// their parent. The label's object name comes from the key: "TextForm nome" gives "TextForm nome
// erro".
PcdCampo pcdCampo(QFormLayout* form, const QString& rotulo, bool obrigatorio, const QString& chave)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(chave);
    edit->setMinimumHeight(32);
    auto* erro = new QLabel;
    erro->setObjectName(chave + QStringLiteral(" erro"));
    erro->setStyleSheet(QStringLiteral("color: #c62828; font-size: 12px;"));
    // A hidden widget takes no room in the layout, so the row grows only when there is a message.
    erro->hide();
    auto* caixa = new QWidget;
    auto* l = new QVBoxLayout(caixa);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(edit);
    l->addWidget(erro);
    form->addRow((obrigatorio ? QStringLiteral("* ") : QString()) + rotulo, caixa);
    return {edit, erro};
}

// Shows or clears the message and returns true when the field is valid, so the calls can be
// combined into one result.
bool pcdMostrar(const PcdCampo& c, const std::optional<QString>& erro)
{
    c.erro->setText(erro.value_or(QString()));
    c.erro->setVisible(erro.has_value());
    return !erro.has_value();
}

}  // namespace pdv_cliente_delivery_detalhe
using namespace pdv_cliente_delivery_detalhe;

// For callers that do not offer skipping: a skipped and a cancelled panel both give a null
// customer here.
QCoro::Task<std::shared_ptr<VendaClienteStore>> PdvClienteDeliveryWidget::show(QWidget* context, PdvClienteDeliveryController::Entrada entrada)
{
    QCoro::Task<Escolha> aberto = escolher(context, std::move(entrada));
    const Escolha r = co_await std::move(aberto);
    co_return r.cliente;
}

// Builds the panel, connects it and waits for it to close. The controller lives in this
// coroutine's frame, so it lasts for the whole wait and is released afterwards.
QCoro::Task<PdvClienteDeliveryWidget::Escolha> PdvClienteDeliveryWidget::escolher(QWidget* context, PdvClienteDeliveryController::Entrada entrada)
{
    auto c = std::make_shared<PdvClienteDeliveryController>(std::move(entrada));
    std::exception_ptr falhaAbrir;
    try {
        c->abrir();
    } catch (...) {
        falhaAbrir = std::current_exception();
    }
    // The dialog cannot be awaited inside the handler. A failed load is only reported; the panel
    // still opens with what had been loaded by then.
    if (falhaAbrir) {
        auto erro = ErrorDialog::show(context, falhaAbrir);
        co_await std::move(erro);
    }
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* salvar = new QCheckBox(QStringLiteral("Salvar cliente"));
    salvar->setObjectName(QStringLiteral("Switch salvar cliente"));
    salvar->setChecked(c->salvarCliente);
    // Hidden for invoice data, yet its state is still read on confirmation, so the starting value
    // set by the controller applies.
    salvar->setVisible(!c->dadosNotaFiscal());
    auto* linhaSalvar = new QHBoxLayout;
    linhaSalvar->setContentsMargins(0, 0, 0, 0);
    linhaSalvar->addWidget(salvar);
    linhaSalvar->addStretch(1);
    QPushButton* pular = nullptr;
    if (c->permitirPular()) {
        pular = new QPushButton(QStringLiteral("PULAR"));
        pular->setObjectName(QStringLiteral("BtnPular"));
        pular->setProperty("variant", "text");
        pular->setAutoDefault(false);
        linhaSalvar->addWidget(pular);
    }
    col->addLayout(linhaSalvar);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setVerticalSpacing(6);
    col->addLayout(form);
    const PcdCampo fone = pcdCampo(form, QStringLiteral("Telefone"), c->requer(CampoRequerido::telefone), QStringLiteral("TextForm telefone"));
    fone.edit->setInputMask(QString());
    auto* sugestoes = new QListWidget;
    sugestoes->setObjectName(QStringLiteral("sugestoes telefone"));
    sugestoes->setMaximumHeight(120);
    sugestoes->hide();
    form->addRow(QString(), sugestoes);
    const PcdCampo nome = pcdCampo(form, QStringLiteral("Nome"), true, QStringLiteral("TextForm nome"));
    const PcdCampo doc = pcdCampo(form, QStringLiteral("CPF/CNPJ"), c->requer(CampoRequerido::cpfCnpj), QStringLiteral("TextForm CPF/CNPJ"));
    const PcdCampo ie = pcdCampo(form, QStringLiteral("IE"), false, QStringLiteral("TextForm IE"));
    ie.edit->setMaxLength(14);
    auto* endereco = new QLabel;
    endereco->setObjectName(QStringLiteral("endereco selecionado"));
    endereco->setWordWrap(true);
    endereco->setStyleSheet(QStringLiteral("color: #3a3a3f; font-size: 13px;"));
    form->addRow(QStringLiteral("Endereço"), endereco);

    // Handlers stored in the widgets keep only this weak pointer, so widgets that are deleted
    // later do not prolong the controller's life.
    std::weak_ptr<PdvClienteDeliveryController> fraco = c;
    auto preencher = [fraco, fone, nome, doc, ie, endereco] {
        auto ctl = fraco.lock();
        if (!ctl) return;
        const auto campos = ctl->campos();
        // setText raises textChanged, which can trigger validation while the name and document
        // still belong to the previous customer. The phone comes first and is therefore kept
        // silent.
        const QSignalBlocker b(fone.edit);
        fone.edit->setText(campos.fone);
        nome.edit->setText(campos.nome);
        doc.edit->setText(campos.cpfCnpj);
        ie.edit->setText(campos.inscricaoEstadual);
        const auto sel = ctl->cliente().enderecoClienteSelecionado();
        endereco->setText(sel ? sel->endereco().toDto().enderecoCompleto().trimmed() : QStringLiteral("Nenhum endereço"));
    };
    preencher();

    // Restarted by each edit, so the search waits for a pause of 200 ms: keys at 0, 150 and 300 ms
    // lead to one search, at about 500 ms.
    auto* espera = new QTimer(corpo);
    espera->setSingleShot(true);
    espera->setInterval(200);
    // The customers behind the visible rows, in the same order. The filling and the click handler
    // share it, so a row number can serve as an index.
    auto lista = std::make_shared<std::vector<ClienteDto>>();
    // textEdited comes only from the user's typing, so filling the field from the controller
    // starts no search.
    QObject::connect(fone.edit, &QLineEdit::textEdited, espera, [espera] { espera->start(); });
    auto mostrarSugestoes = [fone, sugestoes, lista](std::vector<ClienteDto> achados) {
        *lista = std::move(achados);
        sugestoes->clear();
        for (const auto& cli : *lista)
            sugestoes->addItem(cli.nome.value_or(QString()) + QStringLiteral("\n") + cli.fone.value_or(QString()));
        // This row is only a hint and has no entry in `lista`.
        if (lista->empty())
            sugestoes->addItem(fone.edit->text().trimmed().isEmpty() ? QStringLiteral("Digite o telefone para buscar o cliente.")
                                                                     : QStringLiteral("Nenhum cliente encontrado"));
        sugestoes->setVisible(!fone.edit->text().trimmed().isEmpty());
    };
    // The register is searched off the UI thread; a late answer for an older text is dropped.
    QObject::connect(espera, &QTimer::timeout, sugestoes, [fraco, fone, sugestoes, mostrarSugestoes] {
        auto ctl = fraco.lock();
        if (!ctl) return;
        const QString texto = fone.edit->text();
        // The panel may close while the search runs. The controller is held by a shared pointer
        // for the background call, while the widgets can only be watched.
        QPointer<QListWidget> lista(sugestoes);
        QPointer<QLineEdit> campo(fone.edit);
        detach([](std::shared_ptr<PdvClienteDeliveryController> ctl, QString texto, QPointer<QListWidget> lista, QPointer<QLineEdit> campo,
                  std::function<void(std::vector<ClienteDto>)> mostrar) -> QCoro::Task<void> {
            std::vector<ClienteDto> achados;
            try {
                auto t = Background::run([ctl, texto] { return ctl->sugestoes(texto); });
                achados = co_await std::move(t);
            } catch (...) {
            }
            // A failed search also arrives here, with an empty list, and shows as no customer
            // found.
            if (!lista || !campo || campo->text() != texto) co_return;
            mostrar(std::move(achados));
        }(ctl, texto, lista, campo, mostrarSugestoes));
    });
    QObject::connect(sugestoes, &QListWidget::itemClicked, sugestoes, [fraco, sugestoes, lista, preencher](QListWidgetItem* item) {
        auto ctl = fraco.lock();
        const int i = sugestoes->row(item);
        // Clicking the hint row gives row 0 with an empty list, which this range check turns away.
        if (!ctl || i < 0 || i >= static_cast<int>(lista->size())) return;
        ctl->escolher((*lista)[static_cast<size_t>(i)]);
        sugestoes->hide();
        preencher();
    });
    // Enter searches at once, without waiting for the timer, and takes the customer only when
    // there is exactly one match. With none or several, the choice is left to the operator.
    QObject::connect(fone.edit, &QLineEdit::returnPressed, fone.edit, [fraco, fone, sugestoes, preencher] {
        auto ctl = fraco.lock();
        if (!ctl) return;
        const auto achados = ctl->sugestoes(fone.edit->text());
        if (achados.size() != 1) return;
        ctl->escolher(achados.front());
        sugestoes->hide();
        preencher();
    });

    auto validar = [fraco, fone, nome, doc] {
        auto ctl = fraco.lock();
        if (!ctl) return false;
        bool ok = pcdMostrar(fone, PdvClienteDeliveryController::validarTelefone(fone.edit->text(), ctl->requer(CampoRequerido::telefone)));
        // The call stands before `&& ok` on purpose: the other way round, an earlier error would
        // skip it and leave this field's message out of date.
        ok = pcdMostrar(nome, PdvClienteDeliveryController::validarNome(nome.edit->text())) && ok;
        ok = pcdMostrar(doc, ctl->validarCpfCnpj(doc.edit->text())) && ok;
        return ok;
    };
    // Stays false until a confirmation fails, so the operator sees no errors while filling in the
    // fields for the first time. After that the messages follow the typing.
    auto autovalidar = std::make_shared<bool>(false);
    for (QLineEdit* e : {fone.edit, nome.edit, doc.edit})
        QObject::connect(e, &QLineEdit::textChanged, e, [autovalidar, validar] {
            if (*autovalidar) validar();
        });

    DefaultDialog::Options o;
    o.title = QStringLiteral("Cliente");
    o.width = 800;
    o.key = QStringLiteral("pdvClienteDeliveryWidget");
    auto* buscar = new QPushButton(QStringLiteral("Buscar"));
    buscar->setObjectName(QStringLiteral("Btn search"));
    buscar->setToolTip(QStringLiteral("Buscar cliente cadastrado"));
    buscar->setProperty("variant", "text");
    o.titleActions = {buscar};
    auto selecionar = [fraco, validar, autovalidar, fone, nome, doc, ie, salvar](DefaultDialog& d) {
        auto ctl = fraco.lock();
        // Ignores a confirmation that arrives while the dialog is already closing.
        if (!ctl || d.closing()) return;
        if (!validar()) {
            *autovalidar = true;
            return;
        }
        // Set before the work starts, because the progress text, gravar and concluir all depend on
        // it.
        ctl->salvarCliente = salvar->isChecked();
        const PdvClienteDeliveryController::Campos campos{nome.edit->text(), fone.edit->text(), doc.edit->text(), ie.edit->text()};
        QPointer<DefaultDialog> dialogo(&d);
        detach([](std::shared_ptr<PdvClienteDeliveryController> ctl, PdvClienteDeliveryController::Campos campos,
                  QPointer<DefaultDialog> dialogo) -> QCoro::Task<void> {
            std::exception_ptr falha;
            std::shared_ptr<VendaClienteStore> r;
            try {
                auto gravando = LoadingDialog::inProgress<std::shared_ptr<VendaClienteStore>>(
                    dialogo, ctl->salvarCliente ? QStringLiteral("Salvando cliente...") : QStringLiteral("Selecionando cliente..."),
                    [ctl, campos](LoadingDialogController&) -> QCoro::Task<std::shared_ptr<VendaClienteStore>> {
                        // As a lambda coroutine it takes its data as parameters, which are kept in
                        // the frame; its captures could be gone once it suspends.
                        return [](std::shared_ptr<PdvClienteDeliveryController> ctl,
                                  PdvClienteDeliveryController::Campos campos) -> QCoro::Task<std::shared_ptr<VendaClienteStore>> {
                            // Only gravar goes to the background. The edited customer is read
                            // before that call and replaced after it, not during it.
                            const ClienteDto registro = ctl->preparar(campos);
                            auto t = Background::run([ctl, registro] { return ctl->gravar(registro); });
                            const ClienteDto salvo = co_await std::move(t);
                            co_return ctl->concluir(salvo);
                        }(ctl, campos);
                    });
                r = co_await std::move(gravando);
            } catch (...) {
                falha = std::current_exception();
            }
            if (!dialogo) co_return;
            if (falha) {
                auto erro = ErrorDialog::show(dialogo, falha);
                co_await std::move(erro);
                // After a failure the dialog stays open with its fields, so the operator can
                // correct them and confirm again.
                co_return;
            }
            dialogo->closeWith(QVariant::fromValue(r));
        }(ctl, campos, dialogo));
    };
    o.actions = {DialogAction::text(QStringLiteral("SELECIONAR"), selecionar, QStringLiteral("Btn selecionar"))};
    // Room for the field messages, so that they do not push the last rows out of sight.
    corpo->setMinimumHeight(corpo->sizeHint().height() + 3 * 18);
    auto* d = new DefaultDialog(context, corpo, std::move(o));
    QPointer<DefaultDialog> dp(d);
    QObject::connect(buscar, &QPushButton::clicked, d, [fraco, dp, preencher] {
        detach([](std::weak_ptr<PdvClienteDeliveryController> fraco, QPointer<DefaultDialog> dp,
                  std::function<void()> preencher) -> QCoro::Task<void> {
            std::shared_ptr<ClienteService> clientes;
            // Only the service is held while the search dialog is open. The controller is locked
            // again afterwards, since the panel may have ended by then.
            if (auto ctl = fraco.lock()) clientes = ctl->clientes();
            auto buscando = ClienteBuscaDialog::show(dp, clientes);
            std::optional<ClienteDto> r = co_await std::move(buscando);
            auto ctl = fraco.lock();
            if (!ctl || !dp) co_return;
            // Closing the search without a choice keeps the current customer.
            if (r) ctl->escolher(*r);
            preencher();
        }(fraco, dp, preencher));
    });
    if (pular)
        QObject::connect(pular, &QPushButton::clicked, d, [dp] {
            // A string instead of a customer marks the skip; the end of this method tells the two
            // apart by type.
            if (dp && !dp->closing()) dp->closeWith(QVariant(QStringLiteral("pular")));
        });
    fone.edit->setFocus();
    const QVariant r = co_await d->showAndWait();
    Escolha escolha;
    // "pular" sets `pulou` and a confirmation delivers the customer. A panel closed without a
    // value reaches the second branch and gives a null customer, which together with an unset
    // `pulou` means cancelled.
    if (r.typeId() == QMetaType::QString) escolha.pulou = r.toString() == QStringLiteral("pular");
    else escolha.cliente = r.value<std::shared_ptr<VendaClienteStore>>();
    co_return escolha;
}
